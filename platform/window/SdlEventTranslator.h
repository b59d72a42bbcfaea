#pragma once
// Turns SDL events into the window messages the engine's window procedure handles: key
// presses and releases with virtual-key codes (the system-key forms while Alt is held), the
// characters (with the control characters 8, 9, 13, 27 and Ctrl+letter 1-26 that SDL's text
// input never sends made from the key presses), mouse moves, buttons with double clicks, the
// wheel in notches of 120, activation, minimize/maximize/restore, moves and close.
#include "platform/window/WindowMessages.h"

#include <string>
#include <vector>

namespace Kesto::Platform {

class SdlEventTranslator
{
public:
    // Only events of this window are translated (0: any window). Events of no window
    // (quit, display changes) always are.
    explicit SdlEventTranslator(uint32_t windowId = 0) : mWindowId(windowId) {}

    // event is an SDL_Event. The messages it makes are appended to out, in the order the
    // window procedure is to see them.
    void Translate(const void* event, std::vector<WindowMessageRecord>& out) const;

    // The virtual-key code of an SDL key (sym) at a scan code; 0 for keys without one.
    static uint32_t VirtualKeyOf(int32_t sym, int32_t scancode);

private:
    uint32_t mWindowId;
};

// Input described without SDL types, for tests and tools: it is made into a real SDL event
// and translated by the same code as the events SDL delivers.
struct InjectedInput
{
    enum class Kind
    {
        KeyDown,
        KeyUp,
        Text,
        MouseMove,
        ButtonDown,
        ButtonUp,
        Wheel,
        FocusGained,
        FocusLost,
        Minimized,
        Maximized,
        Restored,
        Moved,
        Exposed,
        Close,
        Quit,
        DisplayChanged,
    };
    static constexpr uint32_t kShift = 1;
    static constexpr uint32_t kCtrl = 2;
    static constexpr uint32_t kAlt = 4;

    Kind kind = Kind::KeyDown;
    // Keys: the SDL key name ("Return", "A", "F4", "Left Alt"...).
    std::string key;
    uint32_t modifiers = 0;
    bool repeat = false;
    // Text: UTF-8.
    std::string text;
    // Mouse: window coordinates; buttons 1 left, 2 middle, 3 right; the click count; the
    // buttons held (1 left, 2 middle, 4 right, SDL's mask).
    int x = 0;
    int y = 0;
    int button = 1;
    int clicks = 1;
    uint32_t buttonsHeld = 0;
    // Wheel: notches, positive away from the user.
    float wheel = 0;
    bool flipped = false;
};

void TranslateInjected(const SdlEventTranslator& translator, const InjectedInput& input,
                       std::vector<WindowMessageRecord>& out);

// Puts the input, as a real SDL event of the window (null: of no window), into SDL's own event
// queue, where the window's message pump takes it like any other event. The modifiers are
// carried by key events only. False when SDL refused the event.
bool PostInjected(const InjectedInput& input, WindowHandle window);

} // namespace Kesto::Platform
