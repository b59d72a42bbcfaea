/*
 * Looks at an X display from outside the program under test, plays a person's mouse and keyboard
 * on it, and runs a window manager there. An XDesktop holds one connection from construction to
 * destruction; its queries walk the window tree down from the root and find windows by title, and
 * its input goes through the XTest extension. WatchShownPlaces must be called before ShownPlaces,
 * which replays the events queued on that connection since. WindowManager starts twm or openbox as
 * a child process and uses an XDesktop of its own to wait until it manages the screen.
 */
#include "XWindows.h"

#include "ProgramWords.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <bit>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

namespace KestoTest {

namespace {

// The handler found in place by the first OpenDisplay; errors other than a missing window are
// passed on to it.
XErrorHandler gPreviousErrorHandler = nullptr;

// A window may go between the listing of the screen's windows and a question about it (the
// programs under test open and close theirs at any time): that error only says the window is no
// longer there, and the call that met it fails, instead of ending the test program.
int IgnoreGoneWindows(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    return gPreviousErrorHandler ? gPreviousErrorHandler(display, error) : 0;
}

Display* OpenDisplay(const std::string& name)
{
    // Xlib has one error handler for the whole process, so it is set only once. A second call
    // would save IgnoreGoneWindows as its own predecessor, and the first other error would then
    // call itself without end.
    static const bool handled = [] {
        gPreviousErrorHandler = XSetErrorHandler(IgnoreGoneWindows);
        return true;
    }();
    (void)handled;
    // Null when the server cannot be reached; the callers test for that.
    return XOpenDisplay(name.c_str());
}

// A window's title as stored, whatever its encoding (SDL's message boxes store UTF-8, which
// XFetchName does not read); false for a window without one.
bool TitleOf(Display* display, Window window, std::string* title)
{
    XTextProperty name{};
    // The call can succeed and still give no text, so both the result and the pointer are checked.
    if (!XGetWMName(display, window, &name) || !name.value)
        return false;
    title->assign(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    return true;
}

// A window's children, from the bottom of their stack to its top (none when the window is gone).
std::vector<Window> ChildrenOf(Display* display, Window window)
{
    // The list is copied so that Xlib's memory can be freed here and callers own a plain vector,
    // which may already be out of date when they walk it.
    std::vector<Window> listed;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children)
        listed.assign(children, children + count);
    if (children)
        XFree(children);
    return listed;
}

// The process number a window states in _NET_WM_PID, or 0 when it states none. The client sets
// this property itself; the server does not check it.
pid_t ProcessOf(Display* display, Window window)
{
    // True asks only for an existing atom: if no client ever used the name, no window can carry
    // the property.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    // Asks for one 32-bit item. Xlib hands items of format 32 over as unsigned long, which is 8
    // bytes wide on 64-bit Linux, so the data must be read through that type and not as uint32_t.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1 && format == 32)
        pid = pid_t(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

} // namespace

// Gives one entry for each top-level window that names the process, true when it is viewable. An
// empty list can also mean that the display did not open. Only direct children of the root are
// looked at, so a window that a window manager has put in a frame is not counted.
std::vector<bool> WindowsOfProcess(const std::string& displayName, pid_t pid)
{
    std::vector<bool> viewable;
    Display* display = OpenDisplay(displayName);
    if (!display)
        return viewable;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (pidAtom != None && XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data && items == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid) {
                // If the window goes just before this call, the attributes stay zero, which is
                // IsUnmapped, and the window is listed as not viewable.
                XWindowAttributes attributes{};
                XGetWindowAttributes(display, children[i], &attributes);
                viewable.push_back(attributes.map_state == IsViewable);
            }
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return viewable;
}

// The connection may be null. Construction does not report it; the methods answer with false, 0 or
// an empty result instead.
XDesktop::XDesktop(const std::string& displayName) : mDisplay(OpenDisplay(displayName))
{}

XDesktop::~XDesktop()
{
    if (mDisplay)
        XCloseDisplay(static_cast<Display*>(mDisplay));
}

// Finds viewable windows directly below the root whose title matches byte for byte, from the
// bottom of the stack to the top. Under a window manager that frames windows the titled one lies
// deeper; Place and Id search there.
std::vector<XDesktop::Window> XDesktop::Windows(const std::string& title)
{
    std::vector<Window> found;
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return found;
    // Waits until the server has handled what this connection sent before. False keeps the queued
    // events, which ShownPlaces still needs.
    XSync(display, False);
    for (const ::Window window : ChildrenOf(display, DefaultRootWindow(display))) {
        std::string name;
        if (!TitleOf(display, window, &name))
            continue;
        const bool wanted = title == name;
        XWindowAttributes attributes{};
        if (!wanted || !XGetWindowAttributes(display, window, &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        // The position is relative to the parent, which is the root here, so it is a screen
        // position. The size leaves out the border.
        found.push_back(Window{title, window, attributes.x, attributes.y, attributes.width, attributes.height,
                               ProcessOf(display, window)});
    }
    return found;
}

namespace {

bool HasTitle(Display* display, ::Window window, const std::string& title)
{
    // A window without a title never matches, not even when the title asked for is empty.
    std::string name;
    return TitleOf(display, window, &name) && name == title;
}

// A window with the title among the window and its descendants (a few levels: a window manager's
// frames), or 0.
::Window FindTitled(Display* display, ::Window window, const std::string& title, int depth)
{
    // The window itself is tried first, then its children from the bottom up, each with its whole
    // branch. Depth 0 looks at this window alone; depth 3 from a top-level window reaches its
    // great-grandchildren.
    if (HasTitle(display, window, title))
        return window;
    ::Window found = 0;
    if (depth > 0) {
        for (const ::Window child : ChildrenOf(display, window)) {
            if ((found = FindTitled(display, child, title, depth - 1)) != 0)
                break;
        }
    }
    return found;
}

} // namespace

// Gives the child of the root that holds the titled window: the window manager's frame if there is
// one, else the window itself. With several matches the lowest in the stack is taken.
unsigned long XDesktop::TopLevelOf(const std::string& title)
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return 0;
    for (const ::Window top : ChildrenOf(display, DefaultRootWindow(display))) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, top, &attributes) && attributes.map_state == IsViewable &&
            FindTitled(display, top, title, 3) != 0)
            return top;
    }
    return 0;
}

// Measures the frame and the window inside it. Without a window manager both are the same window
// and differ only by the border.
std::optional<XDesktop::Placement> XDesktop::Place(const std::string& title)
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return std::nullopt;
    XSync(display, False);
    const ::Window top = TopLevelOf(title);
    const ::Window window = top ? FindTitled(display, top, title, 3) : 0;
    XWindowAttributes frame{};
    XWindowAttributes client{};
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // The window's own x and y are relative to its frame, so its corner (0, 0) is translated to
    // the root for a screen position. A window that goes between these calls makes one of them
    // fail, and the answer is then empty.
    if (window == 0 || !XGetWindowAttributes(display, top, &frame) ||
        !XGetWindowAttributes(display, window, &client) ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    // X counts the width without the border, which lies on both sides: a width of 800 with a
    // border of 2 takes up 804.
    const int frameWidth = frame.width + 2 * frame.border_width;
    const int frameHeight = frame.height + 2 * frame.border_width;
    return Placement{frame.x, frame.y, frameWidth, frameHeight, x, y, client.width, client.height};
}

// The titled window itself, not the frame around it, which TopLevelOf gives; 0 when there is none
// on show.
unsigned long XDesktop::Id(const std::string& title)
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return 0;
    XSync(display, False);
    const ::Window top = TopLevelOf(title);
    return top ? FindTitled(display, top, title, 3) : 0;
}

