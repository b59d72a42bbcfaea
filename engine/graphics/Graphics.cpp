/*
 * Turns drawing requests in local coordinates into clipped calls on a destination Image. Most
 * shape and picture methods add the translation, ask DrawingClip which pixels may be written, and
 * pass the rest to mDestImage. The clip rectangle is held in destination pixels, so a later
 * translation does not move it. Text goes through the font: WriteWordWrapped splits it into lines,
 * WriteLineRange applies the character limit, and WriteString aligns a line and follows its colour
 * codes. Colour, clip and translation are state that PushState and PopState save and restore, and
 * that temporary copies may change freely.
 */
#include "engine/graphics/Graphics.h"

#include "engine/fonts/Font.h"
#include "engine/graphics/Image.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Kesto {

namespace {

// Drawing on it does nothing: the destination of contexts made without an image.
Image& PlaceholderImage()
{
    // Built on first use and shared by the contexts made without an image.
    static Image placeholder;
    return placeholder;
}

// Null until SetRenderTargetQuery installs a function; until then no image counts as a 3D render
// target.
std::atomic<bool (*)(Image*)> gRenderTargetQuery{nullptr};

// Any other character counts as 0 instead of failing, so a misspelt colour code still gives a
// colour: "12G4FF" reads as 1204FF.
int HexDigit(char16_t ch)
{
    if (ch >= u'0' && ch <= u'9') {
        return ch - u'0';
    }
    if (ch >= u'A' && ch <= u'F') {
        return ch - u'A' + 10;
    }
    if (ch >= u'a' && ch <= u'f') {
        return ch - u'a' + 10;
    }
    return 0;
}

} // namespace

Graphics::Graphics(Image* destination)
{
    if (destination == nullptr) {
        mDestImage = &PlaceholderImage();
        mIs3D = false;
    } else {
        mDestImage = destination;
        mIs3D = IsImage3DRenderTarget(destination);
    }
    // Needs mDestImage, so it comes after both branches. The clip starts as the whole destination.
    mClipRect = IntRect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight());
}

// Takes over only the GraphicsState part; whatever Graphics itself declares starts fresh.
Graphics::Graphics(const Graphics& other) : GraphicsState(other)
{}

Graphics::~Graphics() = default;

// The copy is allocated with new, and the caller has to delete it.
Graphics* Graphics::Clone() const
{
    return new Graphics(*this);
}

bool Graphics::IsImage3DRenderTarget(Image* image)
{
    // Loaded once into a local, so the null test and the call use the same function even if
    // another thread installs a new one in between. The acquire pairs with the release in
    // SetRenderTargetQuery.
    auto* query = gRenderTargetQuery.load(std::memory_order_acquire);
    return query != nullptr && image != nullptr && query(image);
}

// The constructor stores the answer in mIs3D, so the query must be installed before the contexts
// that depend on it are made.
void Graphics::SetRenderTargetQuery(bool (*query)(Image* image))
{
    gRenderTargetQuery.store(query, std::memory_order_release);
}

void Graphics::PushState()
{
    // The cast cuts the object down to its state, which is stored as a copy.
    mStateStack.push_back(static_cast<const GraphicsState&>(*this));
}

void Graphics::PopState()
{
    // A pop without a matching push is ignored and leaves the state alone.
    if (mStateStack.empty()) {
        return;
    }
    // Copy first, then remove: back() refers to the entry that pop_back destroys.
    CopyFrom(mStateStack.back());
    mStateStack.pop_back();
}

// Adds to the translation already there, so calls accumulate. The clip rectangle stays where it
// is.
void Graphics::Translate(int dx, int dy)
{
    mTransX += float(dx);
    mTransY += float(dy);
}

// Replaces the old clip, so unlike IntersectClip it can also widen it. The cut to the destination
// keeps later drawing inside the image: with a translation of 10 and an image 100 wide, x = 80 and
// width = 50 leave columns 90 to 99.
void Graphics::SetClipRect(int x, int y, int width, int height)
{
    mClipRect = IntRect(TranslatedX(x), TranslatedY(y), width, height)
                    .Intersection(IntRect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight()));
}

