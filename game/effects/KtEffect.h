#pragma once

// An effect: a small data-driven program of timelines (KtTimer) whose controls call named effect
// functions, plus named messages that start, stop, pause or resume the timelines or call a
// function directly. Its owner registers pointers to its own values as numbered slots, which the
// effect functions read and write.

#include "game/effects/EffectCall.h"
#include "game/effects/KtTimer.h"
#include "game/shell/XmlHelpers.h"

#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

class KtIEffect;

// Value-slot ids (their meaning depends on who registers them).
namespace EffectValueSlot {
inline constexpr int kFrameIndex = 1;
inline constexpr int kClipTrack = 2;
inline constexpr int kClipEventFlag = 3;
inline constexpr int kWidgetOffset = 3;
inline constexpr int kWidgetScalePoint = 5;
inline constexpr int kWidget = 6;
inline constexpr int kWidgetChildren = 7;
inline constexpr int kTargets = 256;
inline constexpr int kOwnerVisible = 257;
inline constexpr int kParticles1 = 258;
inline constexpr int kParticles2 = 259;
inline constexpr int kParticles3 = 260;
inline constexpr int kParticles4 = 261;
inline constexpr int kGraphics = 262;
inline constexpr int kSmokeBaseX = 263;
inline constexpr int kSmokeBaseY = 264;
inline constexpr int kOrientation = 265;
inline constexpr int kMirrored = 266;
} // namespace EffectValueSlot

// Two ints x, y: a widget's effect offset and scale point.
struct EffectPoint
{
    int x = 0;
    int y = 0;
};

// Aligned to a cache line: what an update reads fills the first one.
class alignas(64) KtEffect
{
public:
    // Message command codes.
    static constexpr int kStop = 1;
    static constexpr int kStart = 2;
    static constexpr int kResume = 3;
    static constexpr int kPause = 4;
    static constexpr int kCall = 5;

    explicit KtEffect(const std::string& name);
    ~KtEffect();
    KtEffect(const KtEffect&) = delete;
    KtEffect& operator=(const KtEffect&) = delete;

    // Reads the timers and messages of an "effect" element (unknown commands and timer names
    // are reported with one WARNING each).
    void Load(XmlNode node);

    // Runs every active entry of that name in document order, then Update(0) while enabled.
    // False when no entry has the name.
    bool SendMessage(const std::string& name);
    // Advances every running, unfinished timer in index order while enabled.
    void Update(float dt);

    KtTimer* GetTimer(int index) const;
    // False (nothing added) when the index is taken.
    bool AddTimer(int index);

    // Value slots: a slot keeps the type it was registered with, and reading it as another type
    // gives null. A slot may be registered with a null pointer.
    template <typename T> void SetParam(int id, T* value)
    {
        mSlots[id] = Slot{const_cast<void*>(static_cast<const void*>(value)), &typeid(T)};
    }
    template <typename T> T* GetParam(int id) const
    {
        const auto found = mSlots.find(id);
        if (found == mSlots.end() || *found->second.type != typeid(T))
            return nullptr;
        return static_cast<T*>(found->second.value);
    }
    bool HasParam(int id) const { return mSlots.count(id) != 0; }
    void RemoveParam(int id) { mSlots.erase(id); }

    bool HasMessage(const std::string& name) const { return mMessages.count(name) != 0; }
    void SetMessageActive(const std::string& name, bool active);
    bool IsMessageActive(const std::string& name) const;

    KtIEffect* GetOwner() const { return mOwner; }
    void SetOwner(KtIEffect* owner) { mOwner = owner; }
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    const std::string& GetName() const { return mName; }
    size_t GetTimerCount() const { return mTimers.size(); }

    // Told just before the effect is deleted (the particle registry deletes the systems this
    // effect owns). A listener that goes first removes itself.
    class DeleteListener
    {
    public:
        virtual void OnEffectDeleted(KtEffect* effect) = 0;

    protected:
        ~DeleteListener() = default;
    };
    void AddDeleteListener(DeleteListener* listener);
    void RemoveDeleteListener(DeleteListener* listener);

private:
    struct Slot
    {
        void* value;
        const std::type_info* type;
    };
    struct MessageEntry
    {
        KtTimer* timer;
        int command;
        bool active;
        EffectFunction function;
    };

    struct TimerSlot
    {
        int index;
        KtTimer* timer;
    };

    // Builds a timer in the effect's own room while it has some, on the heap after that.
    KtTimer* NewTimer();
    void DeleteTimer(KtTimer* timer);
    // Puts the timer at the index (deleting the one there) and into the walk of Update.
    void AddTimerOwned(int index, KtTimer* timer);
    // The walk of Update over the timers from the position in index order (Update takes the
    // usual case of one or two timers in the rooms and a dt of at least 0 inline).
    void UpdateFrom(size_t position, float dt);
    // Goes on with the walk after a call added a timer while the walk was at this one.
    void UpdateAfter(const KtTimer* timer, float dt);

    KtTimer* Room(size_t i) { return std::launder(reinterpret_cast<KtTimer*>(mTimerRoom[i])); }

    // What an update reads of the effect fills its first cache line.
    static constexpr size_t kInlineSlots = 2;
    // The timers in index order, for the general walk of Update.
    std::vector<TimerSlot> mTimerOrder;
    // mTimerOrder's size, which a call during the walk changes when it adds a timer.
    uint32_t mTimerCount = 0;
    bool mEnabled = true;
    // Which of the timer rooms below hold a timer.
    bool mRoomUsed[kInlineSlots] = {};
    // The effect has one or two timers and the rooms hold them in index order: Update steps them
    // where they are, so their memory is asked for together with the effect's, with no address
    // to read first.
    bool mTimersInRooms = false;

    // The first timers live in the effect itself, right after its first cache line: an update
    // then reads one block of memory instead of following pointers to blocks of their own.
    alignas(KtTimer) std::byte mTimerRoom[kInlineSlots][sizeof(KtTimer)];

    std::string mName;
    KtIEffect* mOwner = nullptr;
    // Every timer by index (in the rooms above or on the heap; deleted with the effect).
    std::map<int, KtTimer*> mTimers;
    std::map<int, Slot> mSlots;
    std::multimap<std::string, MessageEntry> mMessages;
    std::vector<DeleteListener*> mDeleteListeners;
};

// Builds timers in code: for each entry, AddTimer(index), SetState(state) and AddControl for
// each of its controls.
struct EffectTimerEntry
{
    int index = 0;
    TimerState state;
};
void AddEffectTimers(KtEffect& effect, int count, const EffectTimerEntry* entries,
                     const std::vector<TimerControl>* controlLists);

inline void KtEffect::Update(float dt)
{
    if (!mEnabled)
        return;
    // A step back in time is never quiet.
    if (!mTimersInRooms || !(dt >= 0.0f)) {
        UpdateFrom(0, dt);
        return;
    }
    const uint32_t count = mTimerCount;
    KtTimer* timer = Room(0);
    timer->UpdateStep(dt);
    if (count > 1 && mTimerCount == count) {
        // A call that replaced the second timer (a reload) leaves it outside the rooms.
        timer = mTimersInRooms ? Room(1) : mTimerOrder[1].timer;
        timer->UpdateStep(dt);
    }
    // A timer added by a call during the walk is visited when its index comes after the current
    // one's.
    if (mTimerCount != count)
        UpdateAfter(timer, dt);
}
