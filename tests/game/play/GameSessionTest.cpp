// The game sessions kept as recorded input, played by the harness's players from the very start
// by input alone: each reaches the end it is made for (checked inside the session as it plays).
#include "tests/game/play/harness/GameSessions.h"
#include "tests/game/play/harness/PlayerSteps.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

class GameSession : public ::testing::TestWithParam<size_t>
{};

TEST_P(GameSession, PlaysByInputToItsEnd)
{
    const PlayTest::GameSession& session = GameSessions()[GetParam()];
    Player player(session.options);
    player.inputOnly = true;
    std::vector<std::string> marks;
    ASSERT_NO_FATAL_FAILURE(session.play(player, [&](const std::string& name) {
        marks.push_back(std::to_string(player.play.Updates()) + " " + name);
    }));
    const std::string outcome = session.outcome(player);
    for (const std::string& mark : marks)
        std::printf("%s: marker %s\n", session.name.c_str(), mark.c_str());
    std::printf("%s: %s\n", session.name.c_str(), outcome.c_str());
}

INSTANTIATE_TEST_SUITE_P(Sessions, GameSession, ::testing::Range(size_t(0), GameSessions().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return GameSessions()[info.param].name;
                         });

} // namespace
