#pragma once
// The crash report windows and the clipboard, over SDL. Only a real display gets them: with
// the dummy or offscreen video driver, or without an X or Wayland server, Available() is false,
// nothing is shown and every window answers as if closed, so unattended runs never wait.
//
// The "Fatal Error!" window and the retry box are SDL message boxes. SDL has no text field, so
// the "Error Details" window is a small window whose title shows what the user types (Enter
// continues, Shift+Enter starts a new line, Escape or closing it aborts), and the
// "Submitting Report" window shows its status in its title (Escape or closing it aborts).
#include "platform/crash/CrashUploadWindows.h"

#include <string>

struct SDL_Window;

namespace Kesto::Platform {

// True for the SDL video drivers that show nothing ("dummy", "offscreen"), in any case.
bool IsHeadlessVideoDriver(const char* name);

class CrashDisplay final : public CrashWindows
{
public:
    CrashDisplay();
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
    bool AskRetry(const std::string& text, const std::string& caption) override;

private:
    bool mAvailable = false;
    SDL_Window* mProgress = nullptr;
};

} // namespace Kesto::Platform
