/*
 * Draws a clickable button and passes the mouse calls it receives on to a listener, which may be
 * null. The mouse handlers and Update adjust mOverAlpha and mark the button dirty; Draw then picks
 * a look from that value, the down, over and disabled flags, and the images and rectangles that
 * are set. The label font is settled at the start of drawing, so mFont points either to the
 * caller's font or to the one held in mOwnedFont.
 */
#include "engine/widgets/ButtonWidget.h"

#include "engine/app/KestoAppBase.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/Graphics.h"
#include "engine/widgets/WidgetManager.h"

namespace Kesto {

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mButtonListener(listener)
{
    mHasAlpha = true;
    // Draw uses these by index: 0 is the label, 1 the label under the mouse, 2 the dark edge, 3
    // the light edge, 4 the inner shade and 5 the face.
    static const int kColors[6][3] = {
        {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
    };
    SetColorsRgb(kColors, 6);
}

ButtonWidget::~ButtonWidget()
{
    // mFont is not deleted, since it may belong to the caller; when it is the default font, it is
    // this same object.
    delete mOwnedFont;
}

void ButtonWidget::SetFont(Font* font)
{
    // Passing the button's own font back in must not free it. Any other value, null included,
    // drops the default font, and after null the next draw with a label makes a new one.
    if (font != mOwnedFont) {
        delete mOwnedFont;
        mOwnedFont = nullptr;
    }
    mFont = font;
}

void ButtonWidget::EnsureDefaultFont(int pointSize, int charSet)
{
    if (mFont || mLabel.empty())
        return;
    mOwnedFont = new SysFont(GetApp(), "Arial Unicode MS", pointSize, charSet, false, false, false);
    mFont = mOwnedFont;
}

bool ButtonWidget::IsButtonDown()
{
    return mIsDown && mIsOver && !mDisabled;
}

void ButtonWidget::DrawButtonImage(Graphics* g, Image* image, const IntRect& rect, int x, int y)
{
    if (!image)
        return;
    if (rect.mWidth != 0)
        g->DrawImage(image, x, y, rect);
    else
        g->DrawImage(image, x, y);
}

void ButtonWidget::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    EnsureDefaultFont(10, 0);

    // The comparison works as an exclusive or: an inverted button looks pressed while it is up and
    // released while it is held.
    const bool downLook = IsButtonDown() != mInverted;
    int labelX = 0;
    int labelY = 0;
    if (mFont) {
        const int labelWidth = mFont->StringWidth(mLabel);
        if (mLabelJustify == 0)
            labelX = (mWidth - labelWidth) / 2;
        else if (mLabelJustify == 1)
            labelX = mWidth - labelWidth;
        // DrawString is given a baseline, hence the added ascent. With a button 40 high and a font
        // of height 20 and ascent 15, the baseline is at 10 + 15 = 25.
        labelY = (mHeight - mFont->GetHeight()) / 2 + mFont->GetAscent();
        g->SetFont(mFont);
    }
    auto drawLabel = [&](int x, int y, int colorIndex) {
        if (!mFont || mLabel.empty())
            return;
        g->SetColor(GetColor(colorIndex));
        g->DrawString(mLabel, x, y);
    };
    // A state given only as a rectangle shows that part of the button image.
    auto stateImage = [&](Image* image) { return image ? image : mButtonImage; };

    // Only these two images decide between the plain and the image look; an over image or a
    // rectangle alone still gives the bevelled button.
    if (!mButtonImage && !mDownImage) {
        if (!mFrameNoDraw) {
            g->SetColor(GetColor(5));
            g->FillRect(0, 0, mWidth, mHeight);
        }
        if (downLook) {
            if (!mFrameNoDraw) {
                g->SetColor(GetColor(2));
                // The top and left lines stop one pixel short, so the two shared corners take the
                // colour of the bottom and right lines.
                g->FillRect(0, 0, mWidth - 1, 1);
                g->FillRect(0, 0, 1, mHeight - 1);
                g->SetColor(GetColor(3));
                g->FillRect(0, mHeight - 1, mWidth, 1);
                g->FillRect(mWidth - 1, 0, 1, mHeight);
                g->SetColor(GetColor(4));
                g->FillRect(1, 1, mWidth - 3, 1);
                g->FillRect(1, 1, 1, mHeight - 3);
            }
            // The label moves one pixel right and down to follow the pressed bevel.
            drawLabel(labelX + 1, labelY + 1, mIsOver ? 1 : 0);
        } else {
            if (!mFrameNoDraw) {
                g->SetColor(GetColor(3));
                g->FillRect(0, 0, mWidth - 1, 1);
                g->FillRect(0, 0, 1, mHeight - 1);
                g->SetColor(GetColor(2));
                g->FillRect(0, mHeight - 1, mWidth, 1);
                g->FillRect(mWidth - 1, 0, 1, mHeight);
                g->SetColor(GetColor(4));
                g->FillRect(1, mHeight - 2, mWidth - 2, 1);
                g->FillRect(mWidth - 2, 1, 1, mHeight - 2);
            }
            drawLabel(labelX, labelY, mIsOver ? 1 : 0);
        }
        return;
    }

    if (!downLook) {
        if (mDisabled && HasDisabledLook()) {
            DrawButtonImage(g, stateImage(mDisabledImage), mDisabledRect, 0, 0);
        } else if (mOverAlpha > 0 && HasOverLook()) {
            // A partly faded highlight needs the normal look beneath it; at full strength the over
            // image is drawn alone.
            if (HasNormalLook() && mOverAlpha < 1)
                DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
            const bool colorize = g->GetColorizeImages();
            g->SetColorizeImages(true);
            // The fade becomes the alpha of a white tint: 0.5 gives int(127.5), which is 127. The
            // previous colorize setting is put back afterwards, so later drawing is not affected.
            g->SetColor(ColorRgba(255, 255, 255, int(mOverAlpha * 255)));
            DrawButtonImage(g, stateImage(mOverImage), mOverRect, 0, 0);
            g->SetColorizeImages(colorize);
        } else if ((mIsOver || mIsDown) && HasOverLook()) {
            // Reached with mOverAlpha at 0, so the highlight appears at full strength. It also
            // stays while the button is held and the mouse has been dragged off.
            DrawButtonImage(g, stateImage(mOverImage), mOverRect, 0, 0);
        } else if (HasNormalLook()) {
            DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
        }
        drawLabel(labelX, labelY, mIsOver ? 1 : 0);
        return;
    }

    // Falls back from the down look to the over look, and then to the normal image shifted by one
    // pixel so that the press still shows.
    if (HasDownLook())
        DrawButtonImage(g, stateImage(mDownImage), mDownRect, 0, 0);
    else if (HasOverLook())
        DrawButtonImage(g, stateImage(mOverImage), mOverRect, 0, 0);
    else
        DrawButtonImage(g, mButtonImage, mNormalRect, 1, 1);
    drawLabel(labelX, labelY, 1);
}

void ButtonWidget::SetDisabled(bool disabled)
{
    Widget::SetDisabled(disabled);
    if (HasDisabledLook())
        MarkDirty();
}

void ButtonWidget::MarkDirtyForOver()
{
    // Skips the repaint when hovering changes nothing visible: no over look, equal label colours
    // and the button not held.
    if (mIsDown || HasOverLook() || GetColor(0) != GetColor(1))
        MarkDirty();
}

void ButtonWidget::MouseEnter()
{
    // With no fade-in, a value left from an unfinished fade-out is cleared, so Draw shows the over
    // look at full strength at once.
    if (mOverAlphaFadeInSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    MarkDirtyForOver();
    if (mButtonListener)
        mButtonListener->ButtonMouseEnter(mId);
}

void ButtonWidget::MouseLeave()
{
    // Without a fade-out speed the highlight ends here. With one, a highlight that was shown at
    // full strength while mOverAlpha was 0 is set to 1, giving Update something to count down
    // from.
    if (mOverAlphaSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    else if (mOverAlphaSpeed > 0 && mOverAlpha == 0)
        mOverAlpha = 1;
    MarkDirtyForOver();
    if (mButtonListener)
        mButtonListener->ButtonMouseLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y)
{
    if (mButtonListener)
        mButtonListener->ButtonMouseMove(mId, x, y);
}

void ButtonWidget::MouseDown(int x, int y, int button, int clickCount)
{
    if (mButtonListener)
        mButtonListener->ButtonPressWithCount(mId, clickCount);
    MarkDirty();
}

void ButtonWidget::MouseUp(int x, int y, int button, int clickCount)
{
    // A click counts only if the mouse is released over the button while the application has
    // focus; a button without a manager is treated as having focus.
    const bool appHasFocus = !mManager || mManager->mHasFocus;
    if (mIsOver && appHasFocus && mButtonListener)
        mButtonListener->ButtonDepress(mId);
    MarkDirty();
}

void ButtonWidget::Update()
{
    Widget::Update();
    if (mIsDown && mIsOver && mButtonListener)
        mButtonListener->ButtonDownTick(mId);

    // The fade moves one step per update and is clamped to 0 and 1: a fade-in speed of 0.25 takes
    // four updates from 0 to 1. While the button is held with the mouse off it, neither branch
    // runs and the highlight keeps its strength. Repaints are requested only while the value
    // changes.
    if (mIsOver) {
        if (mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1) {
            mOverAlpha += mOverAlphaFadeInSpeed;
            if (mOverAlpha > 1)
                mOverAlpha = 1;
            MarkDirty();
        }
    } else if (!mIsDown && mOverAlpha > 0) {
        if (mOverAlphaSpeed > 0) {
            mOverAlpha -= mOverAlphaSpeed;
            if (mOverAlpha < 0)
                mOverAlpha = 0;
        } else {
            mOverAlpha = 0;
        }
        MarkDirty();
    }
}

} // namespace Kesto
