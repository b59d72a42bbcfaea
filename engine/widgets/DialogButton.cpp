/*
 * Draws a push button in one of three ways: the plain look without an image, the whole image as
 * one box for all states, or a separate part of the image for each state. The two image ways meet
 * again at the label, which is drawn last and shifted while the button is down.
 */
#include "engine/widgets/DialogButton.h"

#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"

namespace Kesto {

DialogButton::DialogButton(Image* componentImage, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mComponentImage(componentImage)
{
    mHandCursor = true;
    static const int kColors[6][3] = {
        {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
    };
    SetColorsRgb(kColors, 6);
}

void DialogButton::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    if (!mComponentImage) {
        ButtonWidget::Draw(g);
        return;
    }
    EnsureDefaultFont(12, 1);

    const bool down = IsButtonDown();
    const IntRect dest(0, 0, mWidth, mHeight);
    // Without a normal rectangle the shift is applied before the box, so box and label move
    // together; in the other branch only the label moves.
    if (mNormalRect.mWidth == 0) {
        if (down)
            g->Translate(mTranslateX, mTranslateY);
        g->DrawNineCellBox(dest, mComponentImage);
    } else {
        // A disabled button that has no rectangle of its own falls through to the other states.
        if (mDisabled && mDisabledRect.mWidth > 0 && mDisabledRect.mHeight > 0) {
            g->DrawNineCellBox(mDisabledRect, dest, mComponentImage);
        } else if (down) {
            g->DrawNineCellBox(mDownRect, dest, mComponentImage);
        } else if (mOverAlpha > 0) {
            // During a fade the over part is blended onto the normal one, at 0.5 with alpha 127.
            // At full strength the normal part is not drawn.
            if (mOverAlpha < 1)
                g->DrawNineCellBox(mNormalRect, dest, mComponentImage);
            const bool colorize = g->GetColorizeImages();
            g->SetColorizeImages(true);
            g->SetColor(ColorRgba(255, 255, 255, int(mOverAlpha * 255)));
            g->DrawNineCellBox(mOverRect, dest, mComponentImage);
            g->SetColorizeImages(colorize);
        } else if (mIsOver) {
            g->DrawNineCellBox(mOverRect, dest, mComponentImage);
        } else {
            g->DrawNineCellBox(mNormalRect, dest, mComponentImage);
        }
        if (down)
            g->Translate(mTranslateX, mTranslateY);
    }

    if (mFont) {
        g->SetFont(mFont);
        g->SetColor(GetColor(mIsOver ? 1 : 0));
        const int ascent = mFont->GetAscent();
        const int x = (mWidth - mFont->StringWidth(mLabel)) / 2 + mTextOffsetX;
        // With height 24, ascent 12 and no padding or offset, the baseline is (23 + 12 - 2) / 2 =
        // 16.
        const int y = mTextOffsetY + (mHeight - 1 + ascent - ascent / 6 - mFont->GetAscentPadding()) / 2;
        g->DrawString(mLabel, x, y);
    }
    if (down)
        g->Translate(-mTranslateX, -mTranslateY);
}

} // namespace Kesto
