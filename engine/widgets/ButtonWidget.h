#pragma once
// A push button: a label, up to four state images (or parts of one image), a fading
// highlight while the mouse is over it, a plain bevelled look when it has no images, and a
// listener that hears of presses, clicks, held ticks and the mouse.
#include "engine/app/ButtonListener.h"
#include "engine/core/Rect.h"
#include "engine/widgets/Widget.h"

#include <string>

namespace Kesto {

class Font;
class Image;

class ButtonWidget : public Widget
{
public:
    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void SetDisabled(bool disabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    // Draws rect of image at (x, y), or the whole image when rect has no width.
    virtual void DrawButtonImage(Graphics* g, Image* image, const IntRect& rect, int x, int y);
    // The font stays the caller's; a default font the button made for itself is freed.
    virtual void SetFont(Font* font);
    // Held down with the mouse over it, and not disabled.
    virtual bool IsButtonDown();

    // A state has a look of its own when its image is set or its rectangle has a width.
    bool HasNormalLook() const { return mButtonImage || mNormalRect.mWidth != 0; }
    bool HasOverLook() const { return mOverImage || mOverRect.mWidth != 0; }
    bool HasDownLook() const { return mDownImage || mDownRect.mWidth != 0; }
    bool HasDisabledLook() const { return mDisabledImage || mDisabledRect.mWidth != 0; }
    Font* GetFont() const { return mFont; }

    int mId;
    std::u16string mLabel;
    // 0 centred, 1 right-aligned, anything else left-aligned.
    int mLabelJustify = 0;
    Image* mButtonImage = nullptr;
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    IntRect mNormalRect;
    IntRect mOverRect;
    IntRect mDownRect;
    IntRect mDisabledRect;
    // Swaps the pressed and released looks.
    bool mInverted = false;
    bool mBtnNoDraw = false;
    bool mFrameNoDraw = false;
    ButtonListener* mButtonListener;
    // Strength of the over highlight, 0 to 1, and its change per update.
    double mOverAlpha = 0;
    double mOverAlphaSpeed = 0;
    double mOverAlphaFadeInSpeed = 0;

protected:
    // Makes the default label font (face, points, character set) unless a font is set or the
    // label is empty. The button owns the font it makes.
    void EnsureDefaultFont(int pointSize, int charSet);
    void MarkDirtyForOver();

    Font* mFont = nullptr;
    // The default font made here, freed with the button; null while the font is the caller's.
    Font* mOwnedFont = nullptr;
};

} // namespace Kesto
