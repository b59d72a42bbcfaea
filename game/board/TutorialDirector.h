#pragma once

// The tutorial: a small rule engine that walks through a script while a level is played. Each
// rule waits for one event (or for time to pass), then blocks or unblocks event keys and floor
// items, shows and hides the HUD's hint dialogs, may enable one mini-game token and may run a
// callback. The game asks it whether an event key or an item is allowed; with no script running
// everything is. Key 7 stands for all input: while it is blocked every key reads as blocked.
//
// The board owns one director; the floor reaches it through the board's level rules, the game
// clock through its event gate, and the HUD's hint buttons through OnTutorialButtonClicked.

#include "game/board/TutorialScript.h"
#include "game/board/TutorialTargets.h"
#include "game/shell/GameClock.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

class TutorialDirector
{
public:
    // Seconds of a curtain fade.
    static constexpr float kFadeSeconds = 1.0f;

    TutorialDirector() = default;
    TutorialDirector(const TutorialDirector&) = delete;
    TutorialDirector& operator=(const TutorialDirector&) = delete;

    // Where hints, curtain, tokens and the rush timer go (null: the defaults, which do nothing).
    void SetTargets(TutorialTargets* targets) { mTargets = targets; }
    TutorialTargets& GetTargets() { return mTargets ? *mTargets : mNoTargets; }

    // An event happened: the current rule (or the first of its alternatives) that matches it
    // applies, and the script moves on.
    void FireEvent(int key);
    // True with no script running; false when key 7 or this key is blocked.
    bool IsEventAllowed(int key) const;
    // True with no script running; false when the item's name is blocked.
    bool IsItemAllowed(std::string_view name) const;

    // A career level starts: the director is cleared; level 1 shows the tutorial panel and
    // (unless the developer setting NoTutorial is on) runs the main script, any other level
    // hides the panel.
    void StartForLevel(int level);
    // The first chain of a kind (0..4) in a career run: that kind's lesson replaces whatever
    // runs, the main script included. The clean kind (2) has no lesson and leaves all alone.
    void StartBonus(int kind);
    // Clears the director and runs the script (its first event, key 0, fires at once).
    void Start(const TutorialScript& script);

    // Every frame with the frame's seconds: the curtain fades, and while a script runs and the
    // rule timer is idle, key 0 fires.
    void Update(float dt);

    // No script, rule 0, nothing blocked, and a curtain still fading is put away (play stops).
    void Reset();
    // No script; every mini-game token is enabled; the tutorial panel hides.
    void Stop();
    // Stop, and the curtain, every hint and the panel hide at once (the HUD's skip button).
    void Skip();

    // The running script's next forced token kind (the index advances), else -1.
    int NextForcedToken();
    // A script runs that hands out forced tokens (the first day's), whether or not any is left.
    bool HandsOutTokens() const { return mScript && !mScript->forcedTokens.empty(); }

    // The rule callbacks' state changes.
    void StartCurtainFadeIn();
    void StartCurtainFadeOut();
    void RestartForcedTokens() { mForcedTokenIndex = 0; }

    bool IsRunning() const { return mScript != nullptr; }
    // A script runs and its current rule (or one of its alternatives) waits for this event.
    bool WaitsFor(int key) const;
    const TutorialScript* GetScript() const { return mScript; }
    int GetRuleIndex() const { return mRuleIndex; }
    int GetForcedTokenIndex() const { return mForcedTokenIndex; }
    const GameTimeout& GetRuleTimer() const { return mRuleTimer; }
    bool IsFadingIn() const { return mFadeIn; }
    bool IsFadingOut() const { return mFadeOut; }
    float GetFadeTime() const { return mFadeTime; }
    const std::set<int>& GetBlockedKeys() const { return mBlockedKeys; }
    const std::set<std::string, std::less<>>& GetBlockedItems() const { return mBlockedItems; }

private:
    // Script null, indices 0, both sets emptied.
    void Clear();
    bool Matches(const TutorialRule& rule, int key) const;
    void Apply(const TutorialRule& rule);
    void ShowHints(std::string_view names, bool on);

    TutorialTargets mNoTargets;
    TutorialTargets* mTargets = nullptr;
    bool mFadeIn = false;
    bool mFadeOut = false;
    float mFadeTime = 0.0f;
    const TutorialScript* mScript = nullptr;
    int mRuleIndex = 0;
    int mForcedTokenIndex = 0;
    // Runs while a following timer rule must wait; not pausable, so it keeps counting while the
    // tutorial holds all input.
    GameTimeout mRuleTimer{false};
    std::set<int> mBlockedKeys;
    std::set<std::string, std::less<>> mBlockedItems;
};

// The rule callbacks of the main script.
struct TutorialCallbacks
{
    // The rush counter's timer becomes 0.
    static void ClearRushTimer(TutorialDirector& director);
    // The curtain fades in over a second: visible at once (no show effect), alpha from 0.
    static void ShowOverlayAndResetButton(TutorialDirector& director);
    // The curtain fades out over a second.
    static void HideOverlay(TutorialDirector& director);
    // The first level's scene back for a retry: the heroine idle at "client_place02" with
    // nothing queued, the conveyor empty and the forced tokens from the first again, the three
    // cooks idle and tidy with empty hands, the customers with empty hands and their first order.
    static void ResetScene(TutorialDirector& director);
};

// The pieces between the separators; empty pieces are dropped.
std::vector<std::string> SplitString(std::string_view text, char separator);
