#include "platform/window/SdlWindow.h"

#include "platform/Signals.h"
#include "platform/window/SignalInput.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowSystemLoss.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Kesto::Platform {
namespace {

std::string ToUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

SDL_Window* Sdl(WindowHandle window)
{
    return static_cast<SDL_Window*>(window);
}

bool IsButtonPress(uint32_t message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

// Pictures of the hand pointers: '#' black, '.' white, anything else transparent.
constexpr const char* kPointingHandArt[] = {
    "",
    "",
    "",
    "          ##",
    "         #..#",
    "         #..#",
    "         #..#",
    "         #..#",
    "         #..###",
    "         #..#..###",
    "         #..#..#..##",
    "         #..#..#..#.#",
    "     ##  #..#..#..#..#",
    "    #..# #..........#",
    "    #...##..........#",
    "     #...#..........#",
    "      #.............#",
    "      #.............#",
    "       #...........#",
    "       #...........#",
    "        #.........#",
    "        #.........#",
    "        ###########",
};

constexpr const char* kOpenHandArt[] = {
    "",
    "",
    "",
    "            ##",
    "        ## #..###",
    "       #..##..#..#",
    "       #..##..#..# ##",
    "        #..#..#..##..#",
    "        #..#..#..#..#",
    "    ##   #..#..#..#..#",
    "   #..#  #..........#",
    "   #...# #..........#",
    "    #...##..........#",
    "     #..............#",
    "      #.............#",
    "      #............#",
    "       #...........#",
    "        #.........#",
    "         #........#",
    "         #........#",
    "         ##########",
};

template <size_t N> MonochromeCursor MakeCursor(const char* const (&art)[N], int hotX, int hotY)
{
    MonochromeCursor cursor{};
    cursor.hotX = hotX;
    cursor.hotY = hotY;
    for (int y = 0; y < 32; ++y) {
        const char* row = y < static_cast<int>(N) ? art[y] : "";
        bool ended = false;
        for (int x = 0; x < 32; ++x) {
            char c = ' ';
            if (!ended) {
                c = row[x];
                if (c == '\0') {
                    ended = true;
                    c = ' ';
                }
            }
            const int byte = y * 4 + x / 8;
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            if (c == '#') {
                // AND 0, XOR 0: black.
            } else if (c == '.') {
                cursor.xorPlane[byte] |= bit;
            } else {
                cursor.andPlane[byte] |= bit;
            }
        }
    }
    return cursor;
}

SDL_Cursor* CreateMonochrome(const MonochromeCursor& cursor)
{
    // SDL's planes: data 1 mask 1 black, data 0 mask 1 white, both 0 transparent, data 1
    // mask 0 inverted.
    uint8_t data[128];
    uint8_t mask[128];
    for (int i = 0; i < 128; ++i) {
        mask[i] = static_cast<uint8_t>(~cursor.andPlane[i]);
        data[i] = static_cast<uint8_t>(~(cursor.andPlane[i] ^ cursor.xorPlane[i]));
    }
    return SDL_CreateCursor(data, mask, 32, 32, cursor.hotX, cursor.hotY);
}

std::array<SDL_Cursor*, 11> gCursors{};

} // namespace

const MonochromeCursor& PointingHandCursor()
{
    static const MonochromeCursor cursor = MakeCursor(kPointingHandArt, 11, 4);
    return cursor;
}

const MonochromeCursor& OpenHandCursor()
{
    static const MonochromeCursor cursor = MakeCursor(kOpenHandArt, 15, 10);
    return cursor;
}

std::unique_ptr<SdlWindow> SdlWindow::Create(const std::u16string& title, int x, int y, int width, int height,
                                             bool fullScreen)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return nullptr;
    // A click that gives the window the focus (a desktop whose window manager focuses on click)
    // is the player's click too: SDL would drop a press that comes right behind the focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A window may be resized (the picture scales into it, aspect kept), down to half its size.
    uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    int outerWidth = width;
    int outerHeight = height;
    if (fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALWAYS_ON_TOP;
        // The window is made as large as the screen, where the screen is: a window manager
        // honours the full-screen state, but an X server without one keeps the size and place
        // the window was made with, and the game would show in a window of its own size.
        SDL_Rect screen;
        if (SDL_GetDisplayBounds(0, &screen) == 0 && screen.w > 0 && screen.h > 0) {
            x = screen.x;
            y = screen.y;
            outerWidth = screen.w;
            outerHeight = screen.h;
        } else {
            x = SDL_WINDOWPOS_UNDEFINED;
            y = SDL_WINDOWPOS_UNDEFINED;
        }
    }
    // A window is the window manager's unless it is one of the full-screen windows kept from it.
    AllowWindowManager();
    const std::string utf8Title = ToUtf8(title);
    SDL_Window* window = nullptr;
    auto create = [&] { window = SDL_CreateWindow(utf8Title.c_str(), x, y, outerWidth, outerHeight, flags); };
    // The first window is made on a connection not yet watched: a loss met there is left through
    // the call too, and the window watches the connection from its making on.
    if (!RunAnsweredWindowCall(create) || window == nullptr)
        return nullptr;
    WatchWindowSystemConnection(window);
    MakeTopLevelWindow(window);
    // A window manager that does not show windows full screen frames the window and puts the
    // frame's corner where the screen's is (the picture sits below its title bar, cut at the
    // bottom), and one that ends leaves the window where its frame put it: such a full-screen
    // window is kept from every window manager, before it is shown.
    const bool keptFromWindowManager = fullScreen && !WindowManagerShowsFullScreen(window);
    if (keptFromWindowManager)
        KeepFromWindowManager(window);
    // SDL 2 has no aspect hint for the window manager; the bars keep the aspect instead.
    SDL_SetWindowMinimumSize(window, std::max(1, width / 2), std::max(1, height / 2));
    std::unique_ptr<SdlWindow> made(new SdlWindow());
    made->mWindow = window;
    made->mId = SDL_GetWindowID(window);
    made->mKeptFromWindowManager = keptFromWindowManager;
    made->mTranslator = SdlEventTranslator(made->mId);
    if (IsSignalInputWanted(std::getenv("KESTO_TEST_SIGNAL_INPUT")))
        EnableSignalInput();
    return made;
}

