/*
 * Builds an effect's timers and messages, runs messages by name and walks the timers to advance
 * them. Load creates the timers first, then binds each message to a timer or a function, and
 * SendMessage acts on those bindings. AddTimerOwned is where timers enter the effect: it keeps the
 * sorted walk, the index map, the count and the in-rooms flag in step. Timer calls can add timers
 * during a walk, so the walks find their place again by pointer.
 */
#include "game/effects/KtEffect.h"

#include "game/effects/EffectFunctions.h"
#include "game/shell/GameLog.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

int CommandCode(const char* text)
{
    // The order matches the command codes, which are position plus one: "pause" at 3 gives kPause,
    // 4. Zero is left for unknown text.
    static const char* const kCommands[] = {"stop", "start", "resume", "pause", "call"};
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(text, kCommands[i]) == 0)
            return i + 1;
    return 0;
}

} // namespace

KtEffect::KtEffect(const std::string& name) : mName(name)
{}

KtEffect::~KtEffect()
{
    // Moved to a local first, so a listener that removes itself from its callback does not change
    // the vector being walked. The timers still exist while the listeners run.
    const std::vector<DeleteListener*> listeners = std::move(mDeleteListeners);
    for (DeleteListener* listener : listeners)
        listener->OnEffectDeleted(this);
    for (const auto& [index, timer] : mTimers)
        DeleteTimer(timer);
}

KtTimer* KtEffect::NewTimer()
{
    // Takes the first free room, so a room emptied by a replaced timer is used again.
    for (size_t i = 0; i < kInlineSlots; ++i) {
        if (!mRoomUsed[i]) {
            KtTimer* timer = new (mTimerRoom[i]) KtTimer(this);
            mRoomUsed[i] = true;
            return timer;
        }
    }
    return new KtTimer(this);
}

void KtEffect::DeleteTimer(KtTimer* timer)
{
    // The address tells how the timer was built: one in a room is destroyed in place, since its
    // memory belongs to the effect and must not be passed to delete.
    for (size_t i = 0; i < kInlineSlots; ++i) {
        if (timer == Room(i)) {
            timer->~KtTimer();
            mRoomUsed[i] = false;
            return;
        }
    }
    delete timer;
}

void KtEffect::AddDeleteListener(DeleteListener* listener)
{
    for (DeleteListener* existing : mDeleteListeners)
        if (existing == listener)
            return;
    mDeleteListeners.push_back(listener);
}

void KtEffect::RemoveDeleteListener(DeleteListener* listener)
{
    std::erase(mDeleteListeners, listener);
}

void KtEffect::Load(XmlNode node)
{
    std::map<std::string, KtTimer*> byName;
    int index = 0;
    for (XmlNode element : node.child("timers").children("timer")) {
        KtTimer* timer = NewTimer();
        // Indexes follow document order from 0, and a timer already at that index is replaced.
        AddTimerOwned(index++, timer);
        char name[128] = {};
        XmlGetAttr(element, "name", name, sizeof(name));
        timer->Load(element);
        // When timers share a name, messages get the last one.
        byName[name] = timer;
    }
    for (XmlNode element : node.child("messages").children("message")) {
        std::string timerId;
        XmlGetAttrStringA(element, "timer_id", timerId);
        std::string commandText;
        XmlGetAttrStringA(element, "command", commandText);
        std::string name;
        XmlGetAttrStringA(element, "name", name);
        // An entry with an unknown command or timer is still stored, so its name counts as known
        // and sending it does nothing for that entry.
        MessageEntry entry{nullptr, CommandCode(commandText.c_str()), true, nullptr};
        if (entry.command == 0) {
            Log("WARNING: Unknown command '%s' of message '%s' in effect '%s'", commandText.c_str(),
                name.c_str(), mName.c_str());
        } else if (entry.command == kCall) {
            // For "call", the timer_id attribute holds the function's name.
            entry.function = FindEffectFunction(timerId);
            if (!entry.function)
                Log("WARNING: Unknown effect function '%s' in effect '%s'", timerId.c_str(), mName.c_str());
        } else {
            const auto found = byName.find(timerId);
            if (found != byName.end())
                entry.timer = found->second;
            else
                Log("WARNING: Message '%s' names no timer '%s' in effect '%s'", name.c_str(), timerId.c_str(),
                    mName.c_str());
        }
        // Entries with equal names keep their insertion order, which gives SendMessage document
        // order.
        mMessages.emplace(name, entry);
    }
}

