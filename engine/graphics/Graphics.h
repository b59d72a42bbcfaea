#pragma once

#include "engine/core/ColorRgba.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Rect.h"

#include <string>
#include <vector>

namespace Kesto {

class Font;
class Image;

// The drawing state a graphics context saves on its stack. Positions given to the context are
// moved by the translation; the clip is in destination-image coordinates.
class GraphicsState
{
public:
    void CopyFrom(const GraphicsState& other) { *this = other; }
    GraphicsState& Assign(const GraphicsState& other)
    {
        *this = other;
        return *this;
    }

    Image* mDestImage = nullptr;
    float mTransX = 0.0f;
    float mTransY = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mScaleOrigX = 0.0f;
    float mScaleOrigY = 0.0f;
    IntRect mClipRect;
    ColorRgba mColor{0, 0, 0, 255};
    Font* mFont = nullptr;
    int mDrawMode = 0;
    bool mColorizeImages = false;
    bool mFastStretch = false;
    bool mWriteColoredString = true;
    bool mLinearBlend = false;
    bool mIs3D = false;
    // While a part of the screen is repainted nothing is drawn outside mRedrawLimit, whatever
    // the clip says (drawing code may set the clip as it likes).
    bool mLimited = false;
    IntRect mRedrawLimit;
    // When set, every drawing call adds what it covers within the clip (the redraw limit
    // aside) to this rectangle: the widget manager learns from it where a widget draws.
    IntRect* mReach = nullptr;
};

// The drawing context: binds a destination image (or an invisible placeholder) to a
// translation, a scale about an origin, a clip, a colour, a font and a draw mode, and hands
// each drawing call, translated and clipped, to the destination image; text goes to the font.
class Graphics : public GraphicsState
{
public:
    // A null destination draws into an empty placeholder image, invisibly.
    explicit Graphics(Image* destination = nullptr);
    // Copies the state; the stack starts empty and the second texture unset.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    // A heap copy the caller owns.
    Graphics* Clone() const;

    // True when the image is the display's Direct3D render target. The display module installs
    // the test (SetRenderTargetQuery); without one no image is.
    static bool IsImage3DRenderTarget(Image* image);
    static void SetRenderTargetQuery(bool (*query)(Image* image));

    void PushState();
    void PopState();

    Font* GetFont() const { return mFont; }
    void SetFont(Font* font) { mFont = font; }
    ColorRgba& GetColor() { return mColor; }
    void SetColor(const ColorRgba& color) { mColor = color; }
    int GetDrawMode() const { return mDrawMode; }
    void SetDrawMode(int drawMode) { mDrawMode = drawMode; }
    bool GetColorizeImages() const { return mColorizeImages; }
    void SetColorizeImages(bool colorize) { mColorizeImages = colorize; }
    void SetFastStretch(bool fast) { mFastStretch = fast; }
    void SetLinearBlend(bool linear) { mLinearBlend = linear; }
    void Translate(int dx, int dy);

    // The clip becomes the rectangle (translated) within the destination; it may widen.
    void SetClipRect(int x, int y, int width, int height);
    void SetClipRect(const IntRect& rect);
    // The clip becomes its overlap with the rectangle (translated); it only narrows.
    void IntersectClip(int x, int y, int width, int height);

    void FillRect(int x, int y, int width, int height);
    void FillRect(const IntRect& rect) { FillRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }
    // Outlines width + 1 by height + 1 pixels.
    void DrawRect(int x, int y, int width, int height);
    void DrawRect(const IntRect& rect) { DrawRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }
    void DrawLine(int x1, int y1, int x2, int y2);
    // Clips a line (destination coordinates) to the clip; false when nothing is left. The points
    // come back with the upper one first.
    bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;
    static bool ClipLineTo(const IntRect& clip, double& x1, double& y1, double& x2, double& y2);

    void DrawImage(Image* image, int x, int y);
    void DrawImage(Image* image, int x, int y, const IntRect& sourceRect);
    // Stretched to width by height; the scale is not applied.
    void DrawImage(Image* image, int x, int y, int width, int height);
    void DrawImage(Image* image, const IntRect& destRect, const IntRect& sourceRect);
    void DrawImageMirrored(Image* image, const IntRect& destRect, const IntRect& sourceRect, bool mirror);
    // x, y and the matrix are in destination-image coordinates: no translation or scale.
    void DrawImageTransformed(Image* image, const Matrix3& matrix, const IntRect& sourceRect, float x,
                              float y);
    // Corners copied once, edges and centre tiled.
    void DrawNineCellBox(const IntRect& sourceRect, const IntRect& destRect, Image* image);
    void DrawNineCellBox(const IntRect& destRect, Image* image);

    // Through the font, which applies the translation; y is the baseline.
    void DrawString(const std::u16string& text, int x, int y);
    // Writes (or only measures) characters offset .. offset + length - 1 with inline colour
    // codes "^RRGGBB^", "^oldclr^" and "^^"; justification 0 centres, 1 right-aligns within
    // width. colour -1 is the current colour. Returns the width written.
    int WriteString(const std::u16string& text, int x, int y, int width, int justification, bool draw = true,
                    int offset = 0, int length = -1, int color = -1);
    // Word-wraps text into rect; lineSpacing -1 is the font's. Returns the height used.
    int WriteWordWrapped(const IntRect& rect, const std::u16string& text, int lineSpacing = -1,
                         int justification = -1, int* widest = nullptr, int charLimit = -1,
                         int* indentInOut = nullptr);
    int WriteWordWrappedAtLine(const std::u16string& text, int x, int y, int width, int lineSpacing = -1,
                               int justification = -1, int* widest = nullptr);
    int GetWordWrappedHeight(int width, const std::u16string& text, int lineSpacing = -1,
                             int* widest = nullptr);

    Image* mSecondTexture = nullptr;
    IntRect mSecondRect1;
    IntRect mSecondRect2;
    Matrix3 mSecondMatrix;
    std::vector<GraphicsState> mStateStack;

private:
    int TranslatedX(int x) const { return int(mTransX + float(x)); }
    int TranslatedY(int y) const { return int(mTransY + float(y)); }
    const ColorRgba& ImageColor() const;
    // The clip a drawing call that covers `covered` (destination coordinates) draws with: the
    // clip narrowed to the redraw limit. Notes the covered part in the reach rectangle.
    IntRect DrawingClip(const IntRect& covered);
    int WriteLineRange(const std::u16string& text, int x, int y, int width, int justification, int offset,
                       int count, int charLimit, int color);
};

} // namespace Kesto
