/*
 * Lays out and runs a message box, from measuring its text to reporting which button was chosen.
 * The buttons are not children of the dialog but stand beside it in the same manager, so they are
 * added, removed, raised and moved along with it. GetPreferredHeight and Draw step down the same
 * stack of header, lines and footer, so a change of spacing in one belongs in the other. A
 * released button arrives in ButtonDepress, which stores mResult and thereby ends the loop in
 * WaitForResult.
 */
#include "engine/widgets/Dialog.h"

#include "engine/app/DialogListener.h"
#include "engine/app/KestoAppBase.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/widgets/DialogButton.h"
#include "engine/widgets/WidgetManager.h"

namespace Kesto {
namespace {

// The dialog colours: header, lines, footer, button label, button label while over, default
// frame fill, default frame outline. Each dialog takes a copy.
constexpr int kDialogColors[7][3] = {
    {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255},
    {255, 255, 255}, {80, 80, 80},  {255, 255, 255},
};

} // namespace

Dialog::Dialog(Image* componentImage, Image* buttonImage, int dialogId, bool modal,
               const std::u16string& header, const std::u16string& lines, const std::u16string& footer,
               int buttonMode)
    : mDialogListener(GetApp()), mComponentImage(componentImage), mDialogHeader(header),
      mDialogFooter(footer), mDialogLines(lines), mButtonMode(buttonMode),
      mButtonHeight(buttonImage ? buttonImage->GetHeight() : 24), mId(dialogId), mIsModal(modal)
{
    // Pixels below stay visible: the default frame leaves a margin unpainted at the left and top
    // and draws a half-transparent shadow. Widget::Resize also reads mHasAlpha to repaint what
    // lies under the new place.
    mHasAlpha = true;
    mHasTransparencies = true;
    mPriority = 1;

    const char16_t* yesLabel = nullptr;
    const char16_t* noLabel = nullptr;
    if (buttonMode == kButtonsYesNo) {
        yesLabel = u"YES";
        noLabel = u"NO";
    } else if (buttonMode == kButtonsOkCancel) {
        yesLabel = u"OK";
        noLabel = u"CANCEL";
    }
    // The two labels are set together, so testing one is enough. In a mode outside the three known
    // ones both button pointers stay null, which is why the other methods test them. The buttons
    // have to exist before the colours are set below, because SetColor passes label colours on to
    // them.
    if (yesLabel) {
        mYesButton = new DialogButton(buttonImage, kYesButtonId, this);
        mYesButton->mLabel = yesLabel;
        mNoButton = new DialogButton(buttonImage, kNoButtonId, this);
        mNoButton->mLabel = noLabel;
    } else if (buttonMode == kButtonsFooter) {
        mYesButton = new DialogButton(buttonImage, kYesButtonId, this);
        // In this mode the footer text becomes the button's label, so GetPreferredHeight and Draw
        // leave it out as a line of its own.
        mYesButton->mLabel = footer;
    }

    // Plain buttons are light grey: their labels turn black. Only this dialog's copy of the
    // colours changes, never the defaults later dialogs start from.
    SetColorsRgb(kDialogColors, 7);
    if (!buttonImage) {
        SetColor(3, ColorRgba(0, 0, 0));
        SetColor(4, ColorRgba(0, 0, 0));
    }
}

// The dialog deletes what it created itself, the buttons and its own fonts. The component image is
// left alone.
Dialog::~Dialog()
{
    delete mYesButton;
    delete mNoButton;
    delete mHeaderFont;
    delete mLinesFont;
}

// Fills in whichever font is still missing. GetPreferredHeight and Draw use both fonts without a
// null test, so each calls this first.
void Dialog::EnsureFonts()
{
    if (!mHeaderFont)
        mHeaderFont = new SysFont(GetApp(), "Arial Unicode MS", 14, 0, false, false, false);
    if (!mLinesFont)
        mLinesFont = new SysFont(GetApp(), "Arial Unicode MS", 12, 0, false, false, false);
}

// Entries 3 and 4 of the dialog's table are entries 0 and 1 of each button's table, the label
// colour at rest and while the mouse is over it. Other entries concern the dialog alone.
void Dialog::SetColor(int index, const ColorRgba& color)
{
    Widget::SetColor(index, color);
    for (DialogButton* button : {mYesButton, mNoButton}) {
        if (!button)
            continue;
        if (index == 3)
            button->SetColor(0, color);
        else if (index == 4)
            button->SetColor(1, color);
    }
}

// Hands the buttons the caller's pointer, without the duplicate that the header and lines fonts
// get.
void Dialog::SetButtonFont(Font* font)
{
    if (mYesButton)
        mYesButton->SetFont(font);
    if (mNoButton)
        mNoButton->SetFont(font);
}

// Null drops the present font, and EnsureFonts then makes the default one at the next measuring or
// drawing.
void Dialog::SetHeaderFont(Font* font)
{
    delete mHeaderFont;
    mHeaderFont = font ? font->Duplicate() : nullptr;
}

void Dialog::SetLinesFont(Font* font)
{
    delete mLinesFont;
    mLinesFont = font ? font->Duplicate() : nullptr;
}

void Dialog::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    if (mYesButton)
        manager->AddChild(mYesButton);
    if (mNoButton)
        manager->AddChild(mNoButton);
}

