// Scripted input: the text format read and written, and a session driven by the harness's own
// calls, logged as a script, played again from that script to the same game.
#include "tests/game/play/harness/InputScript.h"

#include "game/screens/KtBoard_MainMenu.h"
#include "platform/window/WindowMessages.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using namespace PlayTest;
using Kind = ScriptEvent::Kind;
using namespace Kesto::Platform;

TEST(InputScript, ReadsEveryEventAndWritesItBack)
{
    const std::string text = "# a session\n"
                             "seed 42\r\n"
                             "tutorial on\n"
                             "\n"
                             "@0 move 0 0\n"
                             "@3   click 1023 767\n"
                             "@3 rclick 10 20\n"
                             "@7 key Escape\n"
                             "@7 key F12\n"
                             "@7 key Q\n"
                             "@8 type  Zo\xC3\xAB \xF0\x9F\x98\x80 \n"
                             "  # indented comment\n"
                             "@9 marker after_name\n"
                             "@20 end\n";
    std::string error;
    const std::optional<InputScript> script = InputScript::Parse(text, &error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->seed, 42u);
    EXPECT_TRUE(script->tutorial);
    const std::vector<ScriptEvent> expected = {
        {0, Kind::Move, 0, 0},
        {3, Kind::Click, 1023, 767},
        {3, Kind::RightClick, 10, 20},
        {7, Kind::Key, 0, 0, VK_ESCAPE},
        {7, Kind::Key, 0, 0, VK_F12},
        {7, Kind::Key, 0, 0, 'Q'},
        // Everything after the one space past "type", spaces kept.
        {8, Kind::Type, 0, 0, 0, " Zo\xC3\xAB \xF0\x9F\x98\x80 "},
        {9, Kind::Marker, 0, 0, 0, "after_name"},
        {20, Kind::End},
    };
    EXPECT_EQ(script->events, expected);
    EXPECT_EQ(script->EndUpdate(), 20);

    const std::optional<InputScript> again = InputScript::Parse(script->ToText(), &error);
    ASSERT_TRUE(again) << error << "\n" << script->ToText();
    EXPECT_EQ(*again, *script);

    // Nothing but comments: the defaults and no events.
    const std::optional<InputScript> empty = InputScript::Parse("# nothing\n\n", &error);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->seed, 1u);
    EXPECT_FALSE(empty->tutorial);
    EXPECT_TRUE(empty->events.empty());
    EXPECT_EQ(empty->EndUpdate(), 0);
}

TEST(InputScript, KeyNamesRoundTrip)
{
    const struct
    {
        const char* name;
        int code;
    } cases[] = {
        {"A", 'A'},
        {"Z", 'Z'},
        {"0", '0'},
        {"9", '9'},
        {"Escape", VK_ESCAPE},
        {"Return", VK_RETURN},
        {"Space", VK_SPACE},
        {"Back", VK_BACK},
        {"Tab", VK_TAB},
        {"Left", VK_LEFT},
        {"Right", VK_RIGHT},
        {"Up", VK_UP},
        {"Down", VK_DOWN},
        {"F1", VK_F1},
        {"F10", VK_F10},
        {"F12", VK_F12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InputScript::KeyCode(c.name), c.code) << c.name;
        EXPECT_EQ(InputScript::KeyName(c.code), std::optional<std::string>(c.name)) << c.name;
    }
    for (const char* unknown : {"a", "F0", "F13", "F01", "escape", "", "AB", "Shift"})
        EXPECT_EQ(InputScript::KeyCode(unknown), 0) << unknown;
    for (int code : {int(VK_SHIFT), int(VK_DELETE), int('a'), 0})
        EXPECT_FALSE(InputScript::KeyName(code)) << code;
}

