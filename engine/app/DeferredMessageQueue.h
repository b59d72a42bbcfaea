#pragma once
// The queue of window messages the window procedure defers to the main loop: input and most
// window events wait here until the dispatcher takes them, one per main-loop step, so game
// code never runs inside the window procedure.
#include "platform/window/WindowMessages.h"

#include <cstddef>
#include <deque>

namespace Kesto {

struct DeferredMessage
{
    Platform::WindowHandle window = nullptr;
    uint32_t message = 0;
    uint32_t wParam = 0;
    int32_t lParam = 0;

    bool operator==(const DeferredMessage&) const = default;
};

class DeferredMessageQueue
{
public:
    // Appends the entry unless a rule drops it: nothing after a WM_CLOSE, no WM_TIMER right
    // after another, no WM_SYSCOLORCHANGE or WM_DISPLAYCHANGE while one of them waits.
    // True when it was appended.
    bool Push(const DeferredMessage& entry);
    // Takes the front entry; false when the queue is empty.
    bool Pop(DeferredMessage* entry);
    bool Empty() const { return mEntries.empty(); }
    size_t Size() const { return mEntries.size(); }
    const DeferredMessage& operator[](size_t i) const { return mEntries[i]; }
    void Clear() { mEntries.clear(); }

private:
    std::deque<DeferredMessage> mEntries;
};

} // namespace Kesto
