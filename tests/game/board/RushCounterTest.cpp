// The bonus rush counter: which useful actions add tokens, when an idle or wasteful player's
// streak starts again (and tells the tutorial), and reading its two values from cfg.xml.
#include "game/board/RushCounter.h"

#include "game/shell/GameLog.h"
#include "tests/game/shell/LogLines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ShellTest::LogLines;

// Counts what the counter asks of the board.
struct Recorder
{
    // The hooks capture the recorder, which must therefore outlive the counter and not move. The
    // first hook adds a token and the second receives the tutorial key.
    RushCounter MakeCounter()
    {
        return RushCounter(
            RushCounter::Hooks{[this] { ++tokens; }, [this](int key) { keys.push_back(key); }});
    }
    int tokens = 0;
    std::vector<int> keys;
};

// The parse result converts to bool only explicitly, hence the cast; callers assert on it, so a
// typing error in the XML is not taken for a missing element.
bool LoadConfig(XmlDocument& document, const char* text)
{
    return bool(document.load_string(text));
}

// A script of the heroine's actions: T a useful action, R a wasted one, C the tutorial clearing
// the timer, '.' a quarter of a second.
struct ScriptCase
{
    const char* name;
    int startCount;
    const char* script;
    int tokens;
    // The number of times key 9 is expected, whether the streak ended by timeout or by a wasted
    // action.
    int resets;
    int finalCount;
};

// In "TTTRTTT" the third action pays, R sets the count to 0, and the third action after it pays
// again: 2 tokens, 1 reset, final count 3. In "TTT........" the eight quarters make 2 s, which is
// two timeouts, so an already empty streak still resets and fires the key.
TEST(RushCounter, UsefulActionsWithinTheTimeoutAddATokenFromStartCountOn)
{
    // rush_timeout 1 s, so four quarters reach it exactly.
    const ScriptCase cases[] = {
        {"a streak pays from the third action on", 3, "TTTTT", 3, 0, 5},
        {"short pauses keep the streak", 3, "TT...TT...T", 3, 0, 5},
        {"each action restarts the timer", 3, "T...T...T...T", 2, 0, 4},
        {"the timeout ends the streak", 3, "TT....TT", 0, 1, 2},
        {"an idle player resets once per timeout", 3, "TTT........", 1, 2, 0},
        {"a wasted action ends the streak", 3, "TTTRTTT", 2, 1, 3},
        {"start count 1 pays every action", 1, "TTT", 3, 0, 3},
        {"the tutorial's clear restarts the wait only", 3, "TT...C...T", 1, 0, 3},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument document;
        const std::string xml = "<root><bonus_config rush_timeout=\"1\" start_count=\"" +
                                std::to_string(c.startCount) + "\"/></root>";
        ASSERT_TRUE(LoadConfig(document, xml.c_str()));
        Recorder recorder;
        RushCounter counter = recorder.MakeCounter();
        counter.Load(document.child("root"));
        for (const char* step = c.script; *step != '\0'; ++step) {
            switch (*step) {
            case 'T':
                counter.OnMaterialTaken();
                break;
            case 'R':
                counter.Reset();
                break;
            // Only the elapsed time is cleared. In "TT...C...T" the two waits of 0.75 s stay
            // apart, so the last action is the third of the streak and pays; together they would
            // be 1.5 s and end it.
            case 'C':
                counter.ClearTimer();
                break;
            default:
                // 0.25 is exact in binary, so four steps add up to exactly 1 and show that
                // reaching the timeout is enough to end the streak.
                counter.Update(0.25f);
                break;
            }
        }
        EXPECT_EQ(recorder.tokens, c.tokens);
        // Comparing with a vector of nines checks the number of resets and the key in one go.
        EXPECT_EQ(recorder.keys, std::vector<int>(size_t(c.resets), 9));
        EXPECT_EQ(counter.GetCount(), c.finalCount);
    }
}

// Actions are never taken here, so the token hook is left empty and the timer alone drives the
// result. It shows that the timer starts afresh after each reset instead of firing on every later
// frame.
TEST(RushCounter, AnIdlePlayerFiresKey9OncePerTimeoutOnTenMillisecondFrames)
{
    XmlDocument document;
    ASSERT_TRUE(LoadConfig(document, "<root><bonus_config rush_timeout=\"6\" start_count=\"3\"/></root>"));
    std::vector<int> resetFrames;
    RushCounter counter(RushCounter::Hooks{{}, [&](int key) {
                                               EXPECT_EQ(key, 9);
                                               // Only the size of this vector is used; the loop
                                               // below notices that it grew and notes the frame
                                               // number itself.
                                               resetFrames.push_back(0);
                                           }});
    counter.Load(document.child("root"));
    std::vector<int> frames;
    // Five timeouts need about 3000 frames, or 3005 if each one comes a frame late. The limit of
    // 3010 covers that and stays far below a sixth at about 3600.
    for (int frame = 1; frame <= 3010; ++frame) {
        const size_t before = resetFrames.size();
        counter.Update(0.01f);
        if (resetFrames.size() != before)
            frames.push_back(frame);
    }
    // Six seconds are 600 frames, give or take one for the sum of the float steps.
    ASSERT_EQ(frames.size(), 5u);
    // Each gap is measured from the previous reset, the first from frame 0, so rounding errors are
    // limited per timeout and do not add up.
    int previous = 0;
    for (int frame : frames) {
        EXPECT_GE(frame - previous, 599);
        EXPECT_LE(frame - previous, 601);
        previous = frame;
    }
}

