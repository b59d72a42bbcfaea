#include "platform/sdl/SdlServices.h"

#include "platform/PlainFile.h"
#include "platform/Signals.h"
#include "platform/window/WindowSystemLoss.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Kesto::Platform {
namespace {

bool IsHeadlessDriver(const char* name)
{
    return name && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0);
}

// Whether the driver was asked for by name (SDL_VIDEODRIVER or the hint: one name or a list of
// them, compared as SDL compares them, without regard to case).
bool AskedFor(const char* driver)
{
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!driver || !asked)
        return false;
    const size_t length = std::strlen(driver);
    for (const char* name = asked; *name;) {
        const char* comma = std::strchr(name, ',');
        const size_t nameLength = comma ? size_t(comma - name) : std::strlen(name);
        if (nameLength == length && SDL_strncasecmp(name, driver, length) == 0)
            return true;
        if (!comma)
            break;
        name = comma + 1;
    }
    return false;
}

class SdlVideoSystem final : public VideoSystem
{
public:
    bool Start() override
    {
        HandleWindowSystemErrors();
        int started = -1;
        auto start = [&started] { started = SDL_InitSubSystem(SDL_INIT_VIDEO); };
        // A server lost while SDL starts on it was there: the program goes on to its shutdown,
        // which the loss asked for, as after any later loss (nothing more is asked of the server).
        if (!RunAnsweredWindowCall(start))
            return true;
        if (started != 0)
            return false;
        // Without a reachable X or Wayland server SDL falls back to a driver that shows
        // nothing: the game would run unseen (holding the one-copy lock, so the next start only
        // says it runs). Only a headless run that asked for such a driver gets one.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (IsHeadlessDriver(driver) && !AskedFor(driver)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        return true;
    }
    void Stop() override
    {
        // Stopping destroys the windows left, which waits for a lost X server for ever: the
        // ending process is left to do without.
        if (!WindowSystemLost())
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool GetDesktopSize(int* width, int* height) override
    {
        SDL_DisplayMode mode{};
        if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return false;
        *width = mode.w;
        *height = mode.h;
        return true;
    }
    void AllowScreenSaver(bool allowed) override
    {
        // (Both talk with the window system, which may be lost.)
        if (!SDL_WasInit(SDL_INIT_VIDEO) || WindowSystemLost())
            return;
        if (allowed)
            SDL_EnableScreenSaver();
        else
            SDL_DisableScreenSaver();
    }
    // SDL does not tell the saver's timeout; the program then never stands still for it.
};

// The processes whose parent is this one, from /proc.
std::vector<pid_t> ChildProcesses()
{
    std::vector<pid_t> children;
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    if (!proc)
        return children;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold spaces and brackets, so the fields are
        // read after its last ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == self)
            children.push_back(pid_t(pid));
    }
    closedir(proc);
    return children;
}

// SDL's box on X runs in a process of its own that this one waits for, and a signal cannot cut
// that wait short: while a box is open, this watch ends the box's process as soon as the
// termination flag goes up, so the box returns and the program shuts down as it does elsewhere.
// It sleeps until a signal wakes it, so a box left open costs no time.
class OpenBoxWatch
{
public:
    OpenBoxWatch() : mBefore(ChildProcesses())
    {
        if (pipe2(mClosed, O_CLOEXEC) != 0) {
            mClosed[0] = mClosed[1] = -1;
            return;
        }
        mThread = std::thread([this] { Watch(); });
    }
    ~OpenBoxWatch()
    {
        Stop();
        for (int end : mClosed) {
            if (end >= 0)
                close(end);
        }
    }
    OpenBoxWatch(const OpenBoxWatch&) = delete;
    OpenBoxWatch& operator=(const OpenBoxWatch&) = delete;

    // Stops watching; true when the box was ended by the watch.
    bool Stop()
    {
        if (mThread.joinable()) {
            [[maybe_unused]] const ssize_t written = write(mClosed[1], "", 1);
            mThread.join();
        }
        return mEnded.load();
    }

private:
    void Watch()
    {
        for (;;) {
            const bool ending = TerminationRequested();
            if (ending) {
                mEnded.store(true);
                for (pid_t child : ChildProcesses()) {
                    if (std::find(mBefore.begin(), mBefore.end(), child) == mBefore.end())
                        kill(child, SIGKILL);
                }
            }
            // Once ending, the box's process may still be on its way (the flag can come before
            // the fork): looked for again shortly, until the box has returned.
            pollfd waits[2] = {{mClosed[0], POLLIN, 0}, {TerminationWakeDescriptor(), POLLIN, 0}};
            const int ready = poll(waits, waits[1].fd >= 0 ? 2 : 1, ending ? 50 : -1);
            if (ready > 0 && (waits[0].revents & POLLIN))
                return;
            if (ready > 0 && (waits[1].revents & POLLIN)) {
                char drained[64];
                while (read(waits[1].fd, drained, sizeof drained) > 0) {
                }
            }
        }
    }

