#pragma once
// The crash report windows' contents, drawn by the program itself: read-only text, the report
// field that scrolls through the whole report, the user's text field and push buttons, laid out
// in client pixels. A form knows nothing of windows: it takes clicks, wheel steps, keys and
// typed text, says which button was pressed, and draws itself into 32-bit pixels. The report
// process shows forms in plain SDL windows (CrashWindow.cpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kesto::Platform {

class FontFace;

struct CrashFormControl
{
    enum class Kind
    {
        // Read-only text, wrapped (the message and the progress status).
        Text,
        // The report: read-only, bordered, wrapped and scrolled by the wheel and the keys.
        Report,
        // The user's text: bordered, takes typed text and the keyboard, scrolls to its end.
        Edit,
        Button,
    };
    Kind kind = Kind::Text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Latin-1; lines end with "\n" or "\r\n".
    std::string text;
    bool enabled = true;
    // Which of the form's fonts draws it.
    int font = 0;
    // The first wrapped line shown (Report and Edit).
    int firstLine = 0;
};

// The keys a form answers.
enum class CrashFormKey
{
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Backspace,
    Return,
    Escape,
};

class CrashForm
{
public:
    // A font's text width in pixels and its line height; null fonts measure 7 pixels a
    // character and 13 a line (the forms' layout does not depend on them).
    struct Font
    {
        std::shared_ptr<FontFace> face;
        int lineHeight = 13;
    };

    CrashForm(std::string title, int width, int height);

    const std::string& Title() const { return mTitle; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    // Fonts in the order controls name them; a form without fonts measures fixed sizes.
    void SetFonts(std::vector<Font> fonts);
    int Add(CrashFormControl control);
    CrashFormControl& Control(int index) { return mControls.at(size_t(index)); }
    const CrashFormControl& Control(int index) const { return mControls.at(size_t(index)); }
    int ControlCount() const { return int(mControls.size()); }

    // A push button acts on a click: the left button pressed and released inside the same
    // enabled button. Press remembers the button under (x, y), which is drawn pushed in until
    // the release; Release answers that button when (x, y) still lies inside it, else -1, and
    // forgets the press either way.
    void Press(int x, int y);
    int Release(int x, int y);
    // A press and a release at one point: the enabled button there, or -1.
    int Click(int x, int y);
    // Scrolls the Report or Edit field under (x, y) (or the first Report field) by notches of
    // three lines; positive notches scroll up, as the wheel turned away.
    void Wheel(int x, int y, int notches);
    // A key going down (repeat: sent again while it is held). The keys scroll the report or
    // work the user's text field, where Return starts a new line and Escape does nothing. Only
    // a message box's keys press buttons: Return its default button, Escape its cancel button,
    // and only on a fresh press, never on a key held since before. The button pressed, or -1.
    int Key(CrashFormKey key, bool repeat = false);
    // Keys held down already when the box was shown: their press was not the box's, and SDL
    // forgets held keys when the focus moves to a new window, so their repeats reach the box as
    // fresh presses. Such a key presses no button until it has been let go (KeyUp).
    void SetKeysHeldBefore(bool returnHeld, bool escapeHeld)
    {
        mReturnHeldBefore = returnHeld;
        mEscapeHeldBefore = escapeHeld;
    }
    bool HasKeysHeldBefore() const { return mReturnHeldBefore || mEscapeHeldBefore; }
    // A key going up.
    void KeyUp(CrashFormKey key);
    void TypeText(const std::string& latin1);
    // Closing the window presses this button (-1: none).
    void SetCancelButton(int index) { mCancelButton = index; }
    int CancelButton() const { return mCancelButton; }
    // Makes the form a message box: Return presses the default button, Escape the cancel button.
    void SetDialogKeys(int defaultButton, int escapeButton)
    {
        mDefaultButton = defaultButton;
        mEscapeButton = escapeButton;
    }

    // A control's text as shown: wrapped to its width.
    std::vector<std::string> WrappedLines(int index) const;
    // How many lines of a Report or Edit field are in view at once.
    int VisibleLines(int index) const;

    // Draws the form into width x height pixels (0xAARRGGBB), pitch in pixels.
    void Render(uint32_t* pixels, int pitch) const;

private:
    int MeasureWidth(int font, const std::string& text) const;
    int LineHeight(int font) const;
    int TextInset() const { return 3; }
    void ScrollBy(CrashFormControl& control, int index, int lines);
    int FirstEdit() const;
    int FirstReport() const;
    // The enabled button under (x, y), or -1.
    int ButtonAt(int x, int y) const;
    void DrawText(uint32_t* pixels, int pitch, int font, const std::string& text, int x, int y, int clipX,
                  int clipY, int clipWidth, int clipHeight, uint32_t colour) const;

    std::string mTitle;
    int mWidth;
    int mHeight;
    std::vector<Font> mFonts;
    std::vector<CrashFormControl> mControls;
    int mCancelButton = -1;
    // The message box's buttons for Return and Escape (-1: a plain window, keys press nothing).
    int mDefaultButton = -1;
    int mEscapeButton = -1;
    // The button the left button went down on and has not come up from yet (-1: none).
    int mPressedButton = -1;
    // Return and Escape held since before the box was shown, not let go since.
    bool mReturnHeldBefore = false;
    bool mEscapeHeldBefore = false;
};

// The three windows' forms, laid out as the report flow shows them. The buttons' indexes are
// returned through the out parameters (-1 when the form has none).
CrashForm MakeCrashForm(const std::string& message, const std::string& report, bool offerSend, bool sendEnabled,
                        int* sendButton, int* closeButton);
CrashForm MakeDetailsForm(const std::string& message, bool continueEnabled, int* editField, int* continueButton,
                          int* abortButton);
CrashForm MakeProgressForm(const std::string& status, int* statusField, int* abortButton);
// The question after a failed upload, a message box in a window of its own over the progress
// window: the text, "Retry" (the default, Return) and "Cancel" (Escape; closing it is Cancel too).
CrashForm MakeRetryForm(const std::string& caption, const std::string& text, int* retryButton,
                        int* cancelButton);

// The fonts the forms name, from the system's faces: 0 "Arial" 9 pt bold (messages and the crash
// window's buttons), 1 "Courier New" 8 pt (the report and the user's text), 2 "Tahoma" 10 pt bold
// (the progress status), 3 "Tahoma" 8 pt (the progress window's button). Missing faces measure
// fixed sizes.
std::vector<CrashForm::Font> LoadCrashFormFonts();

} // namespace Kesto::Platform
