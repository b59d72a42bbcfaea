// A session recorded on the play harness plays back to the same game: the same trace of game
// events, the same profile file and the same last frame, with no input but the recording's.
#include "game/board/KtBoard_Splash.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>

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
    Kesto::MemoryImage* screen = play.Screen();
    const uint32_t* bits = screen->GetPixels();
    state.screen.assign(bits, bits + screen->GetWidth() * screen->GetHeight());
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

} // namespace
