// The first day as a person plays it (PersonPlayer.h): with the tutorial followed hint by hint
// it never stalls (the watchdog names a hint whose instruction was carried out and that did not
// go within 10 s) and ends, and while a hint shows it hides no character, bubble, patience or
// tidiness meter, nor the place it points at nor another hint (HintCoverage.h), the hints shown
// at every update are exactly those of the lesson's current step (HintSteps.h), and each hint's
// arrow stands over what takes the click it asks for (HintArrows.h); the guests the lessons held
// back come as one wave when the lesson lets them in, whose note, under which every click is
// ignored, stands a few seconds only; the lesson ends with its own last notes; the day is won in
// at least 9 of 10 seeds with the tutorial at the usual pace, the slowest and a quick one, and
// without it at the usual pace; a person who stops playing halfway loses it.
#include "tests/game/play/harness/PersonPlayer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

using namespace PlayTest;

constexpr int kSeeds = 10;

struct DayCase
{
    const char* name;
    bool tutorial;
    PersonPace pace;
    int wins; // at least, of kSeeds
};

// The longest the note of the lesson that lets more guests in stands before the rush is
// explained: five guests, each half a second after the one before, and their walk in.
constexpr float kGuestsStepSeconds = 10.0f;

class PersonPaceDay : public testing::TestWithParam<DayCase>
{};

TEST_P(PersonPaceDay, DayOneEndsAndIsWon)
{
    const DayCase& day = GetParam();
    int wins = 0;
    std::vector<int> takings;
    std::ostringstream report;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        PersonDay person;
        person.level = 1;
        person.tutorial = day.tutorial;
        person.seed = seed;
        person.pace = day.pace;
        person.checkHints = day.tutorial;
        const PersonDayResult result = PlayPersonDay(person);
        // One hint at a time, none over a character, a bubble, a meter or the place it points
        // at, and each arrow over what takes the click it asks for.
        for (const std::string& finding : result.hintFindings)
            ADD_FAILURE() << "seed " << seed << ": " << finding;
        if (day.tutorial) {
            for (const char* hint : {"tutorial20a6", "tutorial22"}) {
                EXPECT_TRUE(result.arrowsJudged.contains(hint))
                    << "seed " << seed << ": the arrow of " << hint << " was never judged";
            }
        }
        report << "seed " << seed << ": " << result.Describe() << " after " << result.seconds
               << " s (tutorial " << result.tutorialSeconds << " s, the guests' lesson "
               << result.guestsStepSeconds << " s)\n";
        EXPECT_FALSE(result.stalled) << "seed " << seed << ": " << result.Describe();
        EXPECT_TRUE(result.stalledHint.empty())
            << "seed " << seed << ": the tutorial stalled at " << result.stalledHint;
        if (day.tutorial) {
            EXPECT_GE(result.guestsStepSeconds, 0.0f) << "seed " << seed << ": the guests' lesson never showed";
            EXPECT_LE(result.guestsStepSeconds, kGuestsStepSeconds) << "seed " << seed;
        }
        wins += result.won ? 1 : 0;
        takings.push_back(result.takings);
    }
    std::sort(takings.begin(), takings.end());
    EXPECT_GE(wins, day.wins) << report.str();
    std::cout << day.name << ": " << wins << " of " << kSeeds << " won, takings $" << takings.front() << " / $"
              << (takings[kSeeds / 2 - 1] + takings[kSeeds / 2]) / 2 << " / $" << takings.back()
              << " (min / median / max)\n"
              << report.str();
}

INSTANTIATE_TEST_SUITE_P(PersonPace, PersonPaceDay,
                         testing::Values(DayCase{"TutorialNormal", true, PersonPace::Normal(), 9},
                                         DayCase{"TutorialSlowest", true, PersonPace::Slowest(), 9},
                                         DayCase{"TutorialQuick", true, PersonPace::Quick(), 9},
                                         DayCase{"SkippedNormal", false, PersonPace::Normal(), 9},
                                         DayCase{"SkippedSlowest", false, PersonPace::Slowest(), 0}),
                         [](const testing::TestParamInfo<DayCase>& info) { return info.param.name; });

// The first day's lesson ends with its own last notes in every seed: while it runs, the rush's
// work after its six tokens adds none to the belt, so no chain of other tokens brings a bonus
// lesson in its place.
TEST(PersonPace, TheFirstDaysLessonEndsWithItsLastNotes)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        PersonDay person;
        person.seed = seed;
        const PersonDayResult result = PlayPersonDay(person);
        EXPECT_TRUE(result.lessonEnded) << "seed " << seed << ": " << result.Describe();
        EXPECT_EQ(result.strayTokens, 0) << "seed " << seed;
    }
}

TEST(PersonPace, HalfwayLosesTheFirstDay)
{
    PersonDay person;
    person.tutorial = false;
    person.stopHalfway = true;
    const PersonDayResult result = PlayPersonDay(person);
    EXPECT_TRUE(result.lost) << result.Describe();
}

} // namespace
