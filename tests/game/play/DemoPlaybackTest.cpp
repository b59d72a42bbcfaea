// A session recorded on the play harness plays back to the same game: the same trace of game
// events, the same profile file and the same last frame, with no input but the recording's.
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Splash.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

using namespace PlayTest;

struct SessionState
{
    std::vector<std::string> trace;
    std::vector<uint8_t> prefDat;
    std::vector<uint32_t> screen;
    int updates = 0;
};

// Everything but the harness's notes of the input it queued (playback queues none).
SessionState Capture(PlayHarness& play)
{
    SessionState state;
    for (const std::string& line : play.Trace().Lines())
        if (line.find(" input ") == std::string::npos)
            state.trace.push_back(line);
    state.prefDat = play.ReadPrefDat();
    if (Kesto::MemoryImage* screen = play.Screen()) {
        const uint32_t* bits = screen->GetPixels();
        state.screen.assign(bits, bits + screen->GetWidth() * screen->GetHeight());
    }
    state.updates = play.Updates();
    return state;
}

class DemoPlayback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder =
            std::filesystem::temp_directory_path() / ("kesto-demo-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(mFolder);
        mPath = (mFolder / "session.dmo").string();
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    static PlayOptions Options()
    {
        PlayOptions options;
        options.drawScreen = true;
        return options;
    }

    std::filesystem::path mFolder;
    std::string mPath;
};

TEST_F(DemoPlayback, RecordedSessionPlaysBackToTheSameGame)
{
    SessionState recorded;
    {
        PlayHarness play(Options());
        play.Engine().StartDemoRecording(mPath);
        play.Start();
        ASSERT_TRUE(play.Steps(40));
        play.Click(512, 384);
        ASSERT_TRUE(play.StepUntil([&] { return !play.Engine().GetSplash()->mVisible; }, 3000));
        ASSERT_TRUE(play.Steps(20));
        play.MoveMouse(300, 200);
        ASSERT_TRUE(play.Steps(5));
        play.PressKey('A');
        ASSERT_TRUE(play.Steps(60));
        ASSERT_EQ(play.PendingAnswers(), 0u);
        // Playback ends the same way once the recording has run out.
        play.Engine().Kesto::KestoAppBase::Shutdown();
        recorded = Capture(play);
    }
    ASSERT_TRUE(std::filesystem::exists(mPath));

    PlayHarness play(Options());
    play.Engine().StartDemoPlayback(mPath);
    play.Engine().GetDemo().exitAtEnd = true;
    play.Start();
    int guard = 0;
    while (play.Step() && guard++ < 20000) {
    }
    EXPECT_TRUE(play.Engine().GetDemo().ended);
    const SessionState played = Capture(play);
    EXPECT_EQ(played.updates, recorded.updates);
    EXPECT_EQ(played.trace, recorded.trace);
    EXPECT_EQ(played.prefDat, recorded.prefDat);
    EXPECT_TRUE(played.screen == recorded.screen);
}

// The trace without what the level's build writes: on a worker thread its lines carry whatever
// update the main loop stands at, and they mix with the main thread's screen notes. What comes
// after the hand-over (the loading flag going off) stays.
std::vector<std::string> WithoutLevelBuild(const std::vector<std::string>& trace)
{
    std::vector<std::string> kept;
    bool building = false;
    for (const std::string& line : trace) {
        if (line.find(" board flag loading 0") != std::string::npos)
            building = false;
        if (!building)
            kept.push_back(line);
        if (line.find(" board flag loading 1") != std::string::npos)
            building = true;
    }
    return kept;
}

// A level builds on a worker thread in the program and on the calling thread in the harness; a
// recording holds the update its build was handed over at, so a session recorded either way plays
// back either way with the level starting at the same update and everything after it in line.
TEST_F(DemoPlayback, LevelStartsAtTheRecordedUpdateWhicheverThreadBuildsIt)
{
    const struct
    {
        const char* name;
        bool recordOnWorker;
        bool playOnWorker;
    } cases[] = {
        {"recorded on the worker, played on the calling thread", true, false},
        {"recorded on the calling thread, played on the worker", false, true},
    };
    // Only a bound against a build that never ends: how many updates a worker's build spans
    // depends on the machine's load.
    constexpr int kMaxUpdates = 1000000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Level 1 built on the chosen thread; the update count once it has been handed over.
        const auto startLevel = [](PlayHarness& play, bool onWorker) {
            play.Board()->SetSynchronousLoading(!onWorker);
            play.Board()->StartLevel(1, false);
        };
        const auto firstLoadedUpdate = [](PlayHarness& play, int* loadedAt) {
            if (*loadedAt < 0 && !play.Board()->IsLoading())
                *loadedAt = play.Updates();
        };

        SessionState recorded;
        int startedAt = 0;
        int recordedLoadedAt = -1;
        {
            PlayHarness play(PlayOptions{});
            play.Engine().StartDemoRecording(mPath);
            play.Start();
            play.Click(512, 384);
            ASSERT_TRUE(play.StepUntil([&] { return !play.Engine().GetSplash()->mVisible; }, 3000));
            ASSERT_TRUE(play.Steps(10));
            startedAt = play.Updates();
            startLevel(play, c.recordOnWorker);
            // However long the worker takes on a loaded machine: the main loop gives it time
            // while it builds, and the bound only stops a build that never ends.
            ASSERT_TRUE(play.StepUntil(
                [&] {
                    firstLoadedUpdate(play, &recordedLoadedAt);
                    if (recordedLoadedAt < 0 && !play.Board()->IsLoadDone())
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    return recordedLoadedAt >= 0;
                },
                kMaxUpdates));
            ASSERT_TRUE(play.Steps(30));
            play.Click(512, 384);
            ASSERT_TRUE(play.Steps(30));
            ASSERT_EQ(play.PendingAnswers(), 0u);
            play.Engine().Kesto::KestoAppBase::Shutdown();
            recorded = Capture(play);
        }

        PlayHarness play(PlayOptions{});
        play.Engine().StartDemoPlayback(mPath);
        play.Engine().GetDemo().exitAtEnd = true;
        play.Start();
        int playedLoadedAt = -1;
        int guard = 0;
        while (play.Updates() < startedAt && play.Step() && guard++ < kMaxUpdates) {
        }
        ASSERT_EQ(play.Updates(), startedAt);
        startLevel(play, c.playOnWorker);
        while (play.Step() && guard++ < kMaxUpdates)
            firstLoadedUpdate(play, &playedLoadedAt);
        EXPECT_TRUE(play.Engine().GetDemo().ended);
        EXPECT_EQ(playedLoadedAt, recordedLoadedAt);
        const SessionState played = Capture(play);
        EXPECT_EQ(played.updates, recorded.updates);
        EXPECT_EQ(WithoutLevelBuild(played.trace), WithoutLevelBuild(recorded.trace));
        EXPECT_EQ(played.prefDat, recorded.prefDat);
    }
}

} // namespace
