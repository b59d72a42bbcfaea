#include "platform/crash/CrashWindow.h"

#include "platform/PlainFile.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace Kesto::Platform {
namespace {

// A message box grows with its text; beyond this many report lines it would leave the screen.
// The whole report is in the report file.
constexpr int kMaxShownLines = 48;

std::string ShownReport(const std::string& report)
{
    size_t position = 0;
    for (int line = 0; line < kMaxShownLines; ++line) {
        position = report.find('\n', position);
        if (position == std::string::npos)
            return report;
        ++position;
    }
    return report.substr(0, position) + "...\n";
}

} // namespace

bool IsHeadlessVideoDriver(const char* name)
{
    return name && (strcasecmp(name, "dummy") == 0 || strcasecmp(name, "offscreen") == 0);
}

CrashDisplay::CrashDisplay()
{
    if (IsHeadlessVideoDriver(std::getenv("SDL_VIDEODRIVER")))
        return;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    if (IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    mAvailable = true;
}

CrashDisplay::~CrashDisplay()
{
    if (mAvailable)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool CrashDisplay::CopyToClipboard(const std::string& latin1)
{
    return mAvailable && SDL_SetClipboardText(Latin1ToUtf8(latin1).c_str()) == 0;
}

void CrashDisplay::ShowCrashWindow(const std::string& message, const std::string& report)
{
    if (!mAvailable)
        return;
    std::string text = Latin1ToUtf8(message + "\n\n" + ShownReport(report));
    SDL_MessageBoxButtonData closeButton{};
    closeButton.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    closeButton.buttonid = 0;
    closeButton.text = "Close Now";
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = "Fatal Error!";
    box.message = text.c_str();
    box.numbuttons = 1;
    box.buttons = &closeButton;
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        // The report is in the report file and on stderr already; say why no window came.
        std::fprintf(stderr, "WARNING: the crash report window could not be shown: %s\n", SDL_GetError());
    }
}

} // namespace Kesto::Platform
