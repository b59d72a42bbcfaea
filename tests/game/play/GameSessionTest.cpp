// The game sessions kept as recorded input (tests/e2e/sessions/<name>.script), each played from
// the very start by input alone:
//  - PlaysByInputToItsEnd: the session's players reach the end it is made for (checked inside the
//    session as it plays), and their input, logged as a script, is the stored script. With
//    ZAVETTE_E2E_RESCRIPT=1 the log is replayed on a fresh harness instead and, when the replay
//    plays the same game, written over the stored script (tools/e2e-rescript.sh).
//  - StoredScriptReplaysToItsEnd: the stored script alone, fed to a fresh harness, ends where the
//    session ended when its script was made (the outcome line the script keeps as a comment),
//    passing its markers in order.
#include "tests/game/play/harness/GameSessions.h"
#include "tests/game/play/harness/InputScript.h"
#include "tests/game/play/harness/PlayerSteps.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace PlayTest;
namespace fs = std::filesystem;

constexpr const char* kOutcomePrefix = "# outcome: ";

fs::path ScriptPath(const std::string& name)
{
    return fs::path(E2E_SESSIONS_DIR) / (name + ".script");
}

bool Rescripting()
{
    const char* value = std::getenv("ZAVETTE_E2E_RESCRIPT");
    return value != nullptr && std::string(value) == "1";
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The trace without the lines of the input itself, which the session's players and a replay
// write differently ("press <button>" against "click X Y"). Sounds come in order but without
// their update: the trace stamps a sound with the update at which it next reads the sound
// library (any line added, or the lines read), and the players read it more often than a replay.
std::vector<std::string> GameLines(PlayHarness& play)
{
    std::vector<std::string> lines;
    for (const std::string& line : play.Trace().Lines()) {
        const size_t space = line.find(' ');
        const std::string_view rest =
            space == std::string::npos ? std::string_view() : std::string_view(line).substr(space + 1);
        if (rest.starts_with("sound "))
            lines.emplace_back(rest);
        else if (!rest.starts_with("input ") && !rest.starts_with("test "))
            lines.push_back(line);
    }
    return lines;
}

// The first line where the traces part ("replay: ... / played: ..."), empty when they are equal.
std::string FirstDifference(const std::vector<std::string>& replayed, const std::vector<std::string>& played)
{
    for (size_t i = 0; i < replayed.size() || i < played.size(); ++i) {
        const std::string a = i < replayed.size() ? replayed[i] : "(end)";
        const std::string b = i < played.size() ? played[i] : "(end)";
        if (a != b)
            return "replay: " + a + " / played: " + b;
    }
    return {};
}

// The script as stored: what it is and how to make it again, the outcome it reached, then the
// script itself.
std::string StoredText(const std::string& name, const InputScript& script, const std::string& outcome)
{
    return "# The game session \"" + name +
           "\", logged from the play harness's session players (tests/game/play/harness/GameSessions.cpp).\n"
           "# Made again by tools/e2e-rescript.sh; then record its goldens with tools/e2e-rerecord.sh.\n" +
           kOutcomePrefix + outcome + "\n" + script.ToText();
}

// The outcome line a stored script keeps (empty when it has none).
std::string StoredOutcome(const std::string& text)
{
    const size_t at = text.find(kOutcomePrefix);
    if (at == std::string::npos)
        return {};
    const size_t start = at + std::string(kOutcomePrefix).size();
    return text.substr(start, text.find('\n', start) - start);
}

struct Replay
{
    std::string outcome;
    std::vector<std::string> gameLines;
    std::vector<std::string> markers;
    std::vector<uint8_t> prefDat;
};

// The script fed to a fresh harness up to its end.
void ReplayScript(const GameSession& session, const InputScript& script, Replay& replay)
{
    Player player(script.Options());
    ScriptPlayer feeder(player.play, script);
    feeder.onMarker = [&](const std::string& name) { replay.markers.push_back(name); };
    player.play.Start();
    ASSERT_TRUE(feeder.Run()) << "the script of " << session.name << " stopped at update "
                              << player.play.Updates();
    replay.outcome = session.outcome(player);
    replay.gameLines = GameLines(player.play);
    replay.prefDat = player.play.ReadPrefDat();
}

class GameSessionScript : public ::testing::TestWithParam<size_t>
{};

TEST_P(GameSessionScript, PlaysByInputToItsEnd)
{
    const GameSession& session = GameSessions()[GetParam()];
    InputScript logged;
    std::string outcome;
    std::vector<std::string> gameLines;
    std::vector<std::string> markers;
    std::vector<uint8_t> prefDat;
    {
        Player player(session.options);
        player.inputOnly = true;
        ScriptLogger logger(player.play);
        ASSERT_NO_FATAL_FAILURE(session.play(player, [&](const std::string& name) {
            logger.Mark(name);
            markers.push_back(name);
        }));
        logger.End();
        EXPECT_TRUE(logger.Problems().empty()) << logger.Problems().front();
        logged = logger.Script();
        outcome = session.outcome(player);
        gameLines = GameLines(player.play);
        prefDat = player.play.ReadPrefDat();
    }
    const fs::path path = ScriptPath(session.name);
    if (!Rescripting()) {
        std::string error;
        const std::optional<InputScript> stored = InputScript::Parse(ReadFile(path), &error);
        ASSERT_TRUE(stored) << path << ": " << error;
        EXPECT_TRUE(*stored == logged)
            << "the session no longer plays as its stored script " << path
            << " says; after an intended change make it again with tools/e2e-rescript.sh " << session.name;
        EXPECT_EQ(StoredOutcome(ReadFile(path)), outcome);
        return;
    }

    Replay replay;
    ASSERT_NO_FATAL_FAILURE(ReplayScript(session, logged, replay));
    ASSERT_EQ(replay.outcome, outcome);
    ASSERT_EQ(replay.markers, markers);
    ASSERT_EQ(replay.prefDat, prefDat);
    ASSERT_EQ(FirstDifference(replay.gameLines, gameLines), "")
        << "the replay of " << session.name << " differs";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << StoredText(session.name, logged, outcome);
    std::printf("wrote %s (%s)\n", path.c_str(), outcome.c_str());
}

TEST_P(GameSessionScript, StoredScriptReplaysToItsEnd)
{
    const GameSession& session = GameSessions()[GetParam()];
    const fs::path path = ScriptPath(session.name);
    const std::string text = ReadFile(path);
    std::string error;
    const std::optional<InputScript> script = InputScript::Parse(text, &error);
    ASSERT_TRUE(script) << path << ": " << error;
    EXPECT_EQ(script->seed, session.options.seed);
    EXPECT_EQ(script->tutorial, session.options.tutorial);

    Replay replay;
    ASSERT_NO_FATAL_FAILURE(ReplayScript(session, *script, replay));
    EXPECT_EQ(replay.outcome, StoredOutcome(text));
    std::vector<std::string> markers;
    for (const ScriptEvent& event : script->events)
        if (event.kind == ScriptEvent::Kind::Marker)
            markers.push_back(event.text);
    EXPECT_EQ(replay.markers, markers);
}

INSTANTIATE_TEST_SUITE_P(Sessions, GameSessionScript, ::testing::Range(size_t(0), GameSessions().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return GameSessions()[info.param].name;
                         });

} // namespace
