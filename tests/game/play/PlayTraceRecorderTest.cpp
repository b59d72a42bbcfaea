// The event trace: what each source turns into, in the order things happened.
#include "tests/game/play/harness/PlayTraceRecorder.h"

#include "game/shell/GameLog.h"
#include "game/shell/PlayTrace.h"
#include "game/shell/RecordingSoundLibrary.h"
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

namespace {

using PlayTest::PlayTraceRecorder;
using Lines = std::vector<std::string>;

TEST(PlayTraceRecorder, KeepsOnlyWarningAndErrorLinesWithoutLineEnds)
{
    struct Case
    {
        const char* text;
        Lines expected;
    };
    // The fourth case shows the splitting: its text holds three lines, the first is dropped for
    // want of a prefix, and the second loses its "\r" as well as its "\n".
    const Case cases[] = {
        {"WARNING: no such clip\r\n", {"WARNING: no such clip"}},
        {"ERROR: Item 'x' not found", {"ERROR: Item 'x' not found"}},
        {"Start-up: the first frame\r\n", {}},
        {"a line\nERROR: second\r\nWARNING: third\n", {"ERROR: second", "WARNING: third"}},
        // Only at the start of a line, and with its space.
        {"note: WARNING: inside\n", {}},
        {"WARNING:no space\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlayTraceRecorder::WarningLines(c.text), c.expected);
    }
}

TEST(PlayTraceRecorder, InterleavesEventsSoundsAndLogLinesInTheOrderTheyHappened)
{
    RecordingSoundLibrary sound;
    SoundDeviceSettings settings;
    settings.channels = 4;
    sound.Init(settings);
    // Loaded and played before the recorder watches the library. This play leaves no line, yet the
    // later play of the same sample is still traced under its file name.
    const int early = sound.SampleLoadFile("sounds\\early.wav", 0, nullptr);
    sound.SamplePlayEx(early, false, 0, true, 0, 100, 44100, 50);

    PlayTraceRecorder trace;
    // Calls made before the library was watched are not part of the trace.
    trace.WatchSounds(&sound);
    // Each line starts with the update number set last, so everything up to the next SetUpdate is
    // stamped 7.
    trace.SetUpdate(7);
    PlayTrace("board", "money 0");
    // Loading a sample adds no line of its own; only the play that follows does.
    const int click = sound.SampleLoadFile("sounds\\click.wav", 0, nullptr);
    sound.SamplePlayEx(click, false, 1, true, 0, 100, 44100, 50);
    Log("WARNING: no clip '%s'", "boss_walk");
    Log("a plain log line");
    trace.SetUpdate(8);
    // Text sent to the debug output is traced under "debug", while lines from Log come under
    // "log". Both pass the same filter for warnings and errors, which is why the plain log line
    // above is missing from the result.
    Kesto::Platform::OutputDebugText("ERROR: the display is lost\r\n");
    sound.SamplePlayEx(early, true, 2, true, 0, 100, 44100, 50);
    // No sample 99 was ever loaded, so there is no file name to show and the trace gives the
    // number instead.
    sound.SamplePlayEx(99, false, 0, true, 0, 100, 44100, 50);
    trace.Add("input", "click 10 20");

    EXPECT_EQ(
        trace.Lines(),
        (Lines{"7 board money 0", "7 sound play sounds\\click.wav", "7 log WARNING: no clip 'boss_walk'",
               "8 debug ERROR: the display is lost", "8 sound play sounds\\early.wav loop",
               "8 sound play sample 99", "8 input click 10 20"}));
    // Picking by source keeps the lines whole, with their update numbers, and in their order.
    EXPECT_EQ(trace.LinesOf({"sound"}),
              (Lines{"7 sound play sounds\\click.wav", "8 sound play sounds\\early.wav loop",
                     "8 sound play sample 99"}));

    // Once detached nothing more is recorded, and the sinks are free again.
    trace.Detach();
    // Both calls would have added a line while the recorder was attached. The count below stays at
    // the seven lines listed above, which also shows that Detach keeps what was already recorded.
    PlayTrace("board", "money 5");
    Log("ERROR: after");
    EXPECT_FALSE(PlayTraceOn());
    EXPECT_EQ(trace.Lines().size(), 7u);
}

} // namespace