// Has three answers: empty when there is no such window, 0 when it names no owner, and otherwise
// the window it is transient for.
std::optional<unsigned long> XDesktop::OwnerOf(const std::string& title)
{
    auto* display = static_cast<Display*>(mDisplay);
    const ::Window window = Id(title);
    if (!display || window == 0)
        return std::nullopt;
    ::Window owner = 0;
    if (!XGetTransientForHint(display, window, &owner))
        return 0;
    return owner;
}

unsigned long XDesktop::Root()
{
    auto* display = static_cast<Display*>(mDisplay);
    return display ? DefaultRootWindow(display) : 0;
}

// Sets or, without an area, removes the work area on the root window, as a window manager would
// after leaving room for panels. One set of four numbers is written, which covers a single
// desktop.
bool XDesktop::SetWorkArea(const std::optional<Area>& area)
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return false;
    const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
    if (area) {
        // Xlib expects an array of long for format 32 even where long has 64 bits; an array of int
        // would be read wrongly.
        const long values[4] = {area->x, area->y, area->width, area->height};
        XChangeProperty(display, DefaultRootWindow(display), workArea, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values), 4);
    } else {
        XDeleteProperty(display, DefaultRootWindow(display), workArea);
    }
    XSync(display, False);
    return true;
}

// Starts the record that ShownPlaces reads. A second call changes nothing, so the places gathered
// so far are kept.
void XDesktop::WatchShownPlaces()
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display || mWatching)
        return;
    mWatching = true;
    // The windows there already, as they lie now.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // The events were asked for before this listing, so a window made between the two steps is
    // still reported; the other way round it could be missed.
    for (const ::Window top : ChildrenOf(display, DefaultRootWindow(display))) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, top, &attributes))
            continue;
        Watched& watched = mWatched[top];
        // Holds the outer size with both borders, as the event handling below does, so that areas
        // from either source can be compared.
        watched.area = Area{attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                            attributes.height + 2 * attributes.border_width};
        watched.mapped = attributes.map_state != IsUnmapped;
        if (watched.mapped)
            watched.shown.push_back(watched.area);
    }
}