void Graphics::SetClipRect(const IntRect& rect)
{
    SetClipRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Graphics::IntersectClip(int x, int y, int width, int height)
{
    mClipRect = mClipRect.Intersection(IntRect(TranslatedX(x), TranslatedY(y), width, height));
}

// Returns a reference, either to mColor or to the shared White, so it follows later changes of
// mColor.
const ColorRgba& Graphics::ImageColor() const
{
    return mColorizeImages ? mColor : ColorRgba::White;
}

// Has a side effect: the area is added to *mReach before the redraw limit is applied. The reach
// thus tells what would be drawn under the full clip, even when this pass repaints only a part.
// Asking twice for the same area does no harm, as a union does not grow from it.
IntRect Graphics::DrawingClip(const IntRect& covered)
{
    if (mReach != nullptr) {
        *mReach = mReach->Union(covered.Intersection(mClipRect));
    }
    return mLimited ? mClipRect.Intersection(mRedrawLimit) : mClipRect;
}

void Graphics::FillRect(int x, int y, int width, int height)
{
    // Returns before DrawingClip, so a fully transparent fill does not count as covered either.
    if (mColor.mAlpha == 0) {
        return;
    }
    const IntRect wanted(TranslatedX(x), TranslatedY(y), width, height);
    const IntRect rect = wanted.Intersection(DrawingClip(wanted));
    if (rect.mWidth <= 0 || rect.mHeight <= 0) {
        return;
    }
    mDestImage->FillRect(rect, mColor, mDrawMode);
}

void Graphics::DrawRect(int x, int y, int width, int height)
{
    if (mColor.mAlpha == 0) {
        return;
    }
    const IntRect covered(TranslatedX(x), TranslatedY(y), width + 1, height + 1);
    // With the whole outline visible, one call does it, and that call takes the plain width and
    // height. Otherwise the outline is built from four strips that FillRect clips one by one.
    if (covered.Intersection(DrawingClip(covered)) == covered) {
        mDestImage->DrawRect(IntRect(covered.mX, covered.mY, width, height), mColor, mDrawMode);
        return;
    }
    FillRect(x, y, width + 1, 1);
    FillRect(x, y + height, width + 1, 1);
    // The side strips leave out the top and bottom rows, so a translucent colour is not blended
    // twice in the corners. For 4 x 3 the strips have 5, 5, 2 and 2 pixels, which is the outline's
    // 14.
    FillRect(x, y + 1, 1, height - 1);
    FillRect(x + width, y + 1, 1, height - 1);
}

// Uses the plain clip: the redraw limit is not applied and nothing is added to the reach.
bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const
{
    return ClipLineTo(mClipRect, x1, y1, x2, y2);
}

// Cuts the line against left and right with its ends sorted by x, then against top and bottom with
// them sorted by y. The ends may therefore come back swapped, and after a false result they may be
// partly changed. A clip of zero width or height rejects every line.
bool Graphics::ClipLineTo(const IntRect& clip, double& x1, double& y1, double& x2, double& y2)
{
    const double left = clip.mX;
    const double right = double(clip.mX) + clip.mWidth;
    const double top = clip.mY;
    const double bottom = double(clip.mY) + clip.mHeight;

    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x1 < left) {
        if (x2 < left) {
            return false;
        }
        // x1 < left <= x2 holds here, so the division is never by zero. With left = 0, the line
        // from (-10, 0) to (10, 20) has slope 1 and now starts at (0, 10).
        y1 += (y2 - y1) / (x2 - x1) * (left - x1);
        x1 = left;
    }
    if (x2 >= right) {
        if (x1 >= right) {
            return false;
        }
        y2 += (y2 - y1) / (x2 - x1) * ((right - 1) - x2);
        // The right edge is exclusive, so the last column that may be drawn is right - 1.
        x2 = right - 1;
    }
    // The vertical cut works on the line as already shortened, which can now lie wholly above or
    // below the clip; the tests below then reject it.
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 < top) {
        if (y2 < top) {
            return false;
        }
        x1 += (x2 - x1) / (y2 - y1) * (top - y1);
        y1 = top;
    }
    if (y2 >= bottom) {
        if (y1 >= bottom) {
            return false;
        }
        x2 += (x2 - x1) / (y2 - y1) * ((bottom - 1) - y2);
        y2 = bottom - 1;
    }
    return true;
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2)
{
    // Adds the translation unrounded, so a fractional part stays in the ends of the line.
    double ax = double(mTransX) + x1;
    double ay = double(mTransY) + y1;
    double bx = double(mTransX) + x2;
    double by = double(mTransY) + y2;
    const double left = std::floor(std::min(ax, bx));
    const double top = std::floor(std::min(ay, by));
    // The 2 makes up for the end pixel and for the fraction that the conversion drops: from 2 to 5
    // the width is 3 + 2 = 5.
    const IntRect covered(int(left), int(top), int(std::max(ax, bx) - left) + 2, int(std::max(ay, by) - top) + 2);
    if (!ClipLineTo(DrawingClip(covered), ax, ay, bx, by)) {
        return;
    }
    mDestImage->DrawLine(ax, ay, bx, by, mColor, mDrawMode);
}

