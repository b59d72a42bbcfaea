// The whole career of the sample data, played through the harness: the floor player
// (FloorBot.h) reaches the normal goal of every career level in each of three seeds and the
// expert goal in at least one of them; a player who does nothing loses every level.
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/NoviceBot.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

namespace {

using namespace PlayTest;

constexpr int kLevels = 59;
// Longer than the longest day with its last customer's patience.
constexpr int kMaxUpdates = 90000;

enum class Player
{
    Floor,
    Idle,
};

// The level played to its end without its tutorial.
LevelOutcome PlayCareerLevel(int level, uint32_t seed, Player player)
{
    PlayOptions options;
    options.seed = seed;
    options.traceScreens = false;
    options.shareDecodedImages = true;
    PlayHarness play(options);
    play.Start();
    if (!play.SkipSplash() || !play.StartLevel(level))
        return {};
    // A won newest level offers an upgrade: its notice is acknowledged.
    play.AnswerBoxes({1});
    if (player == Player::Idle)
        return PlayLevelOut(play, kMaxUpdates, [&play] { return play.Step(); });
    FloorBot bot(play);
    const LevelOutcome outcome = PlayLevelOut(play, kMaxUpdates, [&bot] { return bot.ServeWaiting(); });
    // ZAVETTE_BALANCE_TRACE=PREFIX writes each floor run's event trace to PREFIX-LEVEL-SEED.txt,
    // to see where a day of tuned data goes wrong.
    if (const char* dump = std::getenv("ZAVETTE_BALANCE_TRACE")) {
        std::ofstream out(std::string(dump) + "-" + std::to_string(level) + "-" + std::to_string(seed) + ".txt");
        for (const std::string& line : play.Trace().Lines())
            out << line << "\n";
    }
    return outcome;
}

// Built twice: the floor player's runs (three seeds a level) and, with CAREER_IDLE_PLAYER, the
// do-nothing player's, so the two spread over separate CTest entries.
#ifndef CAREER_IDLE_PLAYER
constexpr int kSeeds = 3;

class CareerBalance : public testing::TestWithParam<int>
{};

TEST_P(CareerBalance, FloorPlayerReachesTheGoals)
{
    const int level = GetParam();
    int experts = 0;
    std::ostringstream report;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        const LevelOutcome outcome = PlayCareerLevel(level, seed, Player::Floor);
        report << "seed " << seed << ": $" << outcome.money << " (goals $" << outcome.normalGoal << ", $"
               << outcome.expertGoal << ") after " << outcome.updates / 100 << " s"
               << (outcome.vipLost ? ", a VIP lost" : "") << "\n";
        EXPECT_TRUE(outcome.finished) << "seed " << seed;
        EXPECT_TRUE(outcome.won) << "seed " << seed;
        experts += outcome.expert ? 1 : 0;
    }
    EXPECT_GE(experts, 1) << report.str();
    std::cout << "level " << level << ": " << experts << " of " << kSeeds << " expert\n" << report.str();
}

INSTANTIATE_TEST_SUITE_P(Levels, CareerBalance, testing::Range(1, kLevels + 1),
                         [](const testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

#else
// The do-nothing player's days are short and mostly loading: a cafe's days run in one process,
// where the pictures they share are decoded once. Each day is still a fresh session.
struct Cafe
{
    const char* name;
    int first;
    int last;
};

// The cafe by its name in the test's listing (and so in the CTest entry's name).
void PrintTo(const Cafe& cafe, std::ostream* out)
{
    *out << cafe.name;
}

class CareerBalance : public testing::TestWithParam<Cafe>
{};

TEST_P(CareerBalance, IdlePlayerLoses)
{
    const Cafe& cafe = GetParam();
    for (int level = cafe.first; level <= cafe.last; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const LevelOutcome outcome = PlayCareerLevel(level, 1, Player::Idle);
        EXPECT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.won);
        EXPECT_EQ(outcome.money, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cafes, CareerBalance,
                         testing::Values(Cafe{"Cafe1", 1, 15}, Cafe{"Cafe2", 16, 35}, Cafe{"Cafe3", 36, kLevels}),
                         [](const testing::TestParamInfo<Cafe>& info) { return info.param.name; });
#endif

} // namespace
