#pragma once
// A newcomer at the cafe, played through the harness: the yardstick of the sample data's
// difficulty. It reacts about a second after what it reacts to, serves the customers one at a
// time in the order they came (FloorPolicy's slow style: nothing is cooked ahead for the ones
// behind), never plans ahead, and reads each tutorial hint for 3 to 8 seconds before pressing its
// button. In the first day's tutorial it follows the hints: it reads each new hint, then clicks
// the object the hint has released (a second later), presses the hint's button, or clicks the
// token the chain lesson releases; in the rush, whose hints only point at the next object, it
// reacts to each arrow within its second. Reading times come from its own seeded generator, so a seed
// plays the same way every time.

#include "tests/game/play/harness/FloorPolicy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>

class KtBoss;
class KtCandyWidget;

namespace PlayTest {

class PlayHarness;
class TutorialBot;

// How a level ended for a player.
struct LevelOutcome
{
    bool finished = false;   // the level stopped playing within the updates given
    bool won = false;        // it ended at or above the normal goal (and no VIP left unhappy)
    bool expert = false;     // at or above the expert goal
    bool goalReached = false;// "Goal reached!" was announced at some point
    bool goalRevoked = false;// announced, and still the day ended below the goal
    bool vipLost = false;    // a VIP left unhappy (which ends the day, lost)
    int money = 0;
    int normalGoal = 0;
    int expertGoal = 0;
    int updates = 0;         // updates played
    int tutorialUpdates = 0; // of those, while the tutorial ran
    // Arrivals after the tutorial ended that were due before it ended: customers the tutorial's
    // time held back, who come at once after it.
    int heldBackArrivals = 0;
};

// Steps until the level stops playing or maxUpdates have run, calling `act` before each step,
// and reports how the level went.
LevelOutcome PlayLevelOut(PlayHarness& play, int maxUpdates, const std::function<bool()>& act);

class NoviceBot
{
public:
    // The level must be loaded and playing (the bot binds the heroine it finds now).
    NoviceBot(PlayHarness& play, uint32_t seed);
    ~NoviceBot();

    // One update: in the tutorial, its next lesson step; otherwise the floor. False when the
    // step failed.
    bool Act();
    // Plays the level to its end (at most maxUpdates updates).
    LevelOutcome Play(int maxUpdates);
    // Presses the HUD's "Skip tutorial" button (after reading its panel); false when it is not
    // shown.
    bool SkipTutorial();

    int HintsPressed() const { return mHintsPressed; }

private:
    bool TutorialAct();
    // Reading time of the next hint, and reaction time, in updates.
    int ReadingUpdates();
    int ReactionUpdates();

    PlayHarness& mPlay;
    KtBoss* mBoss = nullptr;
    std::unique_ptr<FloorPolicy> mPolicy;
    std::unique_ptr<TutorialBot> mTutorial;
    std::mt19937 mRandom;
    // The hints shown and already read, and the reading time left; the object released last and how long it has
    // stood; the rule at which the last click was made (no second click in the same rule).
    std::set<const KtCandyWidget*> mSeen;
    int mReadLeft = 0;
    const KtCandyWidget* mPressed = nullptr;
    int mPressedRule = -1;
    std::string mReleased;
    int mReleasedAge = 0;
    int mReleasedWait = 0;
    int mClickedRule = -1;
    std::string mClickedItem;
    int mHintsPressed = 0;
};

} // namespace PlayTest
