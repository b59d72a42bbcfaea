// The first days of the career as a newcomer plays them: the novice player (NoviceBot.h) must
// win the first day, with the tutorial followed and with it skipped, in at least 9 of 10 seeds,
// and each of the next four days in at least 7 of 10; a day whose goal was announced must
// never end below it (walk-out penalties after "Goal reached!"); and no customer due while the
// tutorial ran comes after it (the schedule's clock runs on through the tutorial, which holds
// arrivals back: such customers would all come at once when it ends).
#include "tests/game/play/harness/NoviceBot.h"

#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace PlayTest;

constexpr int kSeeds = 10;
// Long enough for the slowest tutorial and the longest of the first days.
constexpr int kMaxUpdates = 120000;

struct NoviceDay
{
    const char* name;
    int level;
    bool skipTutorial;
    int wins; // at least, of kSeeds
};

LevelOutcome PlayNoviceDay(const NoviceDay& day, uint32_t seed)
{
    PlayOptions options;
    options.seed = seed;
    options.tutorial = true;
    options.traceScreens = false;
    options.shareDecodedImages = true;
    PlayHarness play(options);
    play.Start();
    if (!play.SkipSplash() || !play.StartLevel(day.level))
        return {};
    NoviceBot bot(play, seed);
    // A won newest level offers an upgrade: its notice is acknowledged.
    play.AnswerBoxes({1});
    if (day.skipTutorial && !bot.SkipTutorial())
        return {};
    const LevelOutcome outcome = bot.Play(kMaxUpdates);
    // ZAVETTE_NOVICE_TRACE=PREFIX writes each run's event trace to PREFIX-DAY-SEED.txt, to see
    // where a day of tuned data goes wrong.
    if (const char* dump = std::getenv("ZAVETTE_NOVICE_TRACE")) {
        std::ofstream out(std::string(dump) + "-" + day.name + "-" + std::to_string(seed) + ".txt");
        for (const std::string& line : play.Trace().Lines())
            out << line << "\n";
    }
    return outcome;
}

class NoviceBot : public testing::TestWithParam<NoviceDay>
{};

TEST_P(NoviceBot, WinsTheDayInMostSeeds)
{
    const NoviceDay& day = GetParam();
    int wins = 0;
    std::ostringstream report;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        const LevelOutcome outcome = PlayNoviceDay(day, seed);
        report << "seed " << seed << ": $" << outcome.money << " of $" << outcome.normalGoal
               << (outcome.won ? " won" : " lost") << (outcome.goalReached ? ", goal reached" : "")
               << " after " << outcome.updates / 100 << " s (tutorial " << outcome.tutorialUpdates / 100
               << " s)\n";
        EXPECT_TRUE(outcome.finished) << "seed " << seed << " still plays";
        EXPECT_FALSE(outcome.goalRevoked) << "seed " << seed << ": the goal was reached and lost again";
        EXPECT_EQ(outcome.heldBackArrivals, 0)
            << "seed " << seed << ": customers due during the tutorial came after it";
        wins += outcome.won ? 1 : 0;
    }
    EXPECT_GE(wins, day.wins) << report.str();
    std::cout << day.name << ": " << wins << " of " << kSeeds << " won\n" << report.str();
}

INSTANTIATE_TEST_SUITE_P(CareerDays, NoviceBot,
                         testing::Values(NoviceDay{"Day1Tutorial", 1, false, 9},
                                         NoviceDay{"Day1Skipped", 1, true, 9}, NoviceDay{"Day2", 2, false, 7},
                                         NoviceDay{"Day3", 3, false, 7}, NoviceDay{"Day4", 4, false, 7},
                                         NoviceDay{"Day5", 5, false, 7}),
                         [](const testing::TestParamInfo<NoviceDay>& info) { return info.param.name; });

} // namespace
