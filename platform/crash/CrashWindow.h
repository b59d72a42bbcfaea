#pragma once
// The crash report windows and the clipboard, over SDL. Only a real display gets them: with
// the dummy or offscreen video driver, or without an X or Wayland server, Available() is false,
// nothing is shown and every window answers as if closed, so unattended runs never wait.
//
// The "Fatal Error!", "Error Details" and "Submitting Report" windows are plain SDL windows that
// draw their forms themselves (CrashForm): the report scrolls (wheel, arrow keys, Page Up and
// Down, Home, End) so all of it can be read, the user's text is typed into its field inside the
// window, and the buttons are clicked. Keys press no button there (Escape does nothing, so a key
// held from before cannot close a window unseen); closing a window is its cancel button. The
// retry question after a failed upload is a message box in a window of its own (a system message
// box cannot be shown everywhere, and a question not shown would read as Cancel): Return is
// Retry, its default, and Escape or closing it is Cancel.
//
// The test switch's scripted user (KESTO_TEST_CRASH_WINDOWS, see CrashReporter.cpp) works the
// same windows on any video driver, the dummy one included: each window is announced on stderr
// as "crash window: <title>: <message> [<button>]...", a text field gets kScriptedUserText typed
// into it, and the next answer's button is clicked (no answer left: the window is closed).
#include "platform/crash/CrashForm.h"
#include "platform/crash/CrashUploadWindows.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace Kesto::Platform {

// True for the SDL video drivers that show nothing ("dummy", "offscreen"), in any case.
bool IsHeadlessVideoDriver(const char* name);

class CrashDisplay final : public CrashWindows
{
public:
    static constexpr char kScriptedUserText[] = "Sent by the crash test.";

    CrashDisplay();
    // With a scripted user answering: the labels of the buttons it clicks, one per window.
    explicit CrashDisplay(std::vector<std::string> scriptedAnswers);
    ~CrashDisplay() override;
    CrashDisplay(const CrashDisplay&) = delete;
    CrashDisplay& operator=(const CrashDisplay&) = delete;

    bool Available() const { return mAvailable; }
    // Latin-1 text onto the clipboard; false when there is no display or it fails.
    bool CopyToClipboard(const std::string& latin1);

    CrashChoice ShowCrashWindow(const std::string& message, const std::string& report, bool offerSend,
                                bool sendEnabled) override;
    Details ShowDetailsWindow(const std::string& message, bool continueEnabled) override;
    void OpenProgressWindow(const std::string& status) override;
    void SetProgressStatus(const std::string& status) override;
    bool TakeProgressAbort() override;
    void CloseProgressWindow() override;
    bool AskRetry(const std::string& text, const std::string& caption,
                  const std::function<void()>& whileOpen) override;

private:
    class FormWindow;
    // The form's window until a button is clicked or it is closed: the button's index, or the
    // form's cancel button when closed (-1 when the window cannot be made). whileOpen, when
    // given, runs after each event and after each tenth of a second without one.
    int RunForm(CrashForm& form, int x, int y, const std::function<void()>& whileOpen = nullptr);
    // The scripted user's turn at a form just shown: its events are queued.
    void AnswerByScript(const CrashForm& form, uint32_t windowId);
    std::vector<CrashForm::Font>& Fonts();

    bool mAvailable = false;
    bool mScripted = false;
    std::vector<std::string> mAnswers;
    size_t mNextAnswer = 0;
    bool mFontsLoaded = false;
    std::vector<CrashForm::Font> mFonts;
    std::unique_ptr<FormWindow> mProgress;
    CrashForm mProgressForm{"", 0, 0};
    int mProgressStatus = -1;
    int mProgressAbort = -1;
};

} // namespace Kesto::Platform
