#pragma once

// The bonus rush: the heroine's useful actions in quick succession earn mini-game tokens. Each
// useful action counts one and restarts the timer; from start_count actions on, every further
// one adds a token (the count is never lowered, so the whole streak keeps paying). When
// rush_timeout seconds pass without a useful action, or a wasted action comes, the count starts
// again from 0 and the tutorial hears event 9.
//
// The counter knows neither the board nor the tutorial: the board hands it the two calls it
// makes.

#include "game/shell/XmlHelpers.h"

#include <functional>

class RushCounter
{
public:
    // The tutorial event fired by every reset.
    static constexpr int kResetTutorialKey = 9;
    // Used when cfg.xml does not give them.
    static constexpr float kDefaultRushTimeout = 6.0f;
    static constexpr int kDefaultStartCount = 3;

    struct Hooks
    {
        std::function<void()> addRushToken;             // one token for the conveyor
        std::function<void(int key)> fireTutorialEvent; // the tutorial's event gate
    };

    RushCounter() = default;
    explicit RushCounter(Hooks hooks) : mHooks(std::move(hooks)) {}

    void SetHooks(Hooks hooks) { mHooks = std::move(hooks); }

    // Reads "rush_timeout" and "start_count" of the configuration's "bonus_config". A missing
    // element or attribute takes the default above, and a rush_timeout of 0 or less is kept (the
    // counter then resets on every update); either way with one "WARNING: " line per load.
    void Load(XmlNode configRoot);

    // Count and timer 0; fires tutorial event 9.
    void Reset();
    // A useful action: count + 1, timer 0; a token once the count reaches start_count.
    void OnMaterialTaken();
    // Advances the timer by the frame's seconds; resets once rush_timeout is reached.
    void Update(float frameSeconds);
    // The tutorial restarts the wait without touching the count.
    void ClearTimer() { mTimer = 0.0f; }

    int GetCount() const { return mCount; }
    float GetTimer() const { return mTimer; }
    float GetRushTimeout() const { return mRushTimeout; }
    int GetStartCount() const { return mStartCount; }

private:
    Hooks mHooks;
    int mCount = 0;
    float mTimer = 0.0f;
    float mRushTimeout = kDefaultRushTimeout;
    int mStartCount = kDefaultStartCount;
};
