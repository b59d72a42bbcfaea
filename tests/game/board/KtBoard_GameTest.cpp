// The board on its own (no application): level loading and its threads, money and survival
// stages, pausing, the finish delay and the right click, on the small level documents of the
// "levels" fixture.
#include "game/board/KtBoard_Game.h"

#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameLog.h"
#include "game/shell/PlayTrace.h"
#include "tests/game/board/RecordingBoard.h"

#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using BoardTest::Captured;
using BoardTest::DataFolder;
using BoardTest::RecordingBoard;

// No level is started here: each test picks its level, the loading mode and whether the board is
// shown. The board is declared last so that it is destroyed before the log capture and the data
// folder.
struct BoardFixture : ::testing::Test
{
    DataFolder folder{"levels"};
    Captured captured;
    RecordingBoard board;
};

using KtBoard_Game = BoardFixture;

// The cases sit on the edges of the ranges: career levels 1 to 15 use picture 1, 16 to 35 picture
// 2, and from 36 picture 3, while the survival levels here use their own number. The document
// number is padded to three digits after "l" for career or "e" for survival.
TEST(KtBoard_GameNames, LoadingPictureAndDocumentName)
{
    struct Case
    {
        int level;
        bool survival;
        int picture;
        const char* document;
    };
    const Case cases[] = {
        {1, false, 1, "cfg\\l001.xml"},  {7, false, 1, "cfg\\l007.xml"},  {15, false, 1, "cfg\\l015.xml"},
        {16, false, 2, "cfg\\l016.xml"}, {35, false, 2, "cfg\\l035.xml"}, {36, false, 3, "cfg\\l036.xml"},
        {59, false, 3, "cfg\\l059.xml"}, {1, true, 1, "cfg\\e001.xml"},   {2, true, 2, "cfg\\e002.xml"},
        {3, true, 3, "cfg\\e003.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(LevelLoadingPicture(c.level, c.survival), c.picture);
        EXPECT_EQ(LevelDocumentName(c.level, c.survival), c.document);
    }
}

// A start has two steps. StartLevel builds the level and leaves the board loading, even when it
// works synchronously; PollLoading then resets the money, starts play and ends the loading state.
TEST_F(KtBoard_Game, StartBuildsThenResetsAndPlays)
{
    board.SetSynchronousLoading(true);
    board.StartLevel(2, false);
    // Built, not yet started: the application's next step finishes the start.
    EXPECT_TRUE(board.IsLoading());
    EXPECT_TRUE(board.IsLoadDone());
    EXPECT_FALSE(board.IsPlaying());
    EXPECT_EQ(board.Take(), (std::vector<std::string>{"data scene level"}));
    EXPECT_EQ(board.GetLevelNumber(), 2);
    EXPECT_EQ(board.GetOnStartComix(), "intro");
    EXPECT_EQ(board.GetOnFinishComix(), "outro");
    EXPECT_EQ(board.GetClientFlow().GetQueueSize(0), 1);
    EXPECT_EQ(board.GetClientFlow().GetQueueSize(1), 1);

    EXPECT_TRUE(board.PollLoading());
    EXPECT_FALSE(board.IsLoading());
    EXPECT_TRUE(board.IsPlaying());
    EXPECT_EQ(board.Take(), (std::vector<std::string>{"money 0", "start"}));
    // The first poll consumed the finished load. A second one finds nothing to do and must not
    // start the level again.
    EXPECT_FALSE(board.PollLoading());
    EXPECT_TRUE(captured.Errors().empty());
    // The loading flag is cleared last, after the playing flag is set, so the trace shows no gap
    // between the two states.
    EXPECT_EQ(captured.TakeTrace(),
              (std::vector<std::string>{"flag loading 1", "level loaded cfg\\l002.xml", "flag level_over 0",
                                        "money 0", "flag playing 1", "flag loading 0"}));
}

TEST_F(KtBoard_Game, ThreadedLoadEndsLikeSynchronous)
{
    board.StartLevel(2, false);
    // Without the join, IsLoadDone would depend on how far the thread has come. The join just
    // waits for the build; play still begins in PollLoading.
    board.JoinLoadingThread();
    EXPECT_TRUE(board.IsLoadDone());
    EXPECT_TRUE(board.PollLoading());
    EXPECT_TRUE(board.IsPlaying());
    EXPECT_EQ(board.GetOnStartComix(), "intro");
    EXPECT_EQ(board.GetClientFlow().GetQueueSize(0), 1);
}

// Level 2 names both comix and level 3 names none, so names that were merely overwritten when
// present would carry over from level 2.
TEST_F(KtBoard_Game, LevelWithoutComixClearsThePreviousNames)
{
    board.SetSynchronousLoading(true);
    board.Start(2, false);
    EXPECT_EQ(board.GetOnStartComix(), "intro");
    board.Start(3, false);
    EXPECT_EQ(board.GetOnStartComix(), "");
    EXPECT_EQ(board.GetOnFinishComix(), "");
}

TEST_F(KtBoard_Game, RestartStopsAndClearsBeforeTheBuild)
{
    board.SetSynchronousLoading(true);
    board.Start(2, false);
    board.Take();
    board.RestartLevel();
    // The old level is stopped and unloaded within RestartLevel, before the new data is read. The
    // "money 0" and "start" calls are missing here because they belong to the poll.
    EXPECT_EQ(board.Take(), (std::vector<std::string>{"stop", "unload", "data scene level"}));
    board.PollLoading();
    EXPECT_EQ(board.GetLevelNumber(), 2);
    EXPECT_TRUE(board.IsPlaying());
    board.NextLevel();
    board.PollLoading();
    EXPECT_EQ(board.GetLevelNumber(), 3);
}

TEST_F(KtBoard_Game, RepeatedThreadedStartsEndClean)
{
    // Starts during a load wait for the running build; every build but the last is cleared
    // again before the next one begins.
    for (int i = 0; i < 12; ++i)
        board.StartLevel(i % 2 == 0 ? 2 : 3, false);
    board.JoinLoadingThread();
    EXPECT_TRUE(board.PollLoading());
    EXPECT_TRUE(board.IsPlaying());
    // The loop ends with i = 11, which is odd, so the last start asked for level 3.
    EXPECT_EQ(board.GetLevelNumber(), 3);
    const std::vector<std::string> calls = board.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "data scene level"), 12);
    // Twelve builds and eleven unloads leave exactly one level standing, the one that plays.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "unload"), 11);
    // Here each restart interrupts a level that is already playing, while the loop above
    // interrupted loads that had not been polled.
    for (int i = 0; i < 5; ++i) {
        board.RestartLevel();
        board.JoinLoadingThread();
        board.PollLoading();
    }
    EXPECT_TRUE(board.IsPlaying());
    EXPECT_TRUE(captured.Errors().empty());
}

