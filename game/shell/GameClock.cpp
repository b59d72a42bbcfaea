/*
 * Game time is one global float, and a timeout is just a deadline compared with it, so nothing has
 * to tick while time stands still. Timeouts link themselves into a list on construction, which
 * lets Reset and Advance reach all of them. The tutorial's gate decides whether Advance also
 * shifts the pausable ones.
 */
#include "game/shell/GameClock.h"

#include <mutex>

float gameTime = 0.0f;
float frameTime = 0.0f;

namespace {

// The registry is an intrusive list with static storage, so a timeout can leave it at any time,
// even while static objects are being destroyed at exit. The lock only guards the links: a
// level-loading thread may construct timeouts while the main thread destroys others.
std::mutex sRegistryLock;
GameTimeout* sFirst = nullptr;
int sCount = 0;

std::mutex sGateLock;
GameClock::EventGate& Gate()
{
    // Being a local static, the gate is constructed on first use, whatever the order of static
    // initialisation.
    static GameClock::EventGate gate;
    return gate;
}

} // namespace

void GameClock::Reset()
{
    gameTime = 0.0f;
    std::lock_guard lock(sRegistryLock);
    for (GameTimeout* timeout = sFirst; timeout != nullptr; timeout = timeout->mNext) {
        timeout->mDeadline = 0.0f;
    }
}

void GameClock::Advance()
{
    if (!IsEventAllowed(kTutorialKeyAllInput)) {
        std::lock_guard lock(sRegistryLock);
        for (GameTimeout* timeout = sFirst; timeout != nullptr; timeout = timeout->mNext) {
            if (timeout->mPausable) {
                // Deadline and game time move by the same amount, so the remaining time holds: 5 -
                // 3 becomes 5.01 - 3.01.
                timeout->mDeadline += frameTime;
            }
        }
    }
    gameTime += frameTime;
}

void GameClock::SetEventGate(EventGate gate)
{
    std::lock_guard lock(sGateLock);
    Gate() = std::move(gate);
}

bool GameClock::IsEventAllowed(int eventKey)
{
    // The gate is copied under the lock and called outside it, so a gate that itself calls
    // SetEventGate does not deadlock.
    EventGate gate;
    {
        std::lock_guard lock(sGateLock);
        gate = Gate();
    }
    return !gate || gate(eventKey);
}

GameTimeout::GameTimeout(bool pausable) : mPausable(pausable)
{
    Register();
}

// Only the settings are copied; the new object needs list links of its own.
GameTimeout::GameTimeout(const GameTimeout& other) : mPausable(other.mPausable), mDeadline(other.mDeadline)
{
    Register();
}

GameTimeout& GameTimeout::operator=(const GameTimeout& other)
{
    // The links stay untouched, as this object is already registered at its own place.
    mPausable = other.mPausable;
    mDeadline = other.mDeadline;
    return *this;
}

GameTimeout::~GameTimeout()
{
    Unregister();
}

void GameTimeout::Register()
{
    std::lock_guard lock(sRegistryLock);
    mPrevious = nullptr;
    mNext = sFirst;
    if (sFirst != nullptr) {
        sFirst->mPrevious = this;
    }
    sFirst = this;
    ++sCount;
}

void GameTimeout::Unregister()
{
    std::lock_guard lock(sRegistryLock);
    // Without a predecessor this is the head of the list, so the head moves on instead.
    if (mPrevious != nullptr) {
        mPrevious->mNext = mNext;
    } else {
        sFirst = mNext;
    }
    if (mNext != nullptr) {
        mNext->mPrevious = mPrevious;
    }
    mPrevious = mNext = nullptr;
    --sCount;
}

void GameTimeout::Start(float seconds)
{
    mDeadline = gameTime + seconds;
}

void GameTimeout::Extend(float seconds)
{
    // This counts from the old deadline, not from now: a deadline of 0 extended by 10 at game time
    // 50 is still expired.
    mDeadline += seconds;
}

float GameTimeout::GetRemaining() const
{
    return mDeadline - gameTime;
}

bool GameTimeout::IsRunning() const
{
    return gameTime < mDeadline;
}

int GameTimeout::RegisteredCount()
{
    std::lock_guard lock(sRegistryLock);
    return sCount;
}