void Graphics::DrawImage(Image* image, int x, int y)
{
    if (image == nullptr) {
        return;
    }
    const IntRect whole(0, 0, image->GetWidth(), image->GetHeight());
    if (mScaleX != 1.0f || mScaleY != 1.0f) {
        // Passes x and y untranslated, because the other overload adds the translation itself.
        DrawImage(image, x, y, whole);
        return;
    }
    const int tx = TranslatedX(x);
    const int ty = TranslatedY(y);
    const IntRect wanted(tx, ty, whole.mWidth, whole.mHeight);
    const IntRect dest = wanted.Intersection(DrawingClip(wanted));
    if (dest.mWidth <= 0 || dest.mHeight <= 0) {
        return;
    }
    // What the clip cut off on the left or top is skipped in the source too. A picture 20 wide at
    // -5 with a clip starting at 0 is read from column 5, 15 columns wide.
    const IntRect source(dest.mX - tx, dest.mY - ty, dest.mWidth, dest.mHeight);
    mDestImage->Blit(image, dest.mX, dest.mY, source, ImageColor(), mDrawMode);
}

void Graphics::DrawImage(Image* image, int x, int y, const IntRect& sourceRect)
{
    // A source rectangle reaching past the right or bottom edge drops the whole call; it is not
    // cut to fit.
    if (image == nullptr || sourceRect.mX + sourceRect.mWidth > image->GetWidth() ||
        sourceRect.mY + sourceRect.mHeight > image->GetHeight()) {
        return;
    }
    const int tx = TranslatedX(x);
    const int ty = TranslatedY(y);
    if (mScaleX == 1.0f && mScaleY == 1.0f) {
        const IntRect wanted(tx, ty, sourceRect.mWidth, sourceRect.mHeight);
        const IntRect dest = wanted.Intersection(DrawingClip(wanted));
        if (dest.mWidth <= 0 || dest.mHeight <= 0) {
            return;
        }
        const IntRect source(sourceRect.mX + (dest.mX - tx), sourceRect.mY + (dest.mY - ty), dest.mWidth,
                             dest.mHeight);
        mDestImage->Blit(image, dest.mX, dest.mY, source, ImageColor(), mDrawMode);
        return;
    }
    // Sizes round up and positions round down. The scaling is done around the scale origin after
    // the translation: with origin 100 and scale 1.5, tx = 120 becomes 20 * 1.5 + 100 = 130, and a
    // width of 15 becomes 23.
    const int destWidth = int(std::ceil(float(float(sourceRect.mWidth) * mScaleX)));
    const int destHeight = int(std::ceil(float(float(sourceRect.mHeight) * mScaleY)));
    const int destX = int(std::floor(float((float(tx) - mScaleOrigX) * mScaleX)) + mScaleOrigX);
    const int destY = int(std::floor(float((float(ty) - mScaleOrigY) * mScaleY)) + mScaleOrigY);
    const IntRect wanted(destX, destY, destWidth, destHeight);
    mDestImage->BlitStretched(image, wanted, sourceRect, DrawingClip(wanted), ImageColor(), mDrawMode,
                              mFastStretch);
}