// The buttons leave the manager but are not deleted, so the dialog can be added again with the
// same ones.
void Dialog::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    if (mYesButton && manager->HasChild(mYesButton))
        manager->RemoveChild(mYesButton);
    if (mNoButton && manager->HasChild(mNoButton))
        manager->RemoveChild(mNoButton);
}

// Once the dialog has moved in the manager's list, its buttons have to be put in front of it
// again, or it would be drawn over them. The HasChild tests skip a button that is not in the list
// at that moment.
void Dialog::OrderChanged()
{
    if (!mManager)
        return;
    if (mYesButton && mManager->HasChild(mYesButton))
        mManager->PlaceInFront(mYesButton, this);
    if (mNoButton && mManager->HasChild(mNoButton))
        mManager->PlaceInFront(mNoButton, this);
}

// Button positions include x and y because the buttons share the dialog's parent. With content
// insets of 24, no background insets and no side padding, a width of 300 gives two buttons of (300
// - 48 - 8) / 2 = 122, at x + 24 and x + 154, the second ending at x + 276. A single button takes
// the whole 252 and ignores the side padding.
void Dialog::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    const DialogInsets& bg = mBackgroundInsets;
    const DialogInsets& content = mContentInsets;
    const int top = y + height - content.mBottom - bg.mBottom - mButtonHeight;
    if (mYesButton && mNoButton) {
        const int buttonWidth = (width - 2 * mButtonSidePadding - content.mRight - bg.mRight - bg.mLeft -
                                 content.mLeft - mButtonHorzSpacing) /
                                2;
        const int yesX = x + bg.mLeft + content.mLeft + mButtonSidePadding;
        mYesButton->Resize(yesX, top, buttonWidth, mButtonHeight);
        mNoButton->Resize(yesX + buttonWidth + mButtonHorzSpacing, top, buttonWidth, mButtonHeight);
    } else if (mYesButton) {
        mYesButton->Resize(x + bg.mLeft + content.mLeft, top,
                           width - content.mRight - bg.mRight - bg.mLeft - content.mLeft, mButtonHeight);
    }
}

// Adds up the blocks that are present; counted records that something stands above, so a gap is
// added only between blocks. With default insets and a button 24 high, an empty dialog needs 48 +
// 24 + 8 = 80, and one with 40 of wrapped lines needs 48 + 40 + 8 + 24 + 8 = 128.
int Dialog::GetPreferredHeight(int width)
{
    EnsureFonts();
    const DialogInsets& bg = mBackgroundInsets;
    const DialogInsets& content = mContentInsets;
    int height = content.mTop + content.mBottom + bg.mTop + bg.mBottom;
    bool counted = false;
    if (!mDialogHeader.empty()) {
        height += mHeaderFont->GetHeight() - mHeaderFont->GetAscentPadding();
        counted = true;
    }
    if (!mDialogLines.empty()) {
        if (counted)
            height += mSpaceAfterHeader;
        Graphics g;
        g.SetFont(mLinesFont);
        // This width must equal that of linesRect in Draw, including the 4 for two pixels on each
        // side, or the text would wrap at other places than measured.
        height += GetWordWrappedHeight(&g, width - content.mLeft - content.mRight - bg.mLeft - bg.mRight - 4,
                                       mDialogLines, mLinesFont->GetLineSpacing() + mLineSpacingOffset);
        counted = true;
    }
    if (!mDialogFooter.empty() && mButtonMode != kButtonsFooter) {
        if (counted)
            height += 8;
        height += mHeaderFont->GetLineSpacing();
        counted = true;
    }
    if (mYesButton) {
        if (counted)
            height += 8;
        // Resize sets the buttons against the bottom insets, so the extra 8 also ends up as room
        // above them.
        height += mButtonHeight + 8;
    }
    return height;
}