// Each value falls back on its own, to 6 for the timeout and 3 for the count, while the other is
// still read. A timeout that is present but not above 0 is kept as it is and only warned about.
// When several things are wrong, one line is logged, and the one about the timeout wins.
TEST(RushCounter, LoadReadsBonusConfigAndFallsBackWithOneWarning)
{
    struct LoadCase
    {
        const char* name;
        const char* xml;
        float rushTimeout;
        int startCount;
        const char* warning; // the start of the one warning, or null for none
    };
    const LoadCase cases[] = {
        {"both values", "<root><bonus_config rush_timeout=\"2.5\" start_count=\"5\"/></root>", 2.5f, 5,
         nullptr},
        {"no element", "<root><level/></root>", 6.0f, 3, "WARNING: cfg.xml has no 'bonus_config'"},
        {"no start_count", "<root><bonus_config rush_timeout=\"4\"/></root>", 4.0f, 3,
         "WARNING: 'bonus_config': no 'start_count'"},
        {"no rush_timeout", "<root><bonus_config start_count=\"2\"/></root>", 6.0f, 2,
         "WARNING: 'bonus_config': no 'rush_timeout'"},
        {"neither attribute", "<root><bonus_config/></root>", 6.0f, 3,
         "WARNING: 'bonus_config': no 'rush_timeout'"},
        {"zero timeout is kept", "<root><bonus_config rush_timeout=\"0\" start_count=\"3\"/></root>", 0.0f, 3,
         "WARNING: 'bonus_config': 'rush_timeout' is not above 0"},
        {"negative timeout and no count", "<root><bonus_config rush_timeout=\"-1\"/></root>", -1.0f, 3,
         "WARNING: 'bonus_config': 'rush_timeout' is not above 0"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A previous configuration's values must not survive a load.
        XmlDocument previous;
        // 9 and 7 are neither the defaults nor values of any case, so anything left over from this
        // first load would fail the comparison.
        ASSERT_TRUE(
            LoadConfig(previous, "<root><bonus_config rush_timeout=\"9\" start_count=\"7\"/></root>"));
        RushCounter counter;
        counter.Load(previous.child("root"));
        XmlDocument document;
        ASSERT_TRUE(LoadConfig(document, c.xml));
        // Capturing starts after the first load, so the lines counted belong to the second one
        // only.
        LogLines log;
        counter.Load(document.child("root"));
        EXPECT_FLOAT_EQ(counter.GetRushTimeout(), c.rushTimeout);
        EXPECT_EQ(counter.GetStartCount(), c.startCount);
        if (c.warning == nullptr) {
            EXPECT_TRUE(log.lines.empty());
        } else {
            ASSERT_EQ(log.lines.size(), 1u);
            // A search limited to position 0 tests for a prefix, so the rest of the message may
            // change freely.
            EXPECT_EQ(log.lines[0].rfind(c.warning, 0), 0u) << log.lines[0];
        }
    }
}

// With a timeout of 0 even an update of 0 s reaches it. The count goes 1, 0, 1 and never gets to
// the start count of 2: no token and one key.
TEST(RushCounter, ATimeoutOfZeroResetsOnEveryUpdateAndNoConfigurationStillWorks)
{
    XmlDocument document;
    ASSERT_TRUE(LoadConfig(document, "<root><bonus_config rush_timeout=\"0\" start_count=\"2\"/></root>"));
    Recorder recorder;
    RushCounter counter = recorder.MakeCounter();
    {
        // The zero timeout logs a warning; it is collected here and not checked, since the load
        // test already covers it.
        LogLines log;
        counter.Load(document.child("root"));
    }
    counter.OnMaterialTaken();
    counter.Update(0.0f);
    counter.OnMaterialTaken();
    EXPECT_EQ(recorder.tokens, 0);
    EXPECT_EQ(recorder.keys.size(), 1u);

    // A counter without hooks or configuration (a board before its setup) counts silently.
    RushCounter bare;
    {
        LogLines log;
        // An empty node takes the path of a missing element: one warning, then the defaults of 6 s
        // and 3 actions.
        bare.Load(XmlNode());
        EXPECT_EQ(log.lines.size(), 1u);
    }
    // Five actions pass the default start count of 3, so the empty token hook is reached as well.
    for (int i = 0; i < 5; ++i)
        bare.OnMaterialTaken();
    // 10 s exceeds the default 6 s, so the streak resets through an empty key hook and the count
    // returns to 0.
    bare.Update(10.0f);
    EXPECT_EQ(bare.GetCount(), 0);
}

} // namespace