// Brings the record up to date from the queued events and gives the places where the titled window
// was seen, oldest first. A window made at (10, 10), moved to (50, 60) and only then mapped has
// just (50, 60) in its list; a later move to (0, 0) adds a second entry.
std::vector<XDesktop::Area> XDesktop::ShownPlaces(const std::string& title)
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display || !mWatching)
        return {};
    XSync(display, False);
    const ::Window screenRoot = DefaultRootWindow(display);
    // XNextEvent would block on an empty queue, so it is called only while events are pending.
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        switch (event.type) {
        case CreateNotify:
            if (event.xcreatewindow.parent == screenRoot) {
                const XCreateWindowEvent& made = event.xcreatewindow;
                mWatched[made.window] = Watched{Area{made.x, made.y, made.width + 2 * made.border_width,
                                                     made.height + 2 * made.border_width},
                                                false,
                                                {}};
            }
            break;
        case ConfigureNotify:
            // The lookup comes first because operator[] would make an empty record for a window
            // that is not being followed.
            if (event.xconfigure.event == screenRoot && mWatched.count(event.xconfigure.window)) {
                const XConfigureEvent& moved = event.xconfigure;
                Watched& watched = mWatched[moved.window];
                watched.area = Area{moved.x, moved.y, moved.width + 2 * moved.border_width,
                                    moved.height + 2 * moved.border_width};
                // back() needs a non-empty list. That holds because mapped is set only together
                // with an entry in shown, here, at the start of watching and on MapNotify. A
                // restack without a move repeats the same area and adds nothing.
                if (watched.mapped && watched.shown.back() != watched.area)
                    watched.shown.push_back(watched.area);
            }
            break;
        case MapNotify:
            // Mapping adds an entry even at an unchanged place, so a window hidden and shown again
            // there is listed twice.
            if (event.xmap.event == screenRoot && mWatched.count(event.xmap.window)) {
                Watched& watched = mWatched[event.xmap.window];
                watched.mapped = true;
                watched.shown.push_back(watched.area);
            }
            break;
        case UnmapNotify:
            // The record stays, so moves while hidden still update the area that the next mapping
            // will add.
            if (event.xunmap.event == screenRoot && mWatched.count(event.xunmap.window))
                mWatched[event.xunmap.window].mapped = false;
            break;
        case ReparentNotify:
            // Taken into a frame: no longer a top-level window.
            if (event.xreparent.event == screenRoot && event.xreparent.parent != screenRoot)
                mWatched.erase(event.xreparent.window);
            break;
        case DestroyNotify:
            // The server may give the number to a new window later, which must not inherit these
            // places.
            if (event.xdestroywindow.event == screenRoot)
                mWatched.erase(event.xdestroywindow.window);
            break;
        default:
            break;
        }
    }
    // Under a window manager this is the frame, which was followed as a top-level window of its
    // own, so the places are those of the frame. TopLevelOf needs the window on show now; for a
    // hidden or closed one it gives 0, which has no record, and the list is empty.
    const auto watched = mWatched.find(TopLevelOf(title));
    return watched == mWatched.end() ? std::vector<Area>() : watched->second.shown;
}