// Stretches the whole picture to the given size; the scale factors of the state are not applied on
// top.
void Graphics::DrawImage(Image* image, int x, int y, int width, int height)
{
    if (image == nullptr) {
        return;
    }
    const IntRect wanted(TranslatedX(x), TranslatedY(y), width, height);
    mDestImage->BlitStretched(image, wanted, IntRect(0, 0, image->GetWidth(), image->GetHeight()),
                              DrawingClip(wanted), ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImage(Image* image, const IntRect& destRect, const IntRect& sourceRect)
{
    if (image == nullptr) {
        return;
    }
    const IntRect wanted(TranslatedX(destRect.mX), TranslatedY(destRect.mY), destRect.mWidth, destRect.mHeight);
    if (mFastStretch && destRect.mWidth == sourceRect.mWidth && destRect.mHeight == sourceRect.mHeight) {
        // A nearest-pixel stretch that keeps the size is a plain blit.
        mDestImage->BlitUnscaled(image, wanted, sourceRect, DrawingClip(wanted), ImageColor(), mDrawMode);
        return;
    }
    mDestImage->BlitStretched(image, wanted, sourceRect, DrawingClip(wanted), ImageColor(), mDrawMode,
                              mFastStretch);
}

void Graphics::DrawImageMirrored(Image* image, const IntRect& destRect, const IntRect& sourceRect,
                                 bool mirror)
{
    // Checked before the null test, since DrawImage does that test itself.
    if (!mirror) {
        DrawImage(image, destRect, sourceRect);
        return;
    }
    if (image == nullptr) {
        return;
    }
    const IntRect wanted(TranslatedX(destRect.mX), TranslatedY(destRect.mY), destRect.mWidth, destRect.mHeight);
    mDestImage->BlitStretchedMirrored(image, wanted, sourceRect, DrawingClip(wanted), ImageColor(), mDrawMode,
                                      mFastStretch);
}

void Graphics::DrawImageTransformed(Image* image, const Matrix3& matrix, const IntRect& sourceRect, float x,
                                    float y)
{
    if (image == nullptr) {
        return;
    }
    // Where a turned picture lands is left to the blit: all of the clip counts as covered.
    mDestImage->BlitTransformed(image, x, y, matrix, DrawingClip(mClipRect), ImageColor(), mDrawMode, sourceRect,
                                mLinearBlend, mSecondTexture, mSecondRect1, mSecondRect2, mSecondMatrix);
}

void Graphics::DrawNineCellBox(const IntRect& destRect, Image* image)
{
    if (image == nullptr) {
        return;
    }
    DrawNineCellBox(IntRect(0, 0, image->GetWidth(), image->GetHeight()), destRect, image);
}

// Cuts the source into three by three cells. The corners are drawn once, while the edges and the
// centre are repeated, not stretched, until the box is full.
void Graphics::DrawNineCellBox(const IntRect& sourceRect, const IntRect& destRect, Image* image)
{
    const int sx = sourceRect.mX, sy = sourceRect.mY, sw = sourceRect.mWidth, sh = sourceRect.mHeight;
    const int dx = destRect.mX, dy = destRect.mY, dw = destRect.mWidth, dh = destRect.mHeight;
    if (sw <= 0 || sh <= 0 || image == nullptr) {
        return;
    }
    const int cw = sw / 3;
    const int ch = sh / 3;
    // The middle cell takes the remainder: a width of 32 gives 10, 12 and 10. For a positive
    // source size it is at least 1, so the divisions below are not by zero.
    const int mw = sw - 2 * cw;
    const int mh = sh - 2 * ch;

    DrawImage(image, dx, dy, IntRect(sx, sy, cw, ch));
    DrawImage(image, dx + dw - cw, dy, IntRect(sx + cw + mw, sy, cw, ch));
    DrawImage(image, dx, dy + dh - ch, IntRect(sx, sy + ch + mh, cw, ch));
    DrawImage(image, dx + dw - cw, dy + dh - ch, IntRect(sx + cw + mw, sy + ch + mh, cw, ch));

    // Rounds up, so the tiles cover the gap fully: for dw = 100, cw = 10 and mw = 12 it is (80 +
    // 11) / 12 = 7 tiles, 84 pixels for 80. A box no wider than its two corners gives no column at
    // all.
    const int columns = (dw - 2 * cw + mw - 1) / mw;
    const int rows = (dh - 2 * ch + mh - 1) / mh;

    // A copy takes the narrower clip, so this context keeps its own. The clip cuts the surplus of
    // the last tile before it runs over the right-hand corners.
    Graphics edges(*this);
    edges.IntersectClip(dx + cw, dy, dw - 2 * cw, dh);
    for (int i = 0; i < columns; ++i) {
        edges.DrawImage(image, dx + cw + i * mw, dy, IntRect(sx + cw, sy, mw, ch));
        edges.DrawImage(image, dx + cw + i * mw, dy + dh - ch, IntRect(sx + cw, sy + ch + mh, mw, ch));
    }

    Graphics sides(*this);
    // Here the clip is narrowed in height, which keeps the last row of tiles off the bottom
    // corners.
    sides.IntersectClip(dx, dy + ch, dw, dh - 2 * ch);
    for (int j = 0; j < rows; ++j) {
        sides.DrawImage(image, dx, dy + ch + j * mh, IntRect(sx, sy + ch, cw, mh));
        sides.DrawImage(image, dx + dw - cw, dy + ch + j * mh, IntRect(sx + cw + mw, sy + ch, cw, mh));
    }

    Graphics centre(*this);
    centre.IntersectClip(dx + cw, dy + ch, dw - 2 * cw, dh - 2 * ch);
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            centre.DrawImage(image, dx + cw + i * mw, dy + ch + j * mh, IntRect(sx + cw, sy + ch, mw, mh));
        }
    }
}

