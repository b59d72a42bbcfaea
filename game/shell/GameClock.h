#pragma once

// Game time: advances only in the board's update while the board can play, by the fixed step of
// the main loop. Every timeout of level play is measured on it, so pausing the board, opening a
// menu or losing the focus stops them all at once. Pausable timeouts also stand still while the
// tutorial holds all input. Main thread only, apart from timeouts being created and destroyed by
// the level-loading thread while the board is hidden.

#include <functional>

// Seconds since the level began.
extern float gameTime;
// Seconds of the current board update: the update step (0.01) while the board can play, 0 in an
// update in which it cannot. Readers use it as the frame's time step.
extern float frameTime;

// The tutorial's event key that stands for all input.
inline constexpr int kTutorialKeyAllInput = 7;

class GameClock
{
public:
    // Game time 0 and every timeout idle (deadline 0). Called when a level starts.
    static void Reset();
    // One board update: while the tutorial holds all input every pausable timeout's deadline
    // moves on by frameTime; then game time advances by frameTime.
    static void Advance();

    // Answers whether the tutorial allows an event key. Until the tutorial registers itself every
    // event is allowed; an empty function restores that.
    using EventGate = std::function<bool(int eventKey)>;
    static void SetEventGate(EventGate gate);
    static bool IsEventAllowed(int eventKey);
};

// A deadline on game time, a member of its owner (customer, worker, period item, HUD, board,
// tutorial) for the owner's whole life. It joins the clock's registry when constructed and
// leaves it when destroyed.
class GameTimeout
{
public:
    explicit GameTimeout(bool pausable = false);
    GameTimeout(const GameTimeout& other);
    GameTimeout& operator=(const GameTimeout& other);
    ~GameTimeout();

    // Deadline = game time + seconds.
    void Start(float seconds);
    // Deadline += seconds (more patience, longer work).
    void Extend(float seconds);
    // Deadline - game time; negative once passed.
    float GetRemaining() const;
    // Game time < deadline: false for a timeout never started once game time is above 0.
    bool IsRunning() const;

    bool IsPausable() const { return mPausable; }
    float GetDeadline() const { return mDeadline; }

    // Live timeouts, for tests.
    static int RegisteredCount();

private:
    friend class GameClock;

    void Register();
    void Unregister();

    bool mPausable;
    float mDeadline = 0.0f;
    GameTimeout* mPrevious = nullptr;
    GameTimeout* mNext = nullptr;
};