// Unlike TopLevelOf, this also finds windows that are not mapped. The search starts at the root,
// so its depth of 4 reaches as far as 3 below a top-level window.
bool XDesktop::Exists(const std::string& title)
{
    auto* display = static_cast<Display*>(mDisplay);
    return display && FindTitled(display, DefaultRootWindow(display), title, 4) != 0;
}

namespace {

// The title of the window or of the first titled one among its descendants (a few levels), or "".
std::string TitleWithin(Display* display, ::Window window, int depth)
{
    std::string title;
    // A title that is set but empty ends the search here as well; only a window with no title is
    // looked into.
    if (TitleOf(display, window, &title) || depth == 0)
        return title;
    for (const ::Window child : ChildrenOf(display, window)) {
        if (!(title = TitleWithin(display, child, depth - 1)).empty())
            break;
    }
    return title;
}

// A window property of one 32-bit item (a window), 0 when the window lacks it.
unsigned long WindowProperty(Display* display, ::Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    // The type must be XA_WINDOW: a property of another type gives no items and so counts as
    // absent.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, XA_WINDOW, &type,
                           &format, &items, &after, &data) == Success &&
        data && items == 1 && format == 32)
        value = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return value;
}

} // namespace

// Lists the viewable top-level windows from the bottom to the top, so the last is in front. One
// without a title still keeps its place as an empty string.
std::vector<std::string> XDesktop::StackingOrder()
{
    std::vector<std::string> titles;
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return titles;
    XSync(display, False);
    for (const ::Window window : ChildrenOf(display, DefaultRootWindow(display))) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            titles.push_back(TitleWithin(display, window, 3));
    }
    return titles;
}

std::string XDesktop::WindowManagerName()
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return "";
    XSync(display, False);
    // The window manager names a window of its own on the root window and on that window again.
    const unsigned long check =
        WindowProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
    // A window manager that has ended can leave its number on the root. Asking that window too
    // exposes this: it is gone, the error is swallowed, and the answer 0 does not match.
    if (check == 0 || WindowProperty(display, ::Window(check), "_NET_SUPPORTING_WM_CHECK") != check)
        return "";
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string name;
    // The length counts 32-bit units, so up to 1024 bytes of the name are read. With format 8 the
    // number of items is the number of bytes.
    if (XGetWindowProperty(display, ::Window(check), XInternAtom(display, "_NET_WM_NAME", False), 0, 256,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 8)
        name.assign(reinterpret_cast<const char*>(data), items);
    if (data)
        XFree(data);
    return name;
}

namespace {

// The display when it is open and its server has the XTest extension that fakes a person's hand;
// otherwise null.
Display* WithTest(void* opened)
{
    auto* display = static_cast<Display*>(opened);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    return display && XTestQueryExtension(display, &event, &error, &major, &minor) ? display : nullptr;
}

} // namespace

// On false neither output is written.
bool XDesktop::ScreenSize(int* width, int* height)
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return false;
    *width = DisplayWidth(display, DefaultScreen(display));
    *height = DisplayHeight(display, DefaultScreen(display));
    return true;
}

// The button stays down until Release, so Press, MoveTo and Release together make a drag.
bool XDesktop::Press(int x, int y, unsigned button)
{
    Display* display = WithTest(mDisplay);
    if (!display)
        return false;
    // The pointer moves first, as a faked button event carries no position and acts where the
    // pointer is.
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XSync(display, False);
    return true;
}

void XDesktop::Release(unsigned button)
{
    if (auto* display = static_cast<Display*>(mDisplay)) {
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XSync(display, False);
    }
}

// Sends both events back to back at the pointer's present place. When the two numbers differ, the
// pressed button is still down afterwards and needs a Release of its own.
bool XDesktop::PressAndRelease(unsigned pressed, unsigned released)
{
    Display* display = WithTest(mDisplay);
    if (!display)
        return false;
    XTestFakeButtonEvent(display, pressed, True, CurrentTime);
    XTestFakeButtonEvent(display, released, False, CurrentTime);
    XSync(display, False);
    return true;
}

bool XDesktop::MoveTo(int x, int y)
{
    Display* display = WithTest(mDisplay);
    if (!display)
        return false;
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
    return true;
}

