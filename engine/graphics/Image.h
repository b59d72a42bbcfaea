#pragma once

#include "engine/core/ColorRgba.h"
#include "engine/core/Rect.h"
#include "engine/graphics/CelAnimation.h"
#include "engine/graphics/ScanSpan.h"
#include "engine/graphics/TriVertex.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kesto {

class Matrix3;

// A corner of a filled polygon.
struct PolygonPoint
{
    int x = 0;
    int y = 0;
};

// The root of the image classes: a name, a size, a cel grid, an optional cel animation, and
// the drawing vocabulary the graphics context uses on a destination image. Every drawing
// operation of this base does nothing (the polygon fill reports "not drawn"), so a plain
// Image serves as an invisible destination; memory images and surface images draw for real.
//
// Draw mode 0 blends normally, 1 adds. A colour passed to a blit modulates the source;
// ColorRgba::White means no modulation.
class Image
{
public:
    Image() = default;
    // Copies size, grid and a deep copy of the animation; the name starts empty and the
    // was-drawn flag false.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    virtual bool FillPolygon(const PolygonPoint* points, int pointCount, const IntRect& clip,
                             const ColorRgba& color, int drawMode, int offsetX, int offsetY);
    virtual void FillRect(const IntRect& rect, const ColorRgba& color, int drawMode);
    // Outlines a box of rect.mWidth + 1 by rect.mHeight + 1 pixels with four FillRect calls.
    virtual void DrawRect(const IntRect& rect, const ColorRgba& color, int drawMode);
    virtual void ClearRect(const IntRect& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const ColorRgba& color, int drawMode);
    virtual void DrawLineAntiAliased(double x1, double y1, double x2, double y2, const ColorRgba& color,
                                     int drawMode);
    // One FillRect of height 1 per span.
    virtual void FillScanLines(const ScanSpan* spans, int spanCount, const ColorRgba& color, int drawMode);
    // The coverage byte of pixel (x, y) is coverage[(y - mapY) * mapPitch - mapX + x]. `extra`
    // is handed through by the surface images; memory images ignore it.
    virtual void FillScanLinesWithCoverage(const ScanSpan* spans, int spanCount, const ColorRgba& color,
                                           int drawMode, const uint8_t* coverage, int mapX, int mapY,
                                           int mapPitch, int extra);
    virtual void Blit(Image* source, int x, int y, const IntRect& sourceRect, const ColorRgba& color,
                      int drawMode);
    virtual void BlitAtFloat(Image* source, float x, float y, const IntRect& sourceRect, const IntRect& clip,
                             const ColorRgba& color, int drawMode);
    virtual void BlitRotated(Image* source, float x, float y, const IntRect& sourceRect, const IntRect& clip,
                             const ColorRgba& color, int drawMode, double angle, float centerX,
                             float centerY);
    virtual void BlitStretched(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                               const IntRect& clip, const ColorRgba& color, int drawMode, bool fastStretch);
    // The nearest-pixel stretch of a source rectangle onto a destination rectangle of the same
    // size: every pixel of it is the source pixel at the same offset, so it is a plain blit that
    // blends as that stretch does. This base draws it as BlitStretched with the fast flag.
    virtual void BlitUnscaled(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                              const IntRect& clip, const ColorRgba& color, int drawMode);
    // The second-texture arguments are used by the Direct3D path only.
    virtual void BlitTransformed(Image* source, float x, float y, const Matrix3& matrix, const IntRect& clip,
                                 const ColorRgba& color, int drawMode, const IntRect& sourceRect,
                                 bool linearFilter, Image* secondTexture, const IntRect& secondRect1,
                                 const IntRect& secondRect2, const Matrix3& secondMatrix);
    // Three vertices per triangle.
    virtual void BlitTriangles(Image* source, const TriVertex* vertices, int triangleCount,
                               const IntRect& clip, const ColorRgba& color, int drawMode, float offsetX,
                               float offsetY, bool blend);
    virtual void BlitMirrored(Image* source, int x, int y, const IntRect& sourceRect, const ColorRgba& color,
                              int drawMode);
    virtual void BlitStretchedMirrored(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                                       const IntRect& clip, const ColorRgba& color, int drawMode,
                                       bool fastStretch);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

    // Takes the cel grid and a deep copy of other's animation (none when other has none).
    void CopyAnimationFrom(const Image& other);

    bool mDrawn = false;
    std::string mName;
    int mWidth = 0;
    int mHeight = 0;
    int mCelRows = 1;
    int mCelCols = 1;
    std::unique_ptr<CelAnimation> mAnimation;
};

} // namespace Kesto
