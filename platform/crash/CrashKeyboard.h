#pragma once
// The keyboard as the window system knows it. SDL keeps its own idea of which keys are down and
// forgets them when the focus moves to another window, so a key held since before a window was
// shown is asked of the window system itself. (Xlib's macros stay in CrashKeyboard.cpp.)

struct SDL_Window;

namespace Kesto::Platform {

struct HeldDialogKeys
{
    // Return or the keypad's Enter.
    bool returnKey = false;
    bool escapeKey = false;
};

// The dialog keys held down now on the display of the window; false (and nothing held) when the
// window system cannot tell.
bool DialogKeysHeldNow(SDL_Window* window, HeldDialogKeys* held);

} // namespace Kesto::Platform