// Each case spoils one of the two documents and keeps the other good, so the expected error can
// come from that one defect alone. All cases reuse level 10 on the same board, which also shows
// that a failed load does not disturb the next.
TEST_F(KtBoard_Game, BadDocumentsGiveOneErrorAndNoLevel)
{
    struct Case
    {
        const char* name;
        const char* levelText; // null: no level document
        const char* sceneText; // null: no scene document
        const char* error;     // what the failure names, after "ERROR: Level document " or "ERROR: Scene document "
    };
    const char* goodLevel = "<level doc=\"cfg\\scene_x.xml\"/>";
    const char* goodScene = "<root><objects/></root>";
    const Case cases[] = {
        {"missing level", nullptr, goodScene, "cfg\\l010.xml is missing or malformed"},
        {"malformed level", "<level doc=", goodScene, "cfg\\l010.xml is missing or malformed"},
        {"no level element", "<levels doc=\"cfg\\scene_x.xml\"/>", goodScene,
         "cfg\\l010.xml has no element \"level\""},
        {"missing scene", goodLevel, nullptr, "cfg\\scene_x.xml (the scene of cfg\\l010.xml) is missing or malformed"},
        {"malformed scene", goodLevel, "<root><objects></root>",
         "cfg\\scene_x.xml (the scene of cfg\\l010.xml) is missing or malformed"},
        {"no root element", goodLevel, "<scene/>",
         "cfg\\scene_x.xml (the scene of cfg\\l010.xml) has no element \"root\""},
    };
    board.SetSynchronousLoading(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both documents are removed first; otherwise a case with a null text would find the file
        // of the case before it. Removing a file that does not exist is no error.
        std::filesystem::remove(folder.Path() / "cfg" / "l010.xml");
        std::filesystem::remove(folder.Path() / "cfg" / "scene_x.xml");
        if (c.levelText)
            folder.Write("cfg/l010.xml", c.levelText);
        if (c.sceneText)
            folder.Write("cfg/scene_x.xml", c.sceneText);
        // The log and the recorded calls are emptied for each case, since the checks below expect
        // exactly one error and one failure.
        captured.log.clear();
        board.Take();
        board.Start(10, false);
        const std::vector<std::string> errors = captured.Errors();
        // This has to be a fatal check, because errors[0] is read next.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        // Nothing of the level is built or played: a level of damaged documents once played
        // empty (a goal of 0, won at once) or never started.
        EXPECT_EQ(board.Count("failed " + std::string(c.error)), 1);
        EXPECT_EQ(board.Count("data scene level"), 0);
        EXPECT_EQ(board.Count("start"), 0);
        EXPECT_FALSE(board.IsPlaying());
        EXPECT_FALSE(board.IsLoading());
        EXPECT_EQ(board.GetLevelNumber(), 0);
    }
    // A good level starts after them.
    folder.Write("cfg/l010.xml", goodLevel);
    folder.Write("cfg/scene_x.xml", goodScene);
    // The failure of the last case is dropped, so the single "start" counted below belongs to the
    // good level.
    board.Take();
    board.Start(10, false);
    EXPECT_EQ(board.Count("start"), 1);
    EXPECT_TRUE(board.IsPlaying());
}