bool XDesktop::SetFocus(unsigned long window)
{
    // These constants must equal Xlib's own, as the value is passed on to XSetInputFocus
    // unchanged.
    static_assert(kFocusNowhere == None && kFocusFollowsPointer == PointerRoot);
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return false;
    // The window must be viewable. Otherwise the server answers BadMatch, which IgnoreGoneWindows
    // does not swallow but passes to the previous handler.
    XSetInputFocus(display, ::Window(window), window == kFocusNowhere ? RevertToNone : RevertToPointerRoot,
                   CurrentTime);
    XSync(display, False);
    return true;
}

namespace {

bool FakeKey(Display* display, unsigned long keysym, bool down)
{
    display = WithTest(display);
    if (!display)
        return false;
    // Only the key is looked up, not the modifiers its symbol needs: asking for "A" presses the
    // same key as "a", so Shift has to be held as well. A symbol that is on no key gives 0; AddKey
    // can put it on one.
    const KeyCode code = XKeysymToKeycode(display, KeySym(keysym));
    if (code == 0)
        return false;
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XSync(display, False);
    return true;
}

} // namespace

// The key stays down on the server until KeyUp is called for the same symbol.
bool XDesktop::KeyDown(unsigned long keysym)
{
    return FakeKey(static_cast<Display*>(mDisplay), keysym, true);
}

bool XDesktop::KeyUp(unsigned long keysym)
{
    return FakeKey(static_cast<Display*>(mDisplay), keysym, false);
}

// Puts a symbol and its shifted form on a key that has none so far, so that FakeKey can press it.
// The change applies to the whole server, not just to this connection.
bool XDesktop::AddKey(unsigned long keysym, unsigned long shiftedKeysym)
{
    auto* display = static_cast<Display*>(mDisplay);
    if (!display)
        return false;
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int perCode = 0;
    KeySym* table = XGetKeyboardMapping(display, KeyCode(first), last - first + 1, &perCode);
    if (!table)
        return false;
    int freeCode = 0;
    // Searches from the highest code down and takes the first key whose entries are all empty. The
    // table has perCode entries for each key: with first 8 and perCode 7, code 10 uses entries 14
    // to 20.
    for (int code = last; code >= first && freeCode == 0; --code) {
        bool unused = true;
        for (int i = 0; i < perCode; ++i)
            unused = unused && table[size_t(code - first) * size_t(perCode) + size_t(i)] == NoSymbol;
        if (unused)
            freeCode = code;
    }
    XFree(table);
    if (freeCode == 0)
        return false;
    KeySym symbols[2] = {KeySym(keysym), KeySym(shiftedKeysym)};
    XChangeKeyboardMapping(display, freeCode, 2, symbols, 1);
    XSync(display, False);
    // This connection's own copy of the layout learns of the change as the server tells every
    // client; here at once, as no event loop reads this connection.
    XMappingEvent changed{};
    changed.type = MappingNotify;
    changed.display = display;
    changed.request = MappingKeyboard;
    changed.first_keycode = freeCode;
    changed.count = 1;
    XRefreshKeyboardMapping(&changed);
    // Looking the symbol up confirms that the local copy was refreshed. If the symbol was already
    // on another key, the lookup may find that one, and the answer is then false.
    return XKeysymToKeycode(display, KeySym(keysym)) == KeyCode(freeCode);
}

bool XDesktop::Chord(const std::vector<unsigned long>& keysyms)
{
    bool pressed = true;
    // The call stands before "&& pressed" so that it is made even after an earlier key has failed.
    for (unsigned long keysym : keysyms)
        pressed = KeyDown(keysym) && pressed;
    // Lets go in the opposite order, as a hand does: Control, Shift, S is released as S, Shift,
    // Control. Every key is released even if a press failed, so none stays held for the next test.
    for (auto keysym = keysyms.rbegin(); keysym != keysyms.rend(); ++keysym)
        pressed = KeyUp(*keysym) && pressed;
    return pressed;
}

bool XDesktop::PointerVisible()
{
    auto* display = static_cast<Display*>(mDisplay);
    int event = 0;
    int error = 0;
    if (!display || !XFixesQueryExtension(display, &event, &error))
        return false;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image)
        return false;
    bool visible = false;
    // The top byte of a pixel is its opacity. A hidden pointer can be a picture that is
    // transparent throughout, so a single pixel with some opacity is enough to call it visible.
    for (int i = 0; i < int(image->width) * int(image->height) && !visible; ++i)
        visible = ((image->pixels[i] >> 24) & 0xff) != 0;
    XFree(image);
    return visible;
}

