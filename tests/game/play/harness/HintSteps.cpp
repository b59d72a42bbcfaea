/*
 * Replays the tutorial events of the play trace against a table of lesson steps and compares the
 * hints that should be up with those on screen. Check reads the new trace lines, Follow turns each
 * event into changes of mExpected through Apply, and Check then reports any difference from the
 * HUD's shown hints. The expected set is built up step by step, so a skipped or repeated trace
 * line would leave it wrong for later steps too.
 */
#include "tests/game/play/harness/HintSteps.h"

#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/ui/KtCandyWidget.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <array>
#include <map>

namespace PlayTest {

namespace {

// Both fields are lists of hint names separated by single spaces, in the form Apply splits.
struct Step
{
    const char* show;
    const char* hide;
};

// What each step of the first day's lesson shows and hides, by its number.
const std::map<int, Step>& FirstDaySteps()
{
    // Numbers 23 to 31 have no entry, so Follow counts those steps but leaves the expected hints
    // alone. Some steps hide a hint that an earlier one already hid (21 names tutorial16 again
    // after 20); erasing an absent name changes nothing.
    static const std::map<int, Step> steps = {
        {1, {"tutorial1", ""}},
        {2, {"", "tutorial1"}},
        {3, {"tutorial2", ""}},
        {4, {"tutorial3", ""}},
        {5, {"tutorial4", "tutorial2 tutorial3"}},
        {6, {"tutorial5", "tutorial4"}},
        {7, {"tutorial6", "tutorial5"}},
        {8, {"tutorial7", "tutorial6"}},
        {9, {"tutorial8", "tutorial7"}},
        {10, {"", "tutorial8"}},
        {11, {"tutorial9", ""}},
        {12, {"tutorial10", "tutorial9"}},
        {13, {"tutorial11", "tutorial10"}},
        {14, {"", "tutorial11"}},
        {15, {"tutorial12", ""}},
        {16, {"tutorial13", "tutorial12"}},
        {17, {"tutorial14", ""}},
        {18, {"tutorial15", "tutorial14"}},
        {19, {"tutorial16", "tutorial15 tutorial13"}},
        {20, {"tutorial17", "tutorial16"}},
        {21, {"tutorial18", "tutorial16 tutorial17"}},
        {22, {"tutorial19", "tutorial18"}},
        {32, {"tutorial20", ""}},
        {33, {"tutorial20a tutorial20a1", "tutorial19 tutorial20"}},
        {34, {"tutorial20a2", "tutorial20a1"}},
        {35, {"tutorial20a3", "tutorial20a2"}},
        {36, {"tutorial20a4", "tutorial20a3"}},
        {37, {"tutorial20a5", "tutorial20a4"}},
        {38, {"tutorial20a6", "tutorial20a5"}},
        {39, {"tutorial20a7", "tutorial20a6"}},
        {40, {"tutorial20a8", "tutorial20a7"}},
        {41, {"tutorial21a", "tutorial20a8 tutorial20a"}},
        {42, {"", "tutorial20a"}},
        {43, {"tutorial21b", ""}},
        {44, {"", "tutorial21b"}},
        {45, {"tutorial20a tutorial20a1", ""}},
        {46, {"tutorial22", ""}},
        {47, {"tutorial23", "tutorial22 tutorial21a"}},
        {48, {"tutorial24", "tutorial23"}},
        {49, {"", "tutorial24"}},
    };
    return steps;
}

// The bonus lessons' hints by the bonus's kind (kind 2 has no lesson).
constexpr std::array<const char*, 5> kBonusHints = {"tutorial_bonus_coin", "tutorial_bonus_happy", "",
                                                    "tutorial_bonus_speed", "tutorial_bonus_ice"};

// Adds the listed names to the set, or removes them. The terminator is handled like a space, so
// the last name is applied too before the function returns.
void Apply(const char* names, bool on, std::set<std::string>& shown)
{
    std::string name;
    for (const char* at = names;; ++at) {
        if (*at == ' ' || *at == '\0') {
            if (!name.empty())
                on ? (void)shown.insert(name) : (void)shown.erase(name);
            name.clear();
            if (*at == '\0')
                return;
        } else {
            name += *at;
        }
    }
}

std::string Joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text.empty() ? "none" : text;
}

} // namespace