void Graphics::DrawString(const std::u16string& text, int x, int y)
{
    if (mFont == nullptr) {
        return;
    }
    // The position goes to the font untranslated along with this context, whereas mClipRect is
    // already in destination pixels.
    mFont->DrawString(this, x, y, text, mColor, mClipRect);
}

// Returns the width of the text and draws it only if asked. Justification 0 centres, 1 aligns
// right, and other values start at x. After drawing, mColor keeps the colour of the last code met,
// which WriteWordWrapped uses to carry a colour on to the next line.
int Graphics::WriteString(const std::u16string& text, int x, int y, int width, int justification, bool draw,
                          int offset, int length, int color)
{
    if (mFont == nullptr) {
        return 0;
    }
    // Fixed before any code changes mColor, so "oldclr" can return to the colour from before the
    // text.
    if (color == -1) {
        color = int(mColor.ToArgb());
    }
    if (draw && (justification == 0 || justification == 1)) {
        // Measures by calling itself without drawing; the justification of -1 keeps that call from
        // measuring again. For a width of 100 and text of 40, centring moves x by 30 and right
        // alignment by 60.
        const int measured = WriteString(text, x, y, width, -1, false, offset, length, color);
        x += justification == 0 ? (width - measured) / 2 : width - measured;
    }
    const int textLength = int(text.size());
    int end = offset + length;
    // A negative length means up to the end of the text, and a range that runs too far is cut
    // there.
    if (length < 0 || end > textLength) {
        end = textLength;
    }

    std::u16string segment;
    int written = 0;
    int i = offset < 0 ? 0 : offset;
    while (i < end) {
        const char16_t ch = text[size_t(i)];
        if (ch != u'^' || !mWriteColoredString) {
            segment += ch;
            ++i;
            continue;
        }
        // Two carets stand for one caret to be drawn.
        if (i + 1 < end && text[size_t(i) + 1] == u'^') {
            segment += u'^';
            i += 2;
            continue;
        }
        // A code is a caret, six characters and one more (by convention a caret) that is
        // skipped unread.
        if (i + 8 > end) {
            // A code cut short by the end of the range stops the scan: its characters are not
            // drawn, but the segment before it still is.
            break;
        }
        uint32_t codeColor;
        if (text[size_t(i) + 1] == u'o') {
            // After an 'o' only the exact word counts; anything else gives black.
            codeColor = text.compare(size_t(i) + 1, 6, u"oldclr") == 0 ? uint32_t(color) : 0;
        } else {
            codeColor = 0;
            for (int k = 1; k <= 6; ++k) {
                // Each digit shifts the earlier ones up by four bits, so "FF8000" gives red 255,
                // green 128 and blue 0.
                codeColor = (codeColor << 4) | uint32_t(HexDigit(text[size_t(i + k)]));
            }
        }
        // The segment before the code belongs to the old colour and must be drawn before mColor
        // changes. A code sets only red, green and blue; the alpha stays. When only measuring,
        // mColor is left untouched.
        if (draw) {
            DrawString(segment, x + written, y);
            mColor = ColorRgba(int((codeColor >> 16) & 0xFF), int((codeColor >> 8) & 0xFF),
                               int(codeColor & 0xFF), mColor.mAlpha);
        }
        written += mFont->StringWidth(segment);
        segment.clear();
        i += 8;
    }
    if (draw) {
        DrawString(segment, x + written, y);
    }
    return written + mFont->StringWidth(segment);
}

