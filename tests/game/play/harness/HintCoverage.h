#pragma once
// Watches, update after update, what the tutorial's hints hide: while a hint shows, its note and
// its arrow (as laid out, its pop-up effect aside) must cover no character (the heroine, a
// guest, a cook), no bubble, no patience or tidiness meter, and not the place the hint points
// at; and no two hints show at once. A character walking past a hint is no finding: one counts
// when it stays covered for a second. Each finding is kept once per hint and thing covered.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace PlayTest {

class PlayHarness;

class HintCoverage
{
public:
    explicit HintCoverage(PlayHarness& play) : mPlay(play) {}

    // Looks at the screen now (call once per update).
    void Check();
    // "tutorial22 covers boss", "tutorial19 with tutorial20", sorted.
    std::vector<std::string> Findings() const { return {mFindings.begin(), mFindings.end()}; }

private:
    PlayHarness& mPlay;
    std::set<std::string> mFindings;
    // Updates each pair (hint, thing) has been covered in a row.
    std::map<std::string, int> mCovered;
};

} // namespace PlayTest
