#pragma once
// The program's main window on SDL: made for windowed or desktop full-screen mode, shown,
// raised and restored, with its messages polled through the event translator. Main thread
// only.
#include "platform/window/SdlEventTranslator.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowMessages.h"

#include <memory>
#include <string>
#include <vector>

namespace Kesto::Platform {

class SdlWindow
{
public:
    // Null when SDL cannot make the window. x, y: the outer position (where the window manager
    // puts the frame's corner); width, height: the client area's size. In full screen the window
    // covers the first display whatever the position and size given, also where the window
    // manager does not show windows full screen (or none runs): such a window is kept from it.
    static std::unique_ptr<SdlWindow> Create(const std::u16string& title, int x, int y, int width, int height,
                                             bool fullScreen);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    WindowHandle GetHandle() const { return mWindow; }

    // activate: raise and give it the keyboard.
    void Show(bool activate);
    void Hide();
    void Restore();
    bool IsMinimized() const;
    bool IsFocused() const;
    // Where the window lies: the outer rectangle of the frame the window manager put around it
    // (the client area's where there is none) and its client area, in desktop coordinates; false
    // when it cannot be read. Its outer corner is the place Create takes.
    bool GetFrame(WindowFrame* frame) const;
    // Made for full screen: it has no frame of its own, whether the window manager shows it full
    // screen or frames it.
    bool IsFullScreen() const;
    // Moves the window so that its frame's outer corner lies at x, y.
    void SetOuterPosition(int x, int y);
    // The title bar's text.
    void SetTitle(const std::u16string& title);

    // Takes every waiting SDL event; those of this window (and the program-wide ones) are
    // appended as window messages. A button press while the window lacks the keyboard focus
    // activates it first (the focus is asked for, and an activation message comes before the
    // press), as a click on a window does.
    void PollMessages(std::vector<WindowMessageRecord>& out);
    // Whether WaitForMessages really waits on the window system's connection (X11, Wayland).
    // The other drivers (dummy, offscreen) have nothing to wait on: SDL would look for events
    // every millisecond, so their callers sleep instead.
    bool CanWaitForMessages() const;
    // Blocks until an event is waiting (left in the queue for PollMessages) or ms milliseconds
    // have passed, whichever comes first.
    void WaitForMessages(uint32_t ms);

    // The pointer's position relative to the window's client area, read from the desktop;
    // false when it cannot be read.
    bool GetMousePosition(int* x, int* y) const;
    // The pointer lies over this window (it has the mouse focus).
    bool HasMouseFocus() const;
    // Keeps mouse events coming while a button is held outside the window.
    void CaptureMouse(bool on);

    // The usable area of the first display (the desktop without panels), as the desktop says it.
    static bool GetWorkArea(int* x, int* y, int* width, int* height);
    // The whole of the first display.
    static bool GetScreenArea(int* x, int* y, int* width, int* height);

private:
    SdlWindow() = default;
    // Asks the window system for the keyboard focus (no wait for the answer).
    void TakeFocus();

    WindowHandle mWindow = nullptr;
    // A press made the window active, and no activation news came since.
    bool mActivatedByPress = false;
    // A full-screen window the window manager may not frame or move.
    bool mKeptFromWindowManager = false;
    uint32_t mId = 0;
    SdlEventTranslator mTranslator;
};

// The pointer shapes the engine shows.
enum class SystemCursor
{
    Arrow,
    IBeam,
    No,
    SizeAll,
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
    Wait,
    PointingHand,
    OpenHand,
    None,
};

// Shows a pointer shape (None hides the pointer). The shapes are made once, on first use,
// and freed by ReleaseSystemCursors.
void ShowSystemCursor(SystemCursor cursor);
// The shape last asked for (Arrow before the first).
SystemCursor ShownSystemCursor();
void ReleaseSystemCursors();

// The two built-in hand pointers as 32 x 32 monochrome AND and XOR bit planes, 128 bytes each
// (AND 0: XOR 0 black, XOR 1 white; AND 1: XOR 0 transparent, XOR 1 inverted), with their
// hot spots.
struct MonochromeCursor
{
    uint8_t andPlane[128];
    uint8_t xorPlane[128];
    int hotX;
    int hotY;
};
const MonochromeCursor& PointingHandCursor();
const MonochromeCursor& OpenHandCursor();

} // namespace Kesto::Platform