SdlWindow::~SdlWindow()
{
    // Destroying a shown window waits for the X server to unmap it: with the connection lost the
    // window is left to the ending process.
    if (mWindow != nullptr) {
        ForgetWatchedWindow(mWindow);
        auto destroy = [this] {
            if (SDL_GetMouseFocus() == Sdl(mWindow))
                SDL_CaptureMouse(SDL_FALSE);
            SDL_DestroyWindow(Sdl(mWindow));
        };
        RunAnsweredWindowCall(destroy);
    }
    if (mKeptFromWindowManager)
        AllowWindowManager();
}

// Showing, hiding, restoring and moving wait for the X server's answer: with its connection
// lost (the program then shuts down) they would wait for ever, so they do nothing then, and one
// that is waiting when the connection goes is left (see RunAnsweredWindowCall).
void SdlWindow::Show(bool activate)
{
    auto show = [this, activate] {
        SDL_ShowWindow(Sdl(mWindow));
        if (activate) {
            SDL_RaiseWindow(Sdl(mWindow));
            SDL_StartTextInput();
        }
    };
    RunAnsweredWindowCall(show);
}

void SdlWindow::Hide()
{
    auto hide = [this] { SDL_HideWindow(Sdl(mWindow)); };
    RunAnsweredWindowCall(hide);
}

void SdlWindow::Restore()
{
    auto restore = [this] { SDL_RestoreWindow(Sdl(mWindow)); };
    RunAnsweredWindowCall(restore);
}

bool SdlWindow::IsMinimized() const
{
    return (SDL_GetWindowFlags(Sdl(mWindow)) & SDL_WINDOW_MINIMIZED) != 0;
}