void Dialog::Draw(Graphics* g)
{
    EnsureFonts();
    const DialogInsets& bg = mBackgroundInsets;
    const DialogInsets& content = mContentInsets;

    const IntRect background(bg.mLeft, bg.mTop, mWidth - bg.mLeft - bg.mRight,
                             mHeight - bg.mTop - bg.mBottom);
    if (mComponentImage) {
        g->DrawNineCellBox(background, mComponentImage);
    } else {
        // The default frame uses fixed margins, not the background insets. At a width of 200 the
        // fill covers columns 13 to 186, the outline's right side is column 187 and the shadow
        // takes 188 to 199.
        g->SetColor(GetColor(6));
        g->DrawRect(12, 12, mWidth - 25, mHeight - 25);
        g->SetColor(GetColor(5));
        g->FillRect(13, 13, mWidth - 26, mHeight - 26);
        g->SetColor(ColorRgba(0, 0, 0, 128));
        // The right strip stops at mHeight - 12, where the bottom strip starts. If they
        // overlapped, the half-transparent black would be applied twice and darken the corner.
        g->FillRect(mWidth - 12, 24, 12, mHeight - 36);
        g->FillRect(24, mHeight - 12, mWidth - 24, 12);
    }

    int y = content.mTop + bg.mTop;
    if (!mDialogHeader.empty()) {
        // The ascent padding is taken off so that the letters, not the empty space above them,
        // start at y. With y 24, padding 2, ascent 12, height 16 and a space of 10, the baseline
        // is 34 and the lines start at 48.
        const int baseline = y - mHeaderFont->GetAscentPadding() + mHeaderFont->GetAscent();
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(0));
        WriteCenteredLine(g, baseline, mDialogHeader);
        y = baseline - mHeaderFont->GetAscent() + mHeaderFont->GetHeight() + mSpaceAfterHeader;
    }

    g->SetFont(mLinesFont);
    g->SetColor(GetColor(1));
    const IntRect linesRect(content.mLeft + bg.mLeft + 2, y,
                            mWidth - content.mRight - bg.mLeft - content.mLeft - bg.mRight - 4, 0);
    y += WriteWordWrapped(g, linesRect, mDialogLines, mLinesFont->GetLineSpacing() + mLineSpacingOffset,
                          mTextAlign);

    if (!mDialogFooter.empty() && mButtonMode != kButtonsFooter) {
        // From here y is a baseline, not a top edge, so it moves down a whole line before the
        // footer is written.
        y += mHeaderFont->GetLineSpacing() + 8;
        g->SetFont(mHeaderFont);
        g->SetColor(GetColor(2));
        WriteCenteredLine(g, y, mDialogFooter);
    }
}

// Takes hold of the dialog at the pressed point, kept in the dialog's own coordinates. The second
// press of a double click is ignored.
void Dialog::MouseDown(int x, int y, int button, int clickCount)
{
    if (clickCount != 1)
        return;
    if (KestoAppBase* app = GetApp())
        app->SetCursorNumber(2);
    mDragging = true;
    mDragMouseX = x;
    mDragMouseY = y;
}

void Dialog::MouseUp(int x, int y, int button, int clickCount)
{
    if (!mDragging)
        return;
    mDragging = false;
    if (KestoAppBase* app = GetApp())
        app->SetCursorNumber(0);
}

// The dialog moves by the distance between the mouse and the held point. With mX 100, held at 30
// and the mouse at 50, it goes to 120. It may hang over the manager's edges by up to 8 pixels.
void Dialog::MouseDrag(int x, int y)
{
    if (!mDragging)
        return;
    const int managerWidth = mManager ? mManager->mWidth : 0;
    const int managerHeight = mManager ? mManager->mHeight : 0;
    int newX = mX - mDragMouseX + x;
    int newY = mY - mDragMouseY + y;
    if (newX < -8)
        newX = -8;
    else if (newX + mWidth > managerWidth + 8)
        newX = managerWidth - mWidth + 8;
    if (newY < -8)
        newY = -8;
    else if (newY + mHeight > managerHeight + 8)
        newY = managerHeight - mHeight + 8;

    // Both lines need the old mX and mY, so they come before Move. Unhindered, the held point
    // stays the same (100 - 120 + 50 = 30); when an edge stops the dialog, it slides to where the
    // mouse now is. The limits below keep it inside the dialog, so after the mouse has run far
    // past, the dialog waits for it to come back.
    mDragMouseX = mX - newX + x;
    mDragMouseY = mY - newY + y;
    // On a dialog narrower than 17 the lower bound wins.
    if (mDragMouseX > mWidth - 9)
        mDragMouseX = mWidth - 9;
    if (mDragMouseX < 8)
        mDragMouseX = 8;
    if (mDragMouseY > mHeight - 9)
        mDragMouseY = mHeight - 9;
    if (mDragMouseY < 8)
        mDragMouseY = 8;
    // Move ends in Dialog::Resize, which takes the buttons along.
    Move(newX, newY);
}

// An answer given earlier is not cleared, so a second call returns it at once. If the loop ends
// for another reason, the result is kNoResult.
int Dialog::WaitForResult(bool removeAfter)
{
    KestoAppBase* app = GetApp();
    while (app && mManager && mResult == kNoResult && app->ProcessStep(nullptr)) {
    }
    // Copied first, so that no member is read after RemoveDialog has run.
    const int result = mResult;
    if (removeAfter && app)
        app->RemoveDialog(mId);
    return result;
}

// Only tells the listener. The answer counts on release, in ButtonDepress.
void Dialog::ButtonPress(int buttonId)
{
    if ((buttonId == kYesButtonId || buttonId == kNoButtonId) && mDialogListener)
        mDialogListener->DialogButtonPress(mId, buttonId);
}

void Dialog::ButtonDepress(int buttonId)
{
    if (buttonId != kYesButtonId && buttonId != kNoButtonId)
        return;
    // Stored before the listener is told, so the result already stands during that call. OK and
    // the footer button also answer with kYesButtonId, CANCEL with kNoButtonId.
    mResult = buttonId;
    if (mDialogListener)
        mDialogListener->DialogButtonDepress(mId, buttonId);
}

} // namespace Kesto
