#pragma once
// What an X server shows of a process the test started, and a person's hand on it: its top-level
// windows, clicks with the real pointer and the screen's pixels. Xlib's macros (None, Success,
// Status...) stay in XWindows.cpp, which is compiled on its own.
#include <csignal>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace KestoTest {

// For each top-level window of the process (by its _NET_WM_PID) on the display: whether it is
// viewable. Empty when the display cannot be opened or the process has no window there.
std::vector<bool> WindowsOfProcess(const std::string& displayName, pid_t pid);

// One connection to an X server, used as a person uses the screen.
class XDesktop
{
public:
    // A viewable top-level window: its title, X id, place on the screen and process.
    struct Window
    {
        std::string title;
        unsigned long id = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        pid_t pid = 0;
    };

    explicit XDesktop(const std::string& displayName);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // Where a window lies on the screen: the frame around it (the top-level window that holds
    // it: a window manager's decoration, its border included, or the window itself without
    // one), and its client area.
    struct Placement
    {
        int frameX = 0;
        int frameY = 0;
        int frameWidth = 0;
        int frameHeight = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // A rectangle on the screen.
    struct Area
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;

        bool operator==(const Area&) const = default;
    };

    bool IsOpen() const { return mDisplay != nullptr; }
    // The viewable top-level windows with this title.
    std::vector<Window> Windows(const std::string& title);
    // Where the viewable window with this title lies, found also inside a window manager's frame
    // (nothing when there is no such window).
    std::optional<Placement> Place(const std::string& title);
    // The X id of the viewable window with this title, found also inside a window manager's
    // frame (0 when there is no such window).
    unsigned long Id(const std::string& title);
    // The window that the viewable window with this title says it belongs to (its
    // WM_TRANSIENT_FOR, a dialog's owner): 0 when it says none; nothing when there is no such
    // window.
    std::optional<unsigned long> OwnerOf(const std::string& title);
    // The screen's root window.
    unsigned long Root();
    // The desktop's work area as a desktop's panels tell programs (the root window's
    // _NET_WORKAREA), or none told (nothing: the property taken off).
    bool SetWorkArea(const std::optional<Area>& area);
    // From now on, notes where each top-level window (a window manager's frame, or a window
    // without one) is shown: where it lies as it is mapped, and each place it is moved or resized
    // to while mapped. What the X server reports, in its order: no look can miss a place a window
    // was shown at for a moment.
    void WatchShownPlaces();
    // The places noted for the top-level window that now holds the viewable window with this
    // title, in the order shown, its border included (empty when there is no such window or
    // nothing was noted).
    std::vector<Area> ShownPlaces(const std::string& title);
    // Whether a window with this title exists anywhere in the window tree (viewable or not).
    bool Exists(const std::string& title);
    // The viewable top-level windows as the X server stacks them, the lowest first, each by the
    // title found in it (a window manager's frame holds the titled window; "" for one without).
    std::vector<std::string> StackingOrder();
    // The name of the window manager that follows the desktop conventions (its supporting window's
    // _NET_WM_NAME, e.g. "Openbox"); empty while none runs or one without them does (twm).
    std::string WindowManagerName();
    // The screen's size in pixels (false when it cannot be told).
    bool ScreenSize(int* width, int* height);
    // The real pointer, through the X server's test extension: moved to (x, y) on the screen and
    // a button (1 left, 2 middle, 3 right) pressed there (false without the extension); then
    // released.
    bool Press(int x, int y, unsigned button = 1);
    void Release(unsigned button = 1);
    // One button pressed and another let go where the pointer is, sent in one go: the server
    // handles both before a program reads either, so it reads them together (a rolling chord).
    bool PressAndRelease(unsigned pressed, unsigned released);
    // The real pointer moved to (x, y), and nothing else (false without the test extension).
    bool MoveTo(int x, int y);
    // The keyboard focus put where a window manager puts it: on a window (its X id), on whatever
    // window the pointer is over (kFocusFollowsPointer, X's PointerRoot), or nowhere
    // (kFocusNowhere, X's None: where it falls when a window manager ends).
    static constexpr unsigned long kFocusNowhere = 0;
    static constexpr unsigned long kFocusFollowsPointer = 1;
    bool SetFocus(unsigned long window);
    // Keys held down together and let go in the reverse order (X keysyms; e.g. Alt and Return).
    bool Chord(const std::vector<unsigned long>& keysyms);
    // A real key (an X keysym, e.g. 0xff1b Escape, 0xff0d Return) pressed and held down, or let
    // go; false without the test extension or when the keyboard has no such key.
    bool KeyDown(unsigned long keysym);
    bool KeyUp(unsigned long keysym);
    // A key that the keyboard's layout has besides the server's own, as a person's layout has
    // keys of its language (a Hungarian keyboard's á, with Á on Shift): its symbol and its
    // symbol with Shift are given to a key code the server's keyboard leaves unused. False when
    // no code is free or the layout did not take it. Programs started after it find it from
    // the start.
    bool AddKey(unsigned long keysym, unsigned long shiftedKeysym);
    // Whether the pointer the X server shows now has any visible pixel (a program that draws its
    // own cursor hides the server's with an empty one); false also when it cannot be asked.
    bool PointerVisible();
    // The screen's pixels in the rectangle, 0xRRGGBB, row by row (empty when it cannot be read).
    std::vector<uint32_t> Pixels(int x, int y, int width, int height);

private:
    // The top-level window that holds the viewable window with this title, or 0.
    unsigned long TopLevelOf(const std::string& title);

    struct Watched
    {
        Area area;
        bool mapped = false;
        std::vector<Area> shown;
    };

    void* mDisplay = nullptr;
    bool mWatching = false;
    std::map<unsigned long, Watched> mWatched;
};

// A window manager on a test's X server, as a desktop runs one, started with settings of the
// test's own under `scratch` (the installed ones may ask for fonts Xvfb lacks): twm puts a frame
// with a title bar around each window and does not show windows full screen; openbox follows the
// desktop conventions, showing a window full screen above every other when asked, as the common
// desktops do. Once made it manages the screen's windows (Running() false when it did not start);
// it ends with the object.
class WindowManager
{
public:
    enum class Kind
    {
        Twm,
        // twm with no settings but the fonts Xvfb has: as it comes, a dialog (a window that says
        // it belongs to another, or to the root window) has no title bar.
        TwmAsItComes,
        Openbox,
    };

    WindowManager(Kind kind, const std::string& displayName, const std::string& scratch);
    ~WindowManager() { End(); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Running() const { return mPid > 0; }
    // Ended by SIGTERM, a window manager gives the windows back to the screen where they asked to
    // be; killed (SIGKILL), it leaves them to the X server, which keeps each where its frame had
    // put it.
    void End(int signal = SIGTERM);

private:
    pid_t mPid = -1;
};

} // namespace KestoTest
