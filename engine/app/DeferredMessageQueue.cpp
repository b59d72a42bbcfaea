/*
 * Keeps deferred window messages first in, first out, and turns away redundant ones on entry, so
 * the dispatcher needs no filtering.
 */
#include "engine/app/DeferredMessageQueue.h"

#include <algorithm>

namespace Kesto {

using namespace Platform;

bool DeferredMessageQueue::Push(const DeferredMessage& entry)
{
    if (!mEntries.empty()) {
        // Looking at the back is enough to find a waiting WM_CLOSE, since nothing gets behind it.
        // Timers are merged only when adjacent: one before and one after a key press both stay.
        const uint32_t last = mEntries.back().message;
        if (last == WM_CLOSE)
            return false;
        if (entry.message == WM_TIMER && last == WM_TIMER)
            return false;
        if (entry.message == WM_SYSCOLORCHANGE || entry.message == WM_DISPLAYCHANGE) {
            const bool waiting = std::any_of(mEntries.begin(), mEntries.end(), [](const DeferredMessage& e) {
                return e.message == WM_SYSCOLORCHANGE || e.message == WM_DISPLAYCHANGE;
            });
            if (waiting)
                return false;
        }
    }
    mEntries.push_back(entry);
    return true;
}

bool DeferredMessageQueue::Pop(DeferredMessage* entry)
{
    if (mEntries.empty())
        return false;
    *entry = mEntries.front();
    mEntries.pop_front();
    return true;
}

} // namespace Kesto
