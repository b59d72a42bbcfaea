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

// A few neighbouring levels of one cafe, played in one process: the pictures they share are
// decoded once (the first level's decoding is about half of its run), and the groups still
// spread over the cores. Each level's runs and checks are those it would have alone.
struct Levels
{
    int first;
    int last;
};

// The group by its levels in the test's listing (and so in the CTest entry's name).
void PrintTo(const Levels& levels, std::ostream* out)
{
    *out << "Levels" << levels.first << "to" << levels.last;
}

class CareerBalance : public testing::TestWithParam<Levels>
{};

TEST_P(CareerBalance, FloorPlayerReachesTheGoals)
{
    for (int level = GetParam().first; level <= GetParam().last; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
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
}

// Every career level once: cafe 1 holds levels 1-15, cafe 2 16-35, cafe 3 36-59.
INSTANTIATE_TEST_SUITE_P(Levels, CareerBalance,
                         testing::Values(Levels{1, 5}, Levels{6, 10}, Levels{11, 15}, Levels{16, 20},
                                         Levels{21, 25}, Levels{26, 30}, Levels{31, 35}, Levels{36, 41},
                                         Levels{42, 47}, Levels{48, 53}, Levels{54, kLevels}),
                         [](const testing::TestParamInfo<Levels>& info) {
                             return "Levels" + std::to_string(info.param.first) + "to" +
                                    std::to_string(info.param.last);
                         });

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
