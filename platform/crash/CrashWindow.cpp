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
constexpr int kSendButton = 1;
constexpr int kCloseButton = 0;
// How long the details window waits for an event before looking again.
constexpr int kEventWaitMs = 100;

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

// Drops the last character of a Latin-1 text.
void EraseLast(std::string& text)
{
    if (!text.empty())
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
}

void SetTitle(SDL_Window* window, const std::string& latin1)
{
    SDL_SetWindowTitle(window, Latin1ToUtf8(latin1).c_str());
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
    CloseProgressWindow();
    if (mAvailable)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool CrashDisplay::CopyToClipboard(const std::string& latin1)
{
    return mAvailable && SDL_SetClipboardText(Latin1ToUtf8(latin1).c_str()) == 0;
}

CrashWindows::CrashChoice CrashDisplay::ShowCrashWindow(const std::string& message, const std::string& report,
                                                        bool offerSend, bool sendEnabled)
{
    if (!mAvailable)
        return CrashChoice::CloseNow;
    std::string text = Latin1ToUtf8(message + "\n\n" + ShownReport(report));
    // A message box cannot grey a button out: a disabled "Send Report" is left out.
    SDL_MessageBoxButtonData buttons[2]{};
    int count = 0;
    if (offerSend && sendEnabled) {
        buttons[count].buttonid = kSendButton;
        buttons[count].text = "Send Report";
        ++count;
    }
    buttons[count].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[count].buttonid = kCloseButton;
    buttons[count].text = "Close Now";
    ++count;
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = "Fatal Error!";
    box.message = text.c_str();
    box.numbuttons = count;
    box.buttons = buttons;
    int pressed = kCloseButton;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        // The report is in the report file and on stderr already; say why no window came.
        std::fprintf(stderr, "WARNING: the crash report window could not be shown: %s\n", SDL_GetError());
        return CrashChoice::CloseNow;
    }
    return pressed == kSendButton ? CrashChoice::SendReport : CrashChoice::CloseNow;
}

CrashWindows::Details CrashDisplay::ShowDetailsWindow(const std::string& message, bool continueEnabled)
{
    Details details;
    if (!mAvailable)
        return details;
    const std::string caption = "Error Details";
    SDL_Window* window = SDL_CreateWindow(Latin1ToUtf8(caption).c_str(), 80, 80, 400, 300, 0);
    if (!window)
        return details;
    std::fprintf(stderr, "%s\n", message.c_str());
    SDL_StartTextInput();
    std::string text;
    bool open = true;
    while (open) {
        SetTitle(window, caption + ": " + text + "_");
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, kEventWaitMs))
            continue;
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            open = false;
        } else if (event.type == SDL_TEXTINPUT) {
            text += Utf8ToLatin1(event.text.text);
        } else if (event.type == SDL_KEYDOWN) {
            SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_ESCAPE) {
                open = false;
            } else if (key == SDLK_BACKSPACE) {
                EraseLast(text);
            } else if (key == SDLK_RETURN && (event.key.keysym.mod & KMOD_SHIFT)) {
                text += "\r\n";
            } else if (key == SDLK_RETURN && continueEnabled) {
                details.proceed = true;
                open = false;
            }
        }
    }
    SDL_StopTextInput();
    SDL_DestroyWindow(window);
    if (details.proceed)
        details.userText = text;
    return details;
}

void CrashDisplay::OpenProgressWindow(const std::string& status)
{
    if (!mAvailable || mProgress)
        return;
    mProgress = SDL_CreateWindow("Submitting Report", 64, 64, 240, 64, 0);
    if (mProgress)
        SetProgressStatus(status);
}

void CrashDisplay::SetProgressStatus(const std::string& status)
{
    if (mProgress)
        SetTitle(mProgress, "Submitting Report: " + status);
}

bool CrashDisplay::TakeProgressAbort()
{
    if (!mProgress)
        return false;
    bool abort = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) ||
            (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
            abort = true;
    }
    return abort;
}

void CrashDisplay::CloseProgressWindow()
{
    if (mProgress)
        SDL_DestroyWindow(mProgress);
    mProgress = nullptr;
}

bool CrashDisplay::AskRetry(const std::string& text, const std::string& caption)
{
    if (!mAvailable)
        return false;
    std::string message = Latin1ToUtf8(text);
    std::string title = Latin1ToUtf8(caption);
    SDL_MessageBoxButtonData buttons[2]{};
    buttons[0].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    buttons[0].buttonid = 1;
    buttons[0].text = "Retry";
    buttons[1].flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[1].buttonid = 0;
    buttons[1].text = "Cancel";
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING;
    box.window = mProgress;
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int pressed = 0;
    return SDL_ShowMessageBox(&box, &pressed) == 0 && pressed == 1;
}

} // namespace Kesto::Platform
