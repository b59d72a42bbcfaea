// The career's first days and the first two days of the second and third cafes as a person plays
// them (PersonPlayer.h): each of days 2 to 5 is won in at least 8 of 10 seeds, days 16, 17, 36
// and 37 in at least 7 of 10, no seed stalls, and a person who stops playing halfway through the
// day loses it. (The first day, with its tutorial and without, has its own test beside the
// tutorial's.) Each day is its own test, so ctest spreads the days over the cores.
#include "tests/game/play/harness/PersonPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

using namespace PlayTest;

constexpr int kSeeds = 10;
// The seed of the run in which the person stops halfway.
constexpr uint32_t kHalfwaySeed = 1;

struct CareerDay
{
    const char* name;
    int level;
    int wins; // at least, of kSeeds
};

void PrintTo(const CareerDay& day, std::ostream* out)
{
    *out << day.name;
}

class PersonPaceCareerDay : public testing::TestWithParam<CareerDay>
{};

TEST_P(PersonPaceCareerDay, WonInMostSeedsAndLostWhenLeftHalfway)
{
    const CareerDay& day = GetParam();
    int wins = 0;
    std::vector<int> takings;
    std::ostringstream report;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        PersonDay person;
        person.level = day.level;
        person.seed = seed;
        const PersonDayResult result = PlayPersonDay(person);
        report << "seed " << seed << ": " << result.Describe() << " after " << result.seconds << " s\n";
        EXPECT_FALSE(result.stalled) << "seed " << seed << ": " << result.Describe();
        wins += result.won ? 1 : 0;
        takings.push_back(result.takings);
    }
    std::sort(takings.begin(), takings.end());
    EXPECT_GE(wins, day.wins) << report.str();
    std::cout << day.name << ": " << wins << " of " << kSeeds << " won, takings $" << takings.front() << " / $"
              << (takings[kSeeds / 2 - 1] + takings[kSeeds / 2]) / 2 << " / $" << takings.back()
              << " (min / median / max)\n"
              << report.str();

    PersonDay halfway;
    halfway.level = day.level;
    halfway.seed = kHalfwaySeed;
    halfway.stopHalfway = true;
    const PersonDayResult left = PlayPersonDay(halfway);
    EXPECT_TRUE(left.lost) << "stopped halfway: " << left.Describe();
}

INSTANTIATE_TEST_SUITE_P(PersonPace, PersonPaceCareerDay,
                         testing::Values(CareerDay{"Day2", 2, 8}, CareerDay{"Day3", 3, 8}, CareerDay{"Day4", 4, 8},
                                         CareerDay{"Day5", 5, 8}, CareerDay{"Day16", 16, 7},
                                         CareerDay{"Day17", 17, 7}, CareerDay{"Day36", 36, 7},
                                         CareerDay{"Day37", 37, 7}),
                         [](const testing::TestParamInfo<CareerDay>& info) { return info.param.name; });

} // namespace
