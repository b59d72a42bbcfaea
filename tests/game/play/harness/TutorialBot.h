#pragma once
// Plays the first career level's tutorial through the harness as a player would: waits for the
// rule the script stands at, clicks the floor item a rule has released, presses the button of a
// hint dialog and clicks a token of the mini-game's conveyor, all through the window procedure.

#include "tests/game/play/harness/PlayHarness.h"

#include <string>
#include <vector>

class KtBoard_Game3;
class KtMiniGame;
class TutorialDirector;

namespace PlayTest {

class TutorialBot
{
public:
    // The harness must have a board (after Start).
    explicit TutorialBot(PlayHarness& play);

    TutorialDirector& Director() const;
    KtMiniGame* MiniGame() const;
    int Rule() const;

    // Steps until the script stands at the rule; false when it does not within maxUpdates.
    bool WaitRule(int index, int maxUpdates = 3000);
    // Clicks the item (which the script must allow) and waits until the click has applied the
    // current rule: the script then stands at `next`.
    bool ClickReleased(const std::string& item, int next);
    // Clicks the item (which the script must allow) and steps until she has queued it.
    bool ClickQueued(const std::string& item);
    // Waits until the hint dialog shows and its pop is over, then presses its button.
    bool PressHint(const std::string& hint);
    // Clicks the conveyor's token at the 1-based position once all of it shows; false when there
    // is none, its button is disabled or the click does not take it away.
    bool ClickToken(int position);
    // The kinds on the conveyor, front first ("0221").
    std::string ConveyorKinds() const;
    // The enabled flags of the conveyor's tokens, front first ("0001").
    std::string EnabledTokens() const;
    // Clicks the item where no widget above the board covers it (a hint still closing over all
    // of it is waited for, half a second at most).
    bool ClickFloor(const std::string& item);

private:

    PlayHarness& mPlay;
    KtBoard_Game3& mBoard;
};

} // namespace PlayTest