// The build runs on the loading thread and throws there. The thread reports the error and clears
// the half-built level itself, and the board hears of the failure at the next poll.
TEST_F(KtBoard_Game, ExceptionInTheBuildEndsTheLoadWithoutALevel)
{
    board.throwInLoad = true;
    board.StartLevel(2, false);
    board.JoinLoadingThread();
    // A failed load counts as done too; otherwise the poll would wait for it forever.
    EXPECT_TRUE(board.IsLoadDone());
    const std::vector<std::string> errors = captured.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "ERROR: Level cfg\\l002.xml could not be loaded: broken level data");
    // What was built is gone again, and nothing plays.
    EXPECT_EQ(board.GetClientFlow().GetQueueSize(0), 0);
    EXPECT_EQ(board.Count("unload"), 1);
    // True means that the load has ended, not that a level has started: here the poll delivers the
    // failure instead of the start.
    EXPECT_TRUE(board.PollLoading());
    EXPECT_EQ(board.Count("failed cfg\\l002.xml could not be loaded"), 1);
    EXPECT_EQ(board.Count("start"), 0);
    EXPECT_FALSE(board.IsPlaying());
}

// An update that cannot play writes a frame time of 0, so whatever advances by the frame time
// stands still. A playable one writes 0.01 and runs the rules once.
TEST_F(KtBoard_Game, UpdateWritesFrameTimeOnlyWhilePlayable)
{
    board.SetSynchronousLoading(true);
    board.Start(2, false);
    struct Case
    {
        const char* name;
        bool visible;
        int pauses;
        bool canPlay;
    };
    const Case cases[] = {
        {"hidden", false, 0, false},
        {"visible", true, 0, true},
        {"paused", true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.SetVisible(c.visible);
        for (int i = 0; i < c.pauses; ++i)
            board.Pause();
        const float before = gameTime;
        const int rulesBefore = board.rules;
        board.Update();
        EXPECT_EQ(board.CanPlay(), c.canPlay);
        EXPECT_FLOAT_EQ(frameTime, c.canPlay ? 0.01f : 0.0f);
        // This holds in every case: a frame time of 0 leaves the game time where it was.
        EXPECT_FLOAT_EQ(gameTime, before + frameTime);
        EXPECT_EQ(board.rules, rulesBefore + (c.canPlay ? 1 : 0));
        // Pauses nest and would carry over into the next case, so each one is taken back.
        for (int i = 0; i < c.pauses; ++i)
            board.Resume();
    }
    // After the last case the board is visible and no longer paused, so stopping is the sole
    // reason why it cannot play.
    board.StopPlaying();
    board.Update();
    EXPECT_FALSE(board.CanPlay());
    EXPECT_FLOAT_EQ(frameTime, 0.0f);
}

// Two pauses and one resume leave a count of 1, so the board is still paused. The hooks run just
// on the steps from 0 to 1 and from 1 to 0, while the trace notes each change with the new count.
TEST_F(KtBoard_Game, PauseNests)
{
    board.SetSynchronousLoading(true);
    board.Start(2, false);
    board.Show();
    board.Take();
    captured.TakeTrace();
    board.Pause();
    board.Pause();
    board.Resume();
    EXPECT_FALSE(board.CanPlay());
    EXPECT_EQ(board.Take(), (std::vector<std::string>{"pause"}));
    board.Resume();
    EXPECT_TRUE(board.CanPlay());
    EXPECT_EQ(board.Take(), (std::vector<std::string>{"resume"}));
    EXPECT_EQ(captured.TakeTrace(), (std::vector<std::string>{"pause 1", "pause 2", "pause 1", "pause 0"}));
}

TEST_F(KtBoard_Game, LevelFinishesTwoGameSecondsAfterItIsOver)
{
    board.SetSynchronousLoading(true);
    board.Start(3, false);
    board.Show();
    board.Take();
    // The level without a schedule is over on its first update.
    board.Update();
    EXPECT_TRUE(board.IsFinishPending());
    EXPECT_EQ(board.Take(), (std::vector<std::string>{"over"}));
    // The deadline is taken right after the update that ended the level, because the delay is
    // measured in game time from there.
    const float deadline = gameTime + 2.0f;

    // The delay stands still while the board cannot play.
    board.Pause();
    // At 0.01 seconds each, 500 playable updates would be five seconds, well past the two-second
    // delay.
    for (int i = 0; i < 500; ++i)
        board.Update();
    board.Resume();
    EXPECT_TRUE(board.IsPlaying());

    int updates = 0;
    // The limit keeps a level that never finishes from hanging the test.
    while (board.IsPlaying() && updates < 1000) {
        const float before = gameTime;
        board.Update();
        ++updates;
        // It finishes on the first update whose game time reaches the deadline, not before.
        EXPECT_EQ(board.IsPlaying(), gameTime < deadline) << "update " << updates << " from " << before;
    }
    // Two seconds in steps of 0.01 are about 200 updates. Adding floats rounds a little, so one
    // update more or less is allowed.
    EXPECT_GE(updates, 199);
    EXPECT_LE(updates, 201);
    // The pause and resume are the test's own. The board stops playing before it reports the
    // finish.
    EXPECT_EQ(board.Take(), (std::vector<std::string>{"pause", "resume", "stop", "finished"}));
    const std::vector<std::string> trace = captured.TakeTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "level over"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "level finished"), 1);
}

