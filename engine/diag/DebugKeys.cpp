/*
 * Turns key-downs into commands for the caller to carry out; only the overlay switch keeps state,
 * and it changes nothing but its own two fields.
 */
#include "engine/diag/DebugKeys.h"

namespace Kesto {

DebugKeyCommand ClassifyDebugKey(int virtualKey, bool shiftHeld)
{
    // F2 and F3 stay unhandled, so the widgets receive them as well.
    switch (virtualKey) {
    case kDebugVkF2:
        return {DebugKeyAction::ToggleProfiling, false};
    case kDebugVkF3:
        return {shiftHeld ? DebugKeyAction::NextOverlayMode : DebugKeyAction::ToggleOverlay, false};
    case kDebugVkF8:
        return {shiftHeld ? DebugKeyAction::Switch3D : DebugKeyAction::ShowVideoStats, true};
    case kDebugVkF10:
        return {DebugKeyAction::Consume, true};
    case kDebugVkF11:
        return {shiftHeld ? DebugKeyAction::DumpImageList : DebugKeyAction::TakeScreenshot, true};
    default:
        return {};
    }
}

bool IsDebugKeysToggle(int virtualKey, bool ctrlHeld, bool altHeld, bool developerMode)
{
    return virtualKey == kDebugVkD && ctrlHeld && altHeld && developerMode;
}

void OverlaySwitch::ApplyKey(bool shiftHeld)
{
    if (shiftHeld) {
        // Mode 1 becomes 2 and wraps to 0. The step also happens while the overlay is off.
        if (++mode == 2)
            mode = 0;
        on = true;
    } else {
        on = !on;
    }
}

} // namespace Kesto
