#pragma once
// The engine's ready-made message dialog: a header line, word-wrapped body lines, a footer
// line and up to two push buttons, drawn from a component image or with a plain default
// frame, draggable with the mouse. The application keeps a registry of them by id
// (KestoAppBase::AddDialog and its neighbours) and hears of their buttons as a DialogListener.
#include "engine/app/ButtonListener.h"
#include "engine/widgets/Widget.h"

#include <climits>
#include <string>

namespace Kesto {

class DialogButton;
class DialogListener;
class Font;
class Image;

// Widths of the four borders of a box.
struct DialogInsets
{
    int mLeft = 0;
    int mTop = 0;
    int mRight = 0;
    int mBottom = 0;
};

class Dialog : public Widget, public ButtonListener
{
public:
    enum ButtonMode : int
    {
        kButtonsYesNo = 1,
        kButtonsOkCancel = 2,
        kButtonsFooter = 3,
    };
    static constexpr int kYesButtonId = 1000;
    static constexpr int kNoButtonId = 1001;
    static constexpr int kNoResult = INT_MAX;

    // buttonImage: the component image of the buttons, or null for plain buttons.
    Dialog(Image* componentImage, Image* buttonImage, int dialogId, bool modal, const std::u16string& header,
           const std::u16string& lines, const std::u16string& footer, int buttonMode);
    ~Dialog() override;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void OrderChanged() override;
    void SetColor(int index, const ColorRgba& color) override;
    void Resize(int x, int y, int width, int height) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    virtual void SetButtonFont(Font* font);
    // The dialog keeps a duplicate of the font.
    virtual void SetHeaderFont(Font* font);
    virtual void SetLinesFont(Font* font);
    virtual int GetPreferredHeight(int width);
    virtual bool IsModal() { return mIsModal; }
    // Runs the application's steps until a button answers, the dialog leaves its manager or the
    // application stops; with removeAfter the dialog is then removed. Returns the result.
    virtual int WaitForResult(bool removeAfter);

    void ButtonPress(int buttonId) override;
    void ButtonDepress(int buttonId) override;

    DialogListener* mDialogListener;
    Image* mComponentImage;
    DialogButton* mYesButton = nullptr;
    DialogButton* mNoButton = nullptr;
    std::u16string mDialogHeader;
    std::u16string mDialogFooter;
    std::u16string mDialogLines;
    int mButtonMode;
    Font* mHeaderFont = nullptr;
    Font* mLinesFont = nullptr;
    int mTextAlign = 0;
    int mLineSpacingOffset = 0;
    int mButtonHeight;
    DialogInsets mBackgroundInsets;
    DialogInsets mContentInsets{24, 24, 24, 24};
    int mSpaceAfterHeader = 10;
    bool mDragging = false;
    int mDragMouseX = 0;
    int mDragMouseY = 0;
    int mId;
    bool mIsModal;
    int mResult = kNoResult;
    int mButtonHorzSpacing = 8;
    int mButtonSidePadding = 0;

private:
    void EnsureFonts();
};

} // namespace Kesto