TEST(InputScript, ErrorsNameTheLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"seed\n", "line 1: seed takes one number of 0 or more"},
        {"seed -3\n", "line 1: seed takes one number of 0 or more"},
        {"tutorial yes\n", "line 1: tutorial takes on or off"},
        {"speed 3\n", "line 1: unknown header \"speed\""},
        {"@1 click 1 1\nseed 4\n", "line 2: \"seed\" must come before the first event"},
        {"# c\n@x click 1 1\n", "line 2: \"@x\" is not an update number"},
        {"@-1 click 1 1\n", "line 1: \"@-1\" is not an update number"},
        {"@\n", "line 1: \"@\" is not an update number"},
        {"@5\n", "line 1: an update without an event"},
        {"@5 click 1 1\n@4 click 1 1\n", "line 2: update 4 comes before the previous event's 5"},
        {"@5 click 1\n", "line 1: click takes two numbers, x and y"},
        {"@5 move 1 2 3\n", "line 1: move takes two numbers, x and y"},
        {"@5 rclick a 2\n", "line 1: rclick takes two numbers, x and y"},
        {"@5 click 1024 0\n", "line 1: the point 1024 0 is off the 1024x768 screen"},
        {"@5 click 0 768\n", "line 1: the point 0 768 is off the 1024x768 screen"},
        {"@5 click -1 0\n", "line 1: the point -1 0 is off the 1024x768 screen"},
        {"@5 key\n", "line 1: key takes one key name (A-Z, 0-9, Escape, Return, Space, Back, Tab, Left, "
                     "Right, Up, Down, F1-F12)"},
        {"@5 key Home\n", "line 1: key takes one key name (A-Z, 0-9, Escape, Return, Space, Back, Tab, "
                          "Left, Right, Up, Down, F1-F12)"},
        {"@5 type\n", "line 1: type takes a text"},
        {"@5 type \xC3\n", "line 1: the text is not UTF-8"},
        {"@5 type \xC0\xAF\n", "line 1: the text is not UTF-8"},
        {"@5 type \xED\xA0\x80\n", "line 1: the text is not UTF-8"},
        {"@5 marker\n", "line 1: marker takes one name without spaces"},
        {"@5 marker two words\n", "line 1: marker takes one name without spaces"},
        {"@5 end now\n", "line 1: end takes nothing"},
        {"@5 end\n@6 click 1 1\n", "line 2: an event after the end"},
        {"@5 jump 1 1\n", "line 1: unknown event \"jump\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The trace without the harness's notes of the input it queued (they name the calls that queued
// it, which a script does not know).
std::vector<std::string> ScriptGameLines(PlayHarness& play)
{
    std::vector<std::string> lines;
    for (const std::string& line : play.Trace().Lines())
        if (line.find(" input ") == std::string::npos)
            lines.push_back(line);
    return lines;
}

// A first start driven by the harness's calls: the splash skipped with keys, a name typed and
// entered, the mouse moved, then quit on the title spread with its question answered yes from
// inside the box's own loop. The log of it, replayed on a fresh harness, plays the same game; the
// replay has no harness answers, so the box closes on the script's click, queued from the
// per-update hook while the box runs its own loop.
TEST(ScriptLogger, ALoggedSessionReplaysToTheSameGame)
{
    PlayOptions options;
    options.seed = 7;
    std::vector<std::string> recorded;
    std::vector<uint8_t> recordedPrefDat;
    int recordedUpdates = 0;
    InputScript script;
    {
        PlayHarness play(options);
        ScriptLogger logger(play);
        play.Start();
        ASSERT_TRUE(play.SkipSplash());
        ASSERT_TRUE(play.Steps(60));
        ASSERT_TRUE(play.Engine().GetMainMenu()->GetNamePanel()->mVisible);
        play.TypeText(u"Zo");
        play.TypeChar(u'\u00eb');
        play.PressKey(VK_RETURN);
        ASSERT_TRUE(play.Steps(60));
        logger.Mark("named");
        play.MoveMouse(300, 200);
        play.RightClick(5, 6);
        ASSERT_TRUE(play.Steps(5));
        play.AnswerBoxes({1});
        ASSERT_TRUE(play.PressButton("main_menu", "quit"));
        for (int i = 0; i < 400 && play.Step(); ++i) {
        }
        ASSERT_TRUE(play.Engine().IsShutdownSet());
        EXPECT_EQ(play.PendingAnswers(), 0u);
        EXPECT_TRUE(logger.Problems().empty());
        script = logger.Script();
        recorded = ScriptGameLines(play);
        recordedPrefDat = play.ReadPrefDat();
        recordedUpdates = play.Updates();
    }
    EXPECT_EQ(script.seed, 7u);
    // The typed characters of one update make one line; the box's answer is a click.
    const std::string text = script.ToText();
    EXPECT_NE(text.find(" type Zo\xC3\xAB\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" key Return\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" key Space\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" marker named\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" rclick 5 6\n"), std::string::npos) << text;
    std::string error;
    const std::optional<InputScript> reread = InputScript::Parse(text, &error);
    ASSERT_TRUE(reread) << error;

    PlayHarness play(reread->Options());
    ScriptPlayer player(play, *reread);
    std::vector<std::pair<std::string, int>> markers;
    player.onMarker = [&](const std::string& name) { markers.emplace_back(name, play.Updates()); };
    play.Start();
    // The game quits on the script's answer, before the script's last update.
    EXPECT_FALSE(player.Run(5000));
    EXPECT_TRUE(play.Engine().IsShutdownSet());
    EXPECT_EQ(play.Updates(), recordedUpdates);
    EXPECT_EQ(ScriptGameLines(play), recorded);
    EXPECT_EQ(play.ReadPrefDat(), recordedPrefDat);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].first, "named");
}

// A level started by a direct call is not input: while a session is logged it fails at once
// rather than leaving a script that plays a different game.
TEST(ScriptLogger, ADirectLevelStartFails)
{
    PlayHarness play;
    ScriptLogger logger(play);
    play.Start();
    EXPECT_NONFATAL_FAILURE(play.StartLevel(1, false, 10, false),
                            "StartLevel changes the game without input");
}

} // namespace