bool KtEffect::SendMessage(const std::string& name)
{
    const auto range = mMessages.equal_range(name);
    if (range.first == range.second)
        return false;
    for (auto it = range.first; it != range.second; ++it) {
        const MessageEntry& entry = it->second;
        if (!entry.active)
            continue;
        KtTimer* timer = entry.timer;
        switch (entry.command) {
        case kStop:
            if (timer) {
                timer->SetRunning(false);
                timer->Rewind();
            }
            break;
        case kStart:
            if (timer) {
                // Rewind also clears the finished state, so a timer that ran out can start again;
                // resume does not, and leaves such a timer finished.
                timer->Rewind();
                timer->SetRunning(true);
            }
            break;
        case kResume:
            if (timer)
                timer->SetRunning(true);
            break;
        case kPause:
            if (timer)
                timer->SetRunning(false);
            break;
        case kCall:
            if (entry.function)
                entry.function(EffectCall::ForEffect(*this));
            break;
        default:
            break;
        }
    }
    // A zero step fires what is due at the current time: after a start, a forward timer calls its
    // point control at 0 before SendMessage returns. It steps the other running timers too.
    if (mEnabled)
        Update(0.0f);
    return true;
}

void KtEffect::UpdateFrom(size_t position, float dt)
{
    // A negative or NaN dt fails this test and goes to the full advance only.
    const bool quietable = dt >= 0.0f;
    const double quietDt = quietable ? double(dt) : 0.0;
    // Walks by position and reads the size again each time, because a call that adds a timer may
    // reallocate the vector.
    for (size_t i = position; i < mTimerOrder.size(); ++i) {
        KtTimer* timer = mTimerOrder[i].timer;
        const bool quiet = quietable && timer->QuietStep(quietDt);
        if (!quiet && timer->IsRunning() && !timer->IsFinished())
            timer->AdvanceFull(dt);
        // A timer added by a call during the walk is visited when its index comes after the
        // current one's.
        while (mTimerOrder[i].timer != timer)
            ++i;
    }
}

void KtEffect::UpdateAfter(const KtTimer* timer, float dt)
{
    // The timer must be in mTimerOrder, as the search stops only there.
    size_t position = 0;
    while (mTimerOrder[position].timer != timer)
        ++position;
    UpdateFrom(position + 1, dt);
}

void KtEffect::AddTimerOwned(int index, KtTimer* timer)
{
    auto at = mTimerOrder.begin();
    while (at != mTimerOrder.end() && at->index < index)
        ++at;
    if (at != mTimerOrder.end() && at->index == index)
        at->timer = timer;
    else
        mTimerOrder.insert(at, TimerSlot{index, timer});
    mTimerCount = uint32_t(mTimerOrder.size());
    // A new index yields a null slot here. An old timer is deleted only after the walk order
    // points to its replacement.
    KtTimer*& slot = mTimers[index];
    if (slot)
        DeleteTimer(slot);
    slot = timer;
    // Being in the rooms is not enough, the order must match: adding index 5 and then 2 puts 5 in
    // room 0, so the flag stays false and Update uses UpdateFrom.
    mTimersInRooms = mTimerCount >= 1 && mTimerCount <= kInlineSlots && mTimerOrder[0].timer == Room(0) &&
                     (mTimerCount == 1 || mTimerOrder[1].timer == Room(1));
}

KtTimer* KtEffect::GetTimer(int index) const
{
    const auto found = mTimers.find(index);
    return found == mTimers.end() ? nullptr : found->second;
}

bool KtEffect::AddTimer(int index)
{
    if (mTimers.count(index))
        return false;
    AddTimerOwned(index, NewTimer());
    return true;
}

void KtEffect::SetMessageActive(const std::string& name, bool active)
{
    const auto range = mMessages.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        it->second.active = active;
}

bool KtEffect::IsMessageActive(const std::string& name) const
{
    const auto range = mMessages.equal_range(name);
    if (range.first == range.second)
        return false;
    // One inactive entry makes the answer false, though SendMessage still runs the active ones.
    for (auto it = range.first; it != range.second; ++it)
        if (!it->second.active)
            return false;
    return true;
}

void AddEffectTimers(KtEffect& effect, int count, const EffectTimerEntry* entries,
                     const std::vector<TimerControl>* controlLists)
{
    // controlLists runs parallel to entries and needs count elements. A taken index skips its
    // entry whole, leaving the existing timer's state and controls alone.
    for (int i = 0; i < count; ++i) {
        if (!effect.AddTimer(entries[i].index))
            continue;
        KtTimer* timer = effect.GetTimer(entries[i].index);
        timer->SetState(entries[i].state);
        for (const TimerControl& control : controlLists[i])
            timer->AddControl(control);
    }
}
