#pragma once
// What the application base asks of its main window: the system's message queue, the
// deferred-message queue the window procedure fills, and showing or hiding the window.
#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

namespace Kesto {

class AppWindow
{
public:
    virtual ~AppWindow() = default;

    // Takes every waiting system message and dispatches it; stops when the queue is empty or
    // shutdown becomes set (a message taken then is dropped).
    virtual void PumpMessages(const std::atomic<bool>& shutdown) = 0;
    // Dispatches the front deferred message (all of them when oneOnly is false); returns
    // whether messages remain.
    virtual bool ProcessDeferredMessage(bool oneOnly) = 0;
    // The main loop has nothing to do for ms milliseconds: waits that long on the clock, or
    // less when a system message comes in meanwhile (the next pump takes it).
    virtual void WaitForMessages(Platform::Clock& clock, uint32_t ms) { clock.SleepMs(ms); }

    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The window is shown minimized (the display is not recovered then).
    virtual bool IsShownMinimized() const = 0;
};

} // namespace Kesto