// A thousand updates of 0.01 make ten seconds, five times the finish delay, so a level wrongly
// taken as over would have ended by now. The clocks are compared with a tolerance because so many
// float additions drift.
TEST_F(KtBoard_Game, LevelWithAScheduleStaysOpen)
{
    board.SetSynchronousLoading(true);
    board.Start(2, false);
    board.Show();
    for (int i = 0; i < 1000; ++i)
        board.Update();
    EXPECT_TRUE(board.IsPlaying());
    EXPECT_FALSE(board.IsFinishPending());
    EXPECT_NEAR(board.GetElapsedTime(), 10.0f, 0.01f);
    EXPECT_NEAR(board.GetClientFlow().GetClock(), 10.0f, 0.01f);
    EXPECT_FLOAT_EQ(board.GetStageProgress(), 0.0f);
}

// The cases build on one balance: 300 less 500 stops at 0, and 250 plus 2147483647 stops at the
// largest int instead of wrapping to a negative sum. The stage stays at 1 whatever the balance,
// since career has no money stages.
TEST_F(KtBoard_Game, AddMoneyInCareer)
{
    board.SetSynchronousLoading(true);
    board.Start(2, false);
    struct Case
    {
        int delta;
        int money;
    };
    // Money never goes below 0 nor wraps.
    const Case cases[] = {{300, 300},      {-500, 0},       {-1, 0}, {250, 250}, {2147483647, 2147483647},
                          {5, 2147483647}, {-2147483647, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(board.AddMoney(c.delta), c.money);
        EXPECT_EQ(board.GetStageCounter(), 1);
    }
}

TEST_F(KtBoard_Game, AddMoneyInSurvivalAdvancesOneStagePerCall)
{
    board.SetSynchronousLoading(true);
    board.Start(1, true);
    // The stage object that does not exist is reported and left out; the run plays.
    EXPECT_EQ(captured.Errors(), (std::vector<std::string>{"ERROR: Item 'no_such_item' not found"}));
    EXPECT_TRUE(board.IsPlaying());
    KtItem* stage2 = FindItem("stage2_item");
    KtItem* stage4 = FindItem("stage4_item");
    ASSERT_NE(stage2, nullptr);
    ASSERT_NE(stage4, nullptr);
    EXPECT_EQ(board.GetSurvivalStages()[0].items, (std::vector<KtItem*>{stage2}));
    EXPECT_EQ(board.GetSurvivalStages()[1].items, (std::vector<KtItem*>{stage4}));
    ASSERT_EQ(board.GetSurvivalStages().size(), 2u);
    EXPECT_EQ(board.GetSurvivalStages()[0].number, 2);
    EXPECT_EQ(board.GetSurvivalStages()[1].number, 4);
    // The calls of the start are dropped, so that the positions checked at the end count from the
    // first AddMoney.
    board.Take();

    // Progress is the money above the previous target divided by the step to the current one. With
    // 350 in stage 2 that is (350 - 100) / (250 - 100), about 1.67, so it can pass 1 until the
    // next call moves the stage on. Once the stage list is out of step it reads 0.
    struct Case
    {
        int delta;
        int money;
        int stage;
        int target;
        bool inStep;
        float progress;
    };
    // Targets 100 and 250 are listed; later ones continue in equal steps (400, 550).
    const Case cases[] = {
        {50, 50, 1, 100, true, 0.5f},
        {-500, 50, 1, 100, true, 0.5f},            // survival loses nothing
        {300, 350, 2, 250, true, 250.0f / 150.0f}, // past two targets: one stage
        {0, 350, 3, 400, false, 0.0f},             // the next call takes the next; no record for stage 3
        {0, 350, 3, 400, false, 0.0f},
        {100, 450, 4, 550, false, 0.0f}, // the record for 4 still applies
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delta) + " to " + std::to_string(c.money));
        // A call moves the stage when the balance has reached the target, even with a delta of 0:
        // 350 passes 250 and gives stage 3, but the next call stays there because 350 is below
        // 400.
        EXPECT_EQ(board.AddMoney(c.delta), c.money);
        EXPECT_EQ(board.GetStageCounter(), c.stage);
        EXPECT_EQ(board.GetClientFlow().GetTarget(), c.target);
        EXPECT_EQ(board.IsStageListInStep(), c.inStep);
        EXPECT_FLOAT_EQ(board.GetStageProgress(), c.progress);
        // A stage's items join the floor when the stage begins.
        EXPECT_EQ(stage2->IsEnabled() && stage2->IsVisible(), c.stage >= 2);
        // Stage 3 has no record, yet the stage 4 item still joins at stage 4, so records are
        // matched by their number and not by their place in the list.
        EXPECT_EQ(stage4->IsEnabled() && stage4->IsVisible(), c.stage >= 4);
    }
    const std::vector<std::string> calls = board.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stage 2"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stage 3"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stage 4"), 1);
    // The stage change comes before the money hook of the same call.
    ASSERT_GE(calls.size(), 4u);
    // The first two AddMoney calls change no stage and leave one money call each, so the third
    // call's entries begin at index 2.
    EXPECT_EQ(calls[2], "stage 2");
    EXPECT_EQ(calls[3], "money 350");
}