bool SdlWindow::IsFocused() const
{
    // Headless drivers never hand out the keyboard: there the program counts as active.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0))
        return true;
    return (SDL_GetWindowFlags(Sdl(mWindow)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool SdlWindow::GetFrame(WindowFrame* frame) const
{
    return ReadWindowFrame(mWindow, frame);
}

bool SdlWindow::IsFullScreen() const
{
    return (SDL_GetWindowFlags(Sdl(mWindow)) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlWindow::SetOuterPosition(int x, int y)
{
    MoveWindowFrame(mWindow, x, y);
}

void SdlWindow::SetTitle(const std::u16string& title)
{
    const std::string text = ToUtf8(title);
    auto set = [this, &text] { SDL_SetWindowTitle(Sdl(mWindow), text.c_str()); };
    RunAnsweredWindowCall(set);
}

void SdlWindow::PollMessages(std::vector<WindowMessageRecord>& out)
{
    PostPendingSignalInput(mWindow);
    // Reading the window system's events is a call on its connection like any other: once the
    // connection is lost SDL would go on with the empty answers Xlib gives (and crash on some),
    // so then only the queue is read (what came before, and what the program posts itself).
    auto pump = [] { SDL_PumpEvents(); };
    RunAnsweredWindowCall(pump);
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        const size_t first = out.size();
        mTranslator.Translate(&event, out);
        for (size_t i = first; i < out.size(); ++i) {
            if (out[i].message == WM_ACTIVATEAPP) {
                mActivatedByPress = false;
            } else if (IsButtonPress(out[i].message) && !mActivatedByPress && !IsFocused()) {
                // A press on a window without the keyboard focus (the desktop's focus follows
                // the pointer, or rests nowhere since a window manager ended) makes it the active
                // window, as a click on a window does: it takes the focus, and the program counts
                // itself active before the press, so that the press acts.
                TakeFocus();
                mActivatedByPress = true;
                out.insert(out.begin() + std::ptrdiff_t(i), WindowMessageRecord{WM_ACTIVATEAPP, 1, 0});
                ++i;
            }
        }
    }
}

void SdlWindow::TakeFocus()
{
    auto take = [this] { SDL_SetWindowInputFocus(Sdl(mWindow)); };
    RunAnsweredWindowCall(take);
}

bool SdlWindow::CanWaitForMessages() const
{
    // A lost connection has nothing more to wait for.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0) &&
           !WindowSystemLost();
}

void SdlWindow::WaitForMessages(uint32_t ms)
{
    // Without an event to fill in, SDL leaves what arrived in its queue. Its X11 driver waits
    // in poll() on the display connection, and events other threads push wake it.
    auto wait = [ms] { SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint32_t>(ms, INT32_MAX))); };
    RunAnsweredWindowCall(wait);
}

bool SdlWindow::GetMousePosition(int* x, int* y) const
{
    int globalX = 0;
    int globalY = 0;
    auto query = [&globalX, &globalY] { SDL_GetGlobalMouseState(&globalX, &globalY); };
    if (!RunAnsweredWindowCall(query))
        return false;
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(Sdl(mWindow), &left, &top);
    *x = globalX - left;
    *y = globalY - top;
    return true;
}

bool SdlWindow::HasMouseFocus() const
{
    return SDL_GetMouseFocus() == Sdl(mWindow);
}

void SdlWindow::CaptureMouse(bool on)
{
    auto capture = [on] { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); };
    RunAnsweredWindowCall(capture);
}

namespace {

// The first display's rectangle as `bounds` reads it, asked as a call the window system answers.
bool ReadDisplayArea(int (*bounds)(int, SDL_Rect*), int* x, int* y, int* width, int* height)
{
    SDL_Rect area;
    int result = -1;
    auto read = [bounds, &area, &result] { result = bounds(0, &area); };
    if (!RunAnsweredWindowCall(read) || result != 0)
        return false;
    *x = area.x;
    *y = area.y;
    *width = area.w;
    *height = area.h;
    return true;
}

} // namespace

bool SdlWindow::GetWorkArea(int* x, int* y, int* width, int* height)
{
    return ReadDisplayArea(SDL_GetDisplayUsableBounds, x, y, width, height);
}

bool SdlWindow::GetScreenArea(int* x, int* y, int* width, int* height)
{
    return ReadDisplayArea(SDL_GetDisplayBounds, x, y, width, height);
}

namespace {
SystemCursor gShownCursor = SystemCursor::Arrow;
void ShowSdlCursor(SystemCursor cursor);
} // namespace

SystemCursor ShownSystemCursor()
{
    return gShownCursor;
}

// Pointers are made, shown and freed on the window system's connection: once it is lost they
// are left as they are (see RunAnsweredWindowCall).
void ShowSystemCursor(SystemCursor cursor)
{
    gShownCursor = cursor;
    auto show = [cursor] { ShowSdlCursor(cursor); };
    RunAnsweredWindowCall(show);
}

void ReleaseSystemCursors()
{
    auto release = [] {
        for (SDL_Cursor*& cursor : gCursors) {
            if (cursor != nullptr)
                SDL_FreeCursor(cursor);
            cursor = nullptr;
        }
    };
    if (!RunAnsweredWindowCall(release))
        gCursors.fill(nullptr);
}

namespace {

void ShowSdlCursor(SystemCursor cursor)
{
    if (cursor == SystemCursor::None) {
        SDL_ShowCursor(SDL_DISABLE);
        // Hiding a pointer SDL already counts hidden does nothing, not even on a window made
        // since: put the empty pointer on every window again.
        SDL_SetCursor(nullptr);
        return;
    }
    const size_t index = static_cast<size_t>(cursor);
    if (gCursors[index] == nullptr) {
        switch (cursor) {
        case SystemCursor::PointingHand:
            gCursors[index] = CreateMonochrome(PointingHandCursor());
            break;
        case SystemCursor::OpenHand:
            gCursors[index] = CreateMonochrome(OpenHandCursor());
            break;
        default: {
            static constexpr SDL_SystemCursor kIds[] = {
                SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_NO,
                SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
                SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_WAIT,
            };
            gCursors[index] = SDL_CreateSystemCursor(kIds[index]);
            break;
        }
        }
    }
    if (gCursors[index] != nullptr)
        SDL_SetCursor(gCursors[index]);
    SDL_ShowCursor(SDL_ENABLE);
}

} // namespace

} // namespace Kesto::Platform