// Cuts the range at the character limit: offset 8, count 5 and limit 10 leave 2 characters. When
// nothing is left it returns -1, which no written line's width is expected to be.
int Graphics::WriteLineRange(const std::u16string& text, int x, int y, int width, int justification,
                             int offset, int count, int charLimit, int color)
{
    if (offset + count > charLimit) {
        count = charLimit - offset;
    }
    if (count <= 0) {
        return -1;
    }
    return WriteString(text, x, y, width, justification, true, offset, count, color);
}

// Adds up character widths until a line overflows, then breaks at the last space or newline, or
// inside the word if there is none. Returns the height from the top of the rectangle to below the
// last line. The height of the rectangle itself is not consulted.
int Graphics::WriteWordWrapped(const IntRect& rect, const std::u16string& text, int lineSpacing,
                               int justification, int* widest, int charLimit, int* indentInOut)
{
    if (mFont == nullptr) {
        return 0;
    }
    const ColorRgba savedColor = mColor;
    uint32_t packed = mColor.ToArgb();
    // Opaque white packs to 0xFFFFFFFF, which as an int is -1 and would tell WriteString to take
    // the current colour, perhaps one set by a code on an earlier line. Without the alpha it is
    // 0x00FFFFFF, and WriteString reads only those lower bits.
    if ((packed & 0xFF000000) == 0xFF000000) {
        packed &= 0x00FFFFFF;
    }
    const int color = int(packed);
    const int length = int(text.size());
    if (charLimit < 0) {
        charLimit = length;
    }
    if (lineSpacing == -1) {
        lineSpacing = mFont->GetLineSpacing();
    }
    int lineY = mFont->GetAscent() - mFont->GetAscentPadding();

    int lineStart = 0;
    int measured = 0;
    char16_t previous = 0;
    int breakAt = -1;
    int widestLine = 0;
    int indent = 0;
    if (indentInOut != nullptr) {
        indent = *indentInOut;
        // The indent counts as width already used, so the first line holds less.
        measured = *indentInOut;
    }

    char16_t ch = 0;
    int i = 0;
    while (i < length) {
        ch = text[size_t(i)];
        if (ch == u'^' && mWriteColoredString && i + 1 < length) {
            if (text[size_t(i) + 1] == u'^') {
                // Steps to the second caret, so the pair is measured as a single character.
                ++i;
            } else {
                // A colour code has no width and is stepped over whole; it stays in the range and
                // takes effect when the line is written.
                i += 8;
                continue;
            }
        }
        if (ch == u' ') {
            breakAt = i;
        } else if (ch == u'\n') {
            // Pushes the width past the limit, so the newline takes the same path as a line that
            // overflows.
            measured = rect.mWidth + 1;
            breakAt = i;
            ++i;
        }
        measured += mFont->CharWidthKern(ch, previous);
        previous = ch;
        if (measured <= rect.mWidth) {
            ++i;
            continue;
        }

        int counted;
        if (breakAt != -1) {
            const int baseline = rect.mY + lineY;
            const int screenY = int(mTransY + float(baseline));
            // A line outside these bounds is not drawn but still adds to the height. The extra
            // lineSpacing keeps lines whose baseline is below the clip while their letters reach
            // up into it: with the clip ending at 100 and a spacing of 16, a baseline of 115 is
            // still drawn.
            if (screenY >= mClipRect.mY && screenY < mClipRect.mY + mClipRect.mHeight + lineSpacing) {
                // The result is not used: a blank line also gives -1, and wrapping has to go on
                // after it.
                WriteLineRange(text, rect.mX + indent, baseline, rect.mWidth, justification, lineStart,
                               breakAt - lineStart, charLimit, color);
            }
            counted = indent + measured;
            lineStart = breakAt + 1;
            // Spaces after a soft break are dropped, so the next line does not start with them.
            // After a newline they stay as indentation.
            if (ch != u'\n') {
                while (lineStart < length && text[size_t(lineStart)] == u' ') {
                    ++lineStart;
                }
            }
            // Goes back to just after the break, since the characters read beyond it must be
            // measured again for the new line.
            i = lineStart;
        } else {
            // One word wider than the rectangle: split it where it overflows.
            if (i == lineStart) {
                // Takes at least one character per line; otherwise a rectangle narrower than a
                // single character would loop forever.
                ++i;
            }
            counted = WriteLineRange(text, rect.mX + indent, rect.mY + lineY, rect.mWidth, justification,
                                     lineStart, i - lineStart, charLimit, color);
            if (widest != nullptr && counted > *widest) {
                *widest = counted;
            }
            if (indentInOut != nullptr) {
                *indentInOut = counted;
            }
            lineStart = i;
        }
        // Negative once a split word starts at or past the character limit: no more text may be
        // written.
        if (counted < 0) {
            break;
        }
        widestLine = std::max(widestLine, counted);
        measured = 0;
        previous = 0;
        // The indent applies to the first line only.
        indent = 0;
        lineY += lineSpacing;
        breakAt = -1;
    }

    // Writes what is left after the last break, which fitted without overflowing.
    if (lineStart < length) {
        const int written = WriteLineRange(text, rect.mX + indent, rect.mY + lineY, rect.mWidth,
                                           justification, lineStart, length - lineStart, charLimit, color);
        if (written >= 0) {
            widestLine = std::max(widestLine, written);
            // Hands back the width of the last line, so a following call can go on from there.
            if (indentInOut != nullptr) {
                *indentInOut = written;
            }
            lineY += lineSpacing;
        }
    } else if (ch == u'\n') {
        // A newline at the very end opens one more empty line: "a\n" is one lineSpacing taller
        // than "a".
        lineY += lineSpacing;
        if (indentInOut != nullptr) {
            *indentInOut = 0;
        }
    }

    // Colour codes may have changed mColor while the lines were drawn.
    mColor = savedColor;
    if (widest != nullptr) {
        *widest = widestLine;
    }
    // lineY is already one line too far, so one spacing is taken off. With a first baseline at 10,
    // a spacing of 16 and a descent of 3, three lines give 10 + 32 + 3 = 45.
    return lineY - lineSpacing + mFont->GetDescent();
}

int Graphics::WriteWordWrappedAtLine(const std::u16string& text, int x, int y, int width, int lineSpacing,
                                     int justification, int* widest)
{
    if (mFont == nullptr) {
        return 0;
    }
    // Takes y as the baseline of the first line and subtracts what WriteWordWrapped adds again:
    // with ascent 12, padding 2 and y = 50 the rectangle starts at 40 and the baseline is back at
    // 50.
    const IntRect rect(x, y - mFont->GetAscent() + mFont->GetAscentPadding(), width, 0);
    return WriteWordWrapped(rect, text, lineSpacing, justification, widest, -1, nullptr);
}

int Graphics::GetWordWrappedHeight(int width, const std::u16string& text, int lineSpacing, int* widest)
{
    // Runs the real wrapping on a context without an image, so the line-breaking rules exist only
    // once. Only the font is handed over; the clip and translation of this context play no part.
    Graphics measure(nullptr);
    measure.SetFont(mFont);
    return measure.WriteWordWrapped(IntRect(0, 0, width, 0), text, lineSpacing, -1, widest, -1, nullptr);
}

} // namespace Kesto
