/*
 * Supplies the do-nothing base of the drawing operations, so a plain image can be a destination
 * without anything appearing. A few operations are built from others instead: outlines and scan
 * lines go through FillRect, and the unscaled blit goes through BlitStretched. Those calls are
 * virtual, so a derived class that overrides just the primitive gets the composed operations too.
 */
#include "engine/graphics/Image.h"

namespace Kesto {

Image::Image(const Image& other)
    : mWidth(other.mWidth), mHeight(other.mHeight), mCelRows(other.mCelRows), mCelCols(other.mCelCols)
{
    // The animation is held by unique_ptr, so it is duplicated rather than shared; a null one
    // stays null.
    if (other.mAnimation) {
        mAnimation = std::make_unique<CelAnimation>(*other.mAnimation);
    }
}

Image::~Image() = default;

void Image::CopyAnimationFrom(const Image& other)
{
    mCelRows = other.mCelRows;
    mCelCols = other.mCelCols;
    // Dropping the old animation first leaves this image without one when other has none. Size and
    // name stay as they were.
    mAnimation.reset();
    if (other.mAnimation) {
        mAnimation = std::make_unique<CelAnimation>(*other.mAnimation);
    }
}

bool Image::FillPolygon(const PolygonPoint*, int, const IntRect&, const ColorRgba&, int, int, int)
{
    return false;
}

void Image::FillRect(const IntRect&, const ColorRgba&, int)
{}

void Image::DrawRect(const IntRect& rect, const ColorRgba& color, int drawMode)
{
    const int x = rect.mX;
    const int y = rect.mY;
    const int w = rect.mWidth;
    const int h = rect.mHeight;
    FillRect(IntRect(x, y, w + 1, 1), color, drawMode);
    FillRect(IntRect(x, y + h, w + 1, 1), color, drawMode);
    // The sides leave out the top and bottom rows, so corners are not filled twice, which would
    // show when adding or blending. For x 10, y 20, w 4, h 3, the rows are 20 and 23, and the
    // sides cover rows 21 to 22 at x 10 and 14.
    FillRect(IntRect(x, y + 1, 1, h - 1), color, drawMode);
    FillRect(IntRect(x + w, y + 1, 1, h - 1), color, drawMode);
}

void Image::ClearRect(const IntRect&)
{}

void Image::DrawLine(double, double, double, double, const ColorRgba&, int)
{}

void Image::DrawLineAntiAliased(double, double, double, double, const ColorRgba&, int)
{}

void Image::FillScanLines(const ScanSpan* spans, int spanCount, const ColorRgba& color, int drawMode)
{
    for (int i = 0; i < spanCount; ++i) {
        // Spans are passed on unclipped; a count of zero draws nothing.
        FillRect(IntRect(spans[i].x, spans[i].y, spans[i].width, 1), color, drawMode);
    }
}

void Image::FillScanLinesWithCoverage(const ScanSpan*, int, const ColorRgba&, int, const uint8_t*, int, int,
                                      int, int)
{}

void Image::Blit(Image*, int, int, const IntRect&, const ColorRgba&, int)
{}

void Image::BlitAtFloat(Image*, float, float, const IntRect&, const IntRect&, const ColorRgba&, int)
{}

void Image::BlitRotated(Image*, float, float, const IntRect&, const IntRect&, const ColorRgba&, int, double,
                        float, float)
{}

void Image::BlitStretched(Image*, const IntRect&, const IntRect&, const IntRect&, const ColorRgba&, int, bool)
{}

void Image::BlitUnscaled(Image* source, const IntRect& destRect, const IntRect& sourceRect, const IntRect& clip,
                         const ColorRgba& color, int drawMode)
{
    BlitStretched(source, destRect, sourceRect, clip, color, drawMode, true);
}

void Image::BlitTransformed(Image*, float, float, const Matrix3&, const IntRect&, const ColorRgba&, int,
                            const IntRect&, bool, Image*, const IntRect&, const IntRect&, const Matrix3&)
{}

void Image::BlitTriangles(Image*, const TriVertex*, int, const IntRect&, const ColorRgba&, int, float, float,
                          bool)
{}

void Image::BlitMirrored(Image*, int, int, const IntRect&, const ColorRgba&, int)
{}

void Image::BlitStretchedMirrored(Image*, const IntRect&, const IntRect&, const IntRect&, const ColorRgba&,
                                  int, bool)
{}

} // namespace Kesto
