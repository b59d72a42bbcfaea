/*
 * Asks the X server which of Return, keypad Enter and Escape are down at this moment, and answers
 * false with nothing held for a window outside X11 or a build without X11.
 */
#include "platform/crash/CrashKeyboard.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/keysym.h>
#endif

namespace Kesto::Platform {

bool DialogKeysHeldNow(SDL_Window* window, HeldDialogKeys* held)
{
    *held = HeldDialogKeys{};
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    Display* display = info.info.x11.display;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    // The map holds one bit per key code, so code 36 is bit 4 of byte 4; code 0 means no key
    // carries the symbol.
    auto down = [&](KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(display, symbol);
        return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
    };
    held->returnKey = down(XK_Return) || down(XK_KP_Enter);
    held->escapeKey = down(XK_Escape);
    return true;
#else
    (void)window;
    return false;
#endif
}

} // namespace Kesto::Platform