HintSteps::HintSteps(PlayHarness& play) : mPlay(play) {}

// Order matters, as each event changes what earlier ones left. "skip" clears the expected hints
// while "stop" only ends the lesson, so hints still expected at a stop stay expected.
void HintSteps::Follow(const std::string& event)
{
    if (event == "start main") {
        mLesson = 0;
        mExpected.clear();
    } else if (event.rfind("start bonus ", 0) == 0) {
        // A lesson that replaces a running one takes that one's hints down first.
        if (mLesson >= 0)
            mExpected.clear();
        // The kind follows the 12 characters of "start bonus ": "start bonus 3" gives lesson 4,
        // whose hint is kBonusHints[3].
        mLesson = 1 + std::stoi(event.substr(12));
    } else if (event == "skip") {
        mLesson = -1;
        mExpected.clear();
    } else if (event == "stop") {
        mLesson = -1;
    } else if (event.rfind("rule ", 0) == 0) {
        // stoi stops at the first character that is not a digit, so "rule 38 (alt)" gives 38.
        const int rule = std::stoi(event.substr(5));
        const bool alternative = event.find("(alt)") != std::string::npos;
        ++mSteps;
        mLastStep = event;
        if (mLesson == 0 && alternative && rule >= 35 && rule <= 41) {
            // The rush broke off: the step's hint goes, the curtain comes next.
            static const char* const broken[] = {"tutorial20a2", "tutorial20a3", "tutorial20a4", "tutorial20a5",
                                                 "tutorial20a6", "tutorial20a7", "tutorial20a8"};
            // "rule 38 (alt)" takes index 3, tutorial20a5, the hint step 37 put up. Unlike the
            // plain rule 38, it shows no next hint.
            Apply(broken[rule - 35], false, mExpected);
        } else if (mLesson == 0) {
            const auto step = FirstDaySteps().find(rule);
            if (step != FirstDaySteps().end()) {
                Apply(step->second.show, true, mExpected);
                Apply(step->second.hide, false, mExpected);
            }
        } else if (mLesson > 0 && size_t(mLesson - 1) < kBonusHints.size()) {
            // Rule 0 of a bonus lesson puts its hint up; any other rule takes it down.
            Apply(kBonusHints[size_t(mLesson - 1)], rule == 0, mExpected);
        }
    }
}

void HintSteps::Check()
{
    const std::vector<std::string> lines = mPlay.Trace().LinesFrom(mTraceRead);
    // Moving past the lines just read makes each one count once. This happens before the HUD is
    // looked for, so steps reported while there is none are still followed.
    mTraceRead += lines.size();
    for (const std::string& line : lines) {
        // "<update> tutorial <event>"
        const size_t subject = line.find(' ');
        // "tutorial " has 9 characters, so the event starts 10 past the space: in "120 tutorial
        // rule 33" the space is at 3 and the event "rule 33" at 13.
        if (subject == std::string::npos || line.compare(subject + 1, 9, "tutorial ") != 0)
            continue;
        Follow(line.substr(subject + 10));
    }
    KtBoard_Game3* board = mPlay.Board();
    KBoard_Hud* hud = board ? board->GetHudDialog() : nullptr;
    if (!hud)
        return;
    std::set<std::string> shown;
    for (KtCandyWidget* hint : hud->GetHints())
        if (hint && hint->IsVisibleInTree() && !hint->IsHideRunning())
            shown.insert(hint->GetName());
    // The sets must be equal, and there is no grace period: a difference seen in a single update
    // is a finding.
    if (shown == mExpected)
        return;
    const std::string finding = "after " + (mLastStep.empty() ? std::string("the start") : mLastStep) +
                                ": shown " + Joined(shown) + ", the step shows " + Joined(mExpected);
    // The same mismatch usually lasts many updates; mReported lets its text in once, while
    // mFindings keeps the order in which mismatches first appeared.
    if (mReported.insert(finding).second)
        mFindings.push_back(finding);
}

} // namespace PlayTest
