#pragma once
// A person at the cafe, played through the harness: the test of record for the days' difficulty
// and for the tutorial. It acts only on what the screen shows (ScreenView.h): the hints (their
// text, their button, the object their arrow points at), the bubbles, the patience meters, the
// tokens where their buttons are drawn. It clicks 1 to 2 seconds after the thing it reacts to
// came up (drawn per seed), reads each new hint for 2 to 6 seconds, keeps at most two clicks
// waiting in the heroine's queue, serves the guest it has seen waiting longest first, makes a
// wrong click about one time in ten, touches the belt only when a hint asks for a token (the one
// its note names, a reaction time after it came under the hint's arrow), and never waits for
// anything the screen does not show. In the rush it clicks each place its hint points at 0.7
// seconds after the hint came up, as the hint asks ("without a pause").
//
// A watchdog follows the hints: a hint whose instruction was carried out (its button pressed,
// the object or token it names clicked) and that is still up 10 seconds later counts as a stall,
// named after the hint.

#include "tests/game/play/harness/NoviceBot.h"
#include "tests/game/play/harness/ScreenView.h"

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace PlayTest {

class PlayHarness;

// How fast the person is, in seconds.
struct PersonPace
{
    float reactMin = 1.0f;
    float reactMax = 2.0f;
    float readMin = 2.0f;
    float readMax = 6.0f;
    // The gap between the rush's clicks.
    float rushGap = 0.7f;

    static PersonPace Normal() { return {}; }
    // The slowest person the tutorial is made for: 3 s to react, 6 s to read a hint.
    static PersonPace Slowest() { return {3.0f, 3.0f, 6.0f, 6.0f, 0.7f}; }
    // A quick person: half a second or so to react, a second or two to read a hint.
    static PersonPace Quick() { return {0.5f, 0.8f, 1.0f, 2.0f, 0.7f}; }
};

// One career day played by the person.
struct PersonDay
{
    int level = 1;
    // Day 1 with its tutorial followed hint by hint; off, the person presses "Skip tutorial".
    bool tutorial = true;
    uint32_t seed = 1;
    PersonPace pace = PersonPace::Normal();
    // The person stops playing once half of the day's guests have come.
    bool stopHalfway = false;
    // Updates (10 ms) at most before the day counts as stalled.
    int maxUpdates = 120000;
    // Watch what the hints hide (HintCoverage.h), that the hints shown are those of the
    // lesson's current step (HintSteps.h) and that their arrows stand over what takes the click
    // (HintArrows.h), update after update.
    bool checkHints = false;
};

struct PersonDayResult
{
    bool won = false;
    bool lost = false;    // the day ended below its goal (or a VIP left)
    bool stalled = false; // the day did not end, the level did not start, or the hint watchdog fired
    int takings = 0;
    int goal = 0;
    int expertGoal = 0;
    // The hint the watchdog named ("" when it did not fire).
    std::string stalledHint;
    int seconds = 0;         // seconds played
    int tutorialSeconds = 0; // of those, while the tutorial ran
    // How long the note of the lesson that lets more guests in stood before the next lesson's
    // note came ("tutorial19" to "tutorial20"); -1 when either did not show.
    float guestsStepSeconds = -1.0f;
    LevelOutcome outcome;
    // What the hints hid, hints not of the lesson's step, and arrows not over what takes the
    // click (with checkHints).
    std::vector<std::string> hintFindings;
    // The hints whose arrow was judged (with checkHints).
    std::set<std::string> arrowsJudged;
    // The first day's lesson ran to its own end: its last two notes (tutorial23, tutorial24)
    // came up and it stopped after them, not replaced by a bonus lesson.
    bool lessonEnded = false;
    // Rush tokens other than the lesson's forced ones that came while it ran.
    int strayTokens = 0;
    // "won $120 of $84", "lost $40 of $84", "stalled at tutorial22"
    std::string Describe() const;
};

// Plays the day in a fresh harness session (seeded by day.seed) and reports how it ended.
PersonDayResult PlayPersonDay(const PersonDay& day);

class PersonPlayer
{
public:
    // The level must be loaded and playing.
    PersonPlayer(PlayHarness& play, uint32_t seed, PersonPace pace = PersonPace::Normal());

    // One update: looks at the screen, maybe clicks, then steps. False when the step failed or
    // the watchdog fired.
    bool Act();
    LevelOutcome Play(int maxUpdates);
    // Reads the tutorial panel, then presses "Skip tutorial"; false when it is not shown.
    bool SkipTutorial();
    // From now on the person watches but clicks nothing.
    void StopPlaying() { mStopped = true; }
    void StopHalfway(bool on) { mStopHalfway = on; }

    // The hint the watchdog named, "" while none stalled.
    const std::string& StalledHint() const { return mStalledHint; }
    // The clicks made, and of those the wrong ones.
    int Clicks() const { return mClicks; }
    int WrongClicks() const { return mWrongClicks; }

private:
    struct HintSeen
    {
        int appeared = 0;
        int readUntil = 0;
        int done = -1;    // the first time its instruction was carried out
        int lastTry = -1; // the last attempt at it
        // The token it asks for, seen under its arrow since then, clicked after the wait.
        const void* token = nullptr;
        int tokenSince = 0;
        int tokenWait = 0;
    };

    int Seconds(float seconds) const { return int(seconds * 100.0f + 0.5f); }
    int Reaction();
    int Reading();
    bool WrongClick();
    // The hints: true when the person is busy with one (reading it or carrying it out).
    bool FollowHints(const ScreenView& view);
    bool CarryOut(const SeenHint& hint, const ScreenView& view);
    // The token the hint's note names that stands under its arrow, or null.
    const SeenToken* TokenUnderArrow(const SeenHint& hint, const ScreenView& view) const;
    void PlayFloor(const ScreenView& view);
    std::string ChooseTarget(const ScreenView& view, bool second);
    bool Wanted(const ScreenView& view, const std::string& code) const;
    // Clicks the floor object where it shows (no widget over it); false when nothing shows.
    bool ClickFloor(const std::string& name);
    bool Refused(const std::string& name) const;

    PlayHarness& mPlay;
    PersonPace mPace;
    std::mt19937 mRandom;
    int mNow = 0;
    bool mStopped = false;
    bool mStopHalfway = false;
    std::map<const void*, HintSeen> mHints;
    std::string mStalledHint;
    // The guests as first seen (the one who waited longest is served first).
    std::map<const void*, int> mFirstSeen;
    // The floor choice waiting for the reaction time.
    std::string mCandidate;
    int mCandidateSince = 0;
    int mCandidateWait = 0;
    // The last floor click, waiting to reach her queue; objects whose clicks were not taken.
    std::string mPending;
    int mPendingAt = 0;
    int mPendingQueue = 0;
    std::map<std::string, int> mRefusedAt;
    // The objects clicked since she was last idle (not clicked twice meanwhile).
    std::vector<std::string> mSent;
    int mStuck = 0;
    int mClicks = 0;
    int mWrongClicks = 0;
};

} // namespace PlayTest