// The level is playing after Start but not yet shown, so the first right click is ignored. The
// same click works once the board is visible.
TEST_F(KtBoard_Game, RightClickCancelsOnlyWhilePlayable)
{
    board.SetSynchronousLoading(true);
    board.Start(2, false);
    board.Take();
    captured.TakeTrace();
    board.MouseDownEncoded(10, 10, -1);
    EXPECT_TRUE(board.Take().empty());
    board.Show();
    board.MouseDownEncoded(10, 10, -1);
    EXPECT_EQ(board.Take(), (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(captured.TakeTrace(), (std::vector<std::string>{"right click"}));
    // A middle button does nothing.
    board.MouseDownEncoded(10, 10, 3);
    EXPECT_TRUE(board.Take().empty());
}

// The configuration is loaded by hand so that Shutdown has something to release. It goes last,
// after the level has been stopped and unloaded.
TEST_F(KtBoard_Game, ShutdownClearsTheLevelAndTheConfig)
{
    board.LoadGameConfig();
    board.SetSynchronousLoading(true);
    board.Start(2, false);
    board.Take();
    board.Shutdown();
    EXPECT_EQ(board.Take(), (std::vector<std::string>{"stop", "unload", "unconfig"}));
    // Level number 0 means that no level is loaded, the same state a failed load leaves.
    EXPECT_EQ(board.GetLevelNumber(), 0);
    EXPECT_FALSE(board.IsPlaying());
}

} // namespace
