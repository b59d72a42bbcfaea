#pragma once
// The engine's debug keys: which key-downs switch them on and off, what each key does while
// they are on, and whether the key still goes on to the widgets afterwards. The application
// carries the actions out.
#include <cstdint>

namespace Kesto {

// Windows virtual-key codes of the debug keys and their modifiers.
inline constexpr int kDebugVkShift = 0x10;
inline constexpr int kDebugVkControl = 0x11;
inline constexpr int kDebugVkAlt = 0x12;
inline constexpr int kDebugVkD = 0x44;
inline constexpr int kDebugVkF2 = 0x71;
inline constexpr int kDebugVkF3 = 0x72;
inline constexpr int kDebugVkF8 = 0x77;
inline constexpr int kDebugVkF10 = 0x79;
inline constexpr int kDebugVkF11 = 0x7A;

enum class DebugKeyAction
{
    None,
    // F2: start profiling, or stop it and show the report.
    ToggleProfiling,
    // F3: overlay on or off.
    ToggleOverlay,
    // Shift+F3: next overlay mode, overlay on.
    NextOverlayMode,
    // F8: the video statistics box.
    ShowVideoStats,
    // Shift+F8: 3D acceleration on or off.
    Switch3D,
    // F10: swallowed.
    Consume,
    // F11: a screenshot.
    TakeScreenshot,
    // Shift+F11: the image-list dump.
    DumpImageList,
};

struct DebugKeyCommand
{
    DebugKeyAction action = DebugKeyAction::None;
    // True when the key ends here; false when it goes on to the widgets after the action.
    bool handled = false;
};

// What a key-down does while debug keys are on.
DebugKeyCommand ClassifyDebugKey(int virtualKey, bool shiftHeld);

// True when the key-down is Ctrl+Alt+D in developer mode: it toggles the debug keys.
bool IsDebugKeysToggle(int virtualKey, bool ctrlHeld, bool altHeld, bool developerMode);

// The frame-rate / mouse-position overlay switch. Mode 0 shows the frame rate, 1 the mouse
// position; the mode survives the overlay being switched off.
struct OverlaySwitch
{
    bool on = false;
    int mode = 0;

    // F3 toggles; Shift+F3 steps the mode (0, 1, 0...) and switches the overlay on.
    void ApplyKey(bool shiftHeld);
};

} // namespace Kesto