    // The children there were before the box: never the box's.
    std::vector<pid_t> mBefore;
    // Written once the box has returned.
    int mClosed[2] = {-1, -1};
    std::atomic<bool> mEnded{false};
    std::thread mThread;
};

class SdlMessageBox final : public MessageBoxService
{
public:
    int Show(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
             uint32_t style) override
    {
        // SDL lets go of the pointer on the window system's connection before a box shows.
        if (!HasRealDisplay() || WindowSystemLost())
            return mConsole.Show(owner, text, caption, style);
        // Nobody answers a box once the program is asked to end.
        if (TerminationRequested())
            return MessageBoxEscapeAnswer(style);

        std::vector<int> answers = MessageBoxButtons(style);
        int defaultAnswer = MessageBoxDefaultAnswer(style);
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (int answer : answers) {
            SDL_MessageBoxButtonData button{};
            button.buttonid = answer;
            button.text = ButtonText(answer);
            if (answer == defaultAnswer)
                button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (answer == kIdCancel || (answer == kIdNo && answers.back() == kIdNo))
                button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            buttons.push_back(button);
        }
        std::string text8 = Utf16ToUtf8(text);
        std::string caption8 = Utf16ToUtf8(caption);
        SDL_MessageBoxData data{};
        uint32_t icon = style & 0xF0;
        data.flags = icon == kMbIconError     ? SDL_MESSAGEBOX_ERROR
                     : icon == kMbIconWarning ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
        data.title = caption8.c_str();
        data.message = text8.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        // The box is the owner's transient (X11's WM_TRANSIENT_FOR): a window manager keeps it
        // above its owner, also one shown full screen, which stays in a layer above every other
        // window (the box would open under it, unseen, and the game would seem to stand still).
        data.window = static_cast<SDL_Window*>(owner);
        int pressed = -1;
        OpenBoxWatch watch;
        const int shown = SDL_ShowMessageBox(&data, &pressed);
        if (watch.Stop() || TerminationRequested())
            return MessageBoxEscapeAnswer(style);
        if (shown != 0)
            return mConsole.Show(owner, text, caption, style);
        // Closing the box without a button counts as its escape answer, as on Windows.
        if (pressed < 0)
            return MessageBoxEscapeAnswer(style);
        return pressed;
    }

private:
    static const char* ButtonText(int answer)
    {
        switch (answer) {
        case kIdYes:
            return "Yes";
        case kIdNo:
            return "No";
        case kIdCancel:
            return "Cancel";
        case kIdRetry:
            return "Retry";
        default:
            return "OK";
        }
    }

    ConsoleMessageBox mConsole;
};

// The clipboard is the window system's: with its connection lost there is none.
class SdlClipboard final : public Clipboard
{
public:
    bool SetText(const std::string& latin1) override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) || WindowSystemLost())
            return false;
        return SDL_SetClipboardText(Latin1ToUtf8(latin1).c_str()) == 0;
    }

    std::string GetText() override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) || WindowSystemLost() || !SDL_HasClipboardText())
            return "";
        char* text = SDL_GetClipboardText();
        if (!text)
            return "";
        std::string result = Utf8ToLatin1(text);
        SDL_free(text);
        return result;
    }

    bool SetWideText(const std::u16string& text) override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) || WindowSystemLost())
            return false;
        return SDL_SetClipboardText(Utf16ToUtf8(text).c_str()) == 0;
    }

    std::u16string GetWideText() override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) || WindowSystemLost() || !SDL_HasClipboardText())
            return u"";
        char* text = SDL_GetClipboardText();
        if (!text)
            return u"";
        std::u16string result = Utf8ToUtf16(text);
        SDL_free(text);
        return result;
    }
};

class SdlUrlOpener final : public UrlOpener
{
public:
    bool Open(const std::string& url) override { return SDL_OpenURL(Latin1ToUtf8(url).c_str()) == 0; }
};

} // namespace

bool HasRealDisplay()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
    if (IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER")))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

VideoSystem& SystemVideo()
{
    static SdlVideoSystem video;
    return video;
}

MessageBoxService& SystemMessageBox()
{
    static SdlMessageBox box;
    return box;
}

Clipboard& SystemClipboard()
{
    static SdlClipboard clipboard;
    return clipboard;
}

UrlOpener& SystemUrlOpener()
{
    static SdlUrlOpener opener;
    return opener;
}

} // namespace Kesto::Platform
