#pragma once
// The crash report window ("Fatal Error!") and the clipboard, over SDL. Only a real display
// gets them: with the dummy or offscreen video driver, or without an X or Wayland server,
// Available() is false and nothing is shown, so unattended runs never wait on a window.
#include <string>

namespace Kesto::Platform {

// True for the SDL video drivers that show nothing ("dummy", "offscreen"), in any case.
bool IsHeadlessVideoDriver(const char* name);

class CrashDisplay
{
public:
    CrashDisplay();
    ~CrashDisplay();
    CrashDisplay(const CrashDisplay&) = delete;
    CrashDisplay& operator=(const CrashDisplay&) = delete;

    bool Available() const { return mAvailable; }
    // Latin-1 text onto the clipboard; false when there is no display or it fails.
    bool CopyToClipboard(const std::string& latin1);
    // The window with the message, the report and a "Close Now" button; returns when closed.
    void ShowCrashWindow(const std::string& message, const std::string& report);

private:
    bool mAvailable = false;
};

} // namespace Kesto::Platform
