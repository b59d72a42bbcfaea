#pragma once
// Watches, update after update, that each tutorial hint's arrow stands over what takes the click
// it asks for. From the arrow's tip straight down, the first thing a person would click there is
// found: a token or an empty part of the belt, a bubble or patience meter drawn over the floor,
// or a floor object. A click at that point must be taken: on the belt by an enabled token, on
// the floor by an object of those the running lesson steers (it names them among the objects it
// holds back) that the lesson lets the player click now. A bubble over its guest's place is
// fine where a click on it reaches the place; one above the place is not. The arrow is taken
// where it is laid out (its pop-up effect aside). The belt is judged once what is under the
// arrow stands (a token on its way is not there yet); a finding counts once it has stood a fifth
// of a second, so the moment a step changes is none. Each finding is kept once.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace PlayTest {

class PlayHarness;

class HintArrows
{
public:
    explicit HintArrows(PlayHarness& play) : mPlay(play) {}

    // Looks at the screen now (call once per update).
    void Check();
    // "tutorial20a6's arrow stands over status_bubble_client03, where a click is not taken",
    // sorted.
    std::vector<std::string> Findings() const { return {mFindings.begin(), mFindings.end()}; }
    // The hints whose arrow was judged at least once (to show that the check looked).
    const std::set<std::string>& Judged() const { return mJudged; }

private:
    PlayHarness& mPlay;
    std::set<std::string> mFindings;
    std::set<std::string> mJudged;
    // Updates each finding has stood in a row.
    std::map<std::string, int> mStanding;
    // Where the belt's tokens (by button) stood at the last update, to see them move.
    std::map<const void*, int> mBelt;
};

} // namespace PlayTest