// Reads a part of the screen row by row, one number per pixel with the top byte cleared, so on the
// usual layout red is 0xFF0000. An empty list means no display, an empty area or no picture.
std::vector<uint32_t> XDesktop::Pixels(int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels;
    auto* display = static_cast<Display*>(mDisplay);
    if (!display || width <= 0 || height <= 0)
        return pixels;
    // The rectangle must lie within the screen: otherwise the server answers BadMatch, which the
    // error handler here passes on.
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.resize(size_t(width) * size_t(height));
    // The usual true-colour picture of 32 bits a pixel in this machine's byte order is copied by
    // rows: a call per pixel made each look at a whole screen take half a second in the
    // sanitizer build, and the program tests look many times while they wait.
    const bool direct =
        image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
        image->blue_mask == 0xFF &&
        image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (int row = 0; row < height; ++row) {
        uint32_t* out = pixels.data() + size_t(row) * size_t(width);
        if (direct) {
            // Rows in the image may be padded, so they are stepped by bytes_per_line and not by
            // width times 4.
            std::memcpy(out, image->data + size_t(row) * size_t(image->bytes_per_line), size_t(width) * 4);
            // The unused top byte may hold anything; clearing it makes both branches give equal
            // numbers for equal colours.
            for (int column = 0; column < width; ++column)
                out[column] &= 0xFFFFFF;
        } else {
            for (int column = 0; column < width; ++column)
                out[column] = uint32_t(XGetPixel(image, column, row) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

// Starts the window manager and returns once it manages the screen. If it cannot be started, ends
// early or takes longer than 60 seconds, mPid is left at -1.
WindowManager::WindowManager(Kind kind, const std::string& displayName, const std::string& scratch)
{
    std::vector<std::string> words;
    if (kind == Kind::Twm || kind == Kind::TwmAsItComes) {
        // Titles on every window, as the installed settings have them; or twm's own defaults.
        const std::string settings = scratch + "/twmrc";
        std::ofstream(settings) << "NoGrabServer\n"
                                << (kind == Kind::Twm ? "DecorateTransients\n" : "")
                                << "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                                   "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n";
        words = {"twm", "-f", settings, "-display", displayName};
    } else {
        // Its settings are the installed ones: the folders it would read the user's from are the
        // test's own, empty.
        words = {"openbox", "--sm-disable"};
    }
    std::vector<std::string> environment = ProgramEnvironment(
        {"DISPLAY=" + displayName, "HOME=" + scratch, "XDG_CONFIG_HOME=" + scratch + "/config",
         "XDG_CACHE_HOME=" + scratch + "/cache", "XDG_DATA_HOME=" + scratch + "/data"},
        {"DISPLAY=", "HOME=", "XDG_"});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::vector<char*> argv = WordPointers(words);
    const std::vector<char*> envp = WordPointers(environment);
    if (posix_spawnp(&mPid, words[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // It manages the screen once it has made its own windows: twm its icon manager, openbox the
    // window it names as the desktop conventions ask.
    XDesktop desktop(displayName);
    // The two are recognised differently: twm by a window with a fixed title, which need not be
    // mapped, and openbox by the name it announces through the root window.
    auto managing = [&] {
        return kind != Kind::Openbox ? desktop.Exists("TWM Icon Manager")
                                     : desktop.WindowManagerName() == "Openbox";
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mPid > 0 && !managing()) {
        // Without waiting, this notices a program that has already ended. It is then collected
        // here, and -1 both stops the loop and keeps End from signalling a number that may by now
        // belong to another process.
        if (waitpid(mPid, nullptr, WNOHANG) == mPid)
            mPid = -1;
        else if (std::chrono::steady_clock::now() > end)
            End(SIGKILL);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Waits without a limit after the signal, so it has to be one that ends the program. A second call
// does nothing, as mPid is then -1.
void WindowManager::End(int signal)
{
    if (mPid > 0) {
        kill(mPid, signal);
        waitpid(mPid, nullptr, 0);
    }
    mPid = -1;
}

} // namespace KestoTest
