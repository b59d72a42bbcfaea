// The concrete board inside the application: built at start-up, a level start behind the load
// screen, the application's step that finishes it, and what the application's state does to
// play (focus, question boxes, close requests, the "game" sounds).
#include "game/board/KtBoard_Game3.h"

#include "EngineTestSupport.h"
#include "engine/widgets/WidgetManager.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_LoadScreen.h"
#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/LocTable.h"
#include "game/ui/CursorManager.h"
#include "game/ui/KtComix.h"
#include "game/ui/KtTexture.h"

#include <gtest/gtest.h>

namespace {

using namespace BoardTest;

// The fixture's start-up data with the small level documents beside it.
struct LevelFolder : DataFolder
{
    // overwrite_existing lets a level document replace a start-up file of the same name; without
    // it the copy would throw on the first clash. Tests declare the folder before Started, so the
    // files are in place when the application comes up and outlast it.
    LevelFolder()
    {
        fs::copy(fs::path(KESTO_TEST_FIXTURES) / "board" / "levels", Path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
};

// Takes the application past its start-up in the order it needs: Init, then the loading thread and
// the handing over of its resources, then the splash pictures. A test begins where the menus would
// show.
struct Started
{
    Started()
    {
        rig.engine->Init();
        rig.engine->LoadAndHandOver();
        rig.engine->EndSplash();
    }
    TestEngine& Engine() { return *rig.engine; }
    // Dereferences the board without a check, so it is for use after start-up has built it; the
    // first test looks at the pointer itself for that reason.
    KtBoard_Game3& Board() { return *rig.engine->GetBoard(); }
    EngineRig rig;
};

TEST(KtBoard_Game3, TheApplicationBuildsTheBoardHiddenBelowTheSplash)
{
    LevelFolder folder;
    Started started;
    KtBoard_Game3* board = started.Engine().GetBoard();
    ASSERT_NE(board, nullptr);
    // Both global accessors have to give the very object the application owns, since game code
    // reaches the board through them.
    EXPECT_EQ(GetGameBoard(), board);
    EXPECT_EQ(GetGameBoard3(), board);
    EXPECT_FALSE(board->mVisible);
    EXPECT_EQ(board->mWidth, 1024);
    EXPECT_EQ(board->mHeight, 768);
    Kesto::WidgetManager& manager = *Kesto::WidgetManager::OfApp(&started.Engine());
    EXPECT_TRUE(manager.HasChild(board));
    // From the bottom the order is load screen, board, splash. The splash therefore covers the
    // board while both are in the manager.
    EXPECT_TRUE(manager.IsBelow(board, started.Engine().GetSplash()));
    EXPECT_TRUE(manager.IsBelow(started.Engine().GetLoadScreen(), board));
}

TEST(KtBoard_Game3, ALevelLoadsBehindTheLoadScreenAndTheNextStepStartsIt)
{
    LevelFolder folder;
    Started started;
    TestEngine& engine = started.Engine();
    KtBoard_Game3& board = started.Board();
    // Loads without a separate thread, so the state between StartLevel and the next application
    // step does not depend on timing.
    board.SetSynchronousLoading(true);
    board.StartLevel(2, false);

    KtBoard_LoadScreen* loadScreen = engine.GetLoadScreen();
    EXPECT_TRUE(loadScreen->mVisible);
    EXPECT_TRUE(loadScreen->GetPicture(0)->IsVisible());
    EXPECT_FALSE(board.mVisible);
    EXPECT_FALSE(engine.GetMenu()->mVisible);
    // Yield mode is on and loading counts as not completed for as long as the level loads; the
    // step below must turn both back.
    EXPECT_TRUE(engine.mYieldMode.load());
    EXPECT_FALSE(engine.IsLoadingCompleted());
    // A close request during a level load is ignored.
    engine.Shutdown();
    // RunQuitQuestion counts its calls, so 0 shows that the request was dropped before it got as
    // far as asking.
    EXPECT_EQ(engine.questions, 0);

    // This one step finishes the load: it swaps the load screen for the board and starts play.
    engine.DoUpdateFrames();
    EXPECT_FALSE(board.IsLoading());
    EXPECT_TRUE(board.IsPlaying());
    EXPECT_TRUE(board.mVisible);
    EXPECT_FALSE(loadScreen->mVisible);
    EXPECT_FALSE(engine.mYieldMode.load());
    EXPECT_TRUE(engine.IsLoadingCompleted());
    EXPECT_EQ(board.GetLevel(), 2);
    EXPECT_FALSE(board.IsSurvival());
    EXPECT_EQ(board.GetMoney(), 0);
    EXPECT_EQ(board.GetStage(), 1);
    // The text variable is checked beside the number, because on-screen texts take the amount from
    // there.
    EXPECT_EQ(engine.GetTextVars()->Get("money"), u"0");
    // Without a queued answer TestEngine would return INT_MAX. The request that was ignored during
    // the load now asks exactly once.
    engine.answers.push_back(0);
    engine.Shutdown();
    EXPECT_EQ(engine.questions, 1);
}

TEST(KtBoard_Game3, ThreadedLoadIsFinishedByTheApplicationStep)
{
    LevelFolder folder;
    Started started;
    TestEngine& engine = started.Engine();
    KtBoard_Game3& board = started.Board();
    board.StartLevel(3, false);
    // The thread has ended here, yet the board still counts as loading: only the application's
    // step may finish the level.
    board.JoinLoadingThread();
    EXPECT_TRUE(board.IsLoading());
    bool updated = false;
    // ProcessStep may need several calls to reach the finishing step. The limit of 10 makes a load
    // that never finishes fail the test instead of hanging it.
    for (int i = 0; i < 10 && board.IsLoading(); ++i)
        engine.ProcessStep(&updated);
    EXPECT_FALSE(board.IsLoading());
    EXPECT_TRUE(board.IsPlaying());
    EXPECT_TRUE(board.mVisible);
}

// The screens of a level are the board's children, hidden, the cutscene player on top; Escape
// opens the escape menu and closes it, and closes the briefing without opening the menu.
TEST(KtBoard_Game3, LevelScreensAndTheEscapeKey)
{
    LevelFolder folder;
    Started started;
    TestEngine& engine = started.Engine();
    KtBoard_Game3& board = started.Board();
    ASSERT_NE(board.GetCutscenePlayer(), nullptr);
    // The screens are looked up by these names, so renaming one breaks the lookup even if the
    // pointer getter still works.
    EXPECT_EQ(board.GetChild("comix"), board.GetCutscenePlayer());
    EXPECT_EQ(board.GetChild("upgrade"), board.GetUpgradeShop());
    EXPECT_EQ(board.GetChild("briefingdlg"), board.GetBriefing());
    EXPECT_EQ(board.GetChild("debriefing_dialog"), board.GetDebriefing());
    EXPECT_EQ(board.GetChild("debriefing_dialog_fail"), board.GetFailureDebriefing());
    // The pause menu lies outside the board, handed over by the application.
    ASSERT_NE(board.GetEscapeMenu(), nullptr);
    EXPECT_FALSE(board.HasChild(board.GetEscapeMenu()));
    // The last child is the topmost, so a cutscene covers the other screens of the level.
    EXPECT_EQ(board.GetChildren().back(), board.GetCutscenePlayer());
    // The screens have different classes; the casts give the list the one element type that the
    // loop needs.
    for (const KtCandyWidget* screen : {static_cast<const KtCandyWidget*>(board.GetCutscenePlayer()),
                                        static_cast<const KtCandyWidget*>(board.GetEscapeMenu()),
                                        static_cast<const KtCandyWidget*>(board.GetUpgradeShop()),
                                        static_cast<const KtCandyWidget*>(board.GetBriefing()),
                                        static_cast<const KtCandyWidget*>(board.GetDebriefing()),
                                        static_cast<const KtCandyWidget*>(board.GetFailureDebriefing())})
        EXPECT_FALSE(screen->mVisible) << screen->GetName();

    board.SetSynchronousLoading(true);
    // Level 3 has no start cutscene, unlike level 2 in the tests below, so the briefing comes
    // first.
    board.StartLevel(3, false);
    engine.DoUpdateFrames();
    ASSERT_FALSE(board.IsComixShown());
    // Without a start cutscene the briefing opens the level; Escape closes it.
    ASSERT_TRUE(board.GetBriefing()->mVisible);
    constexpr int kEscape = 27;
    // Three presses in turn: the first only closes the briefing, the second opens the escape menu,
    // the third closes it.
    board.KeyUp(kEscape);
    EXPECT_FALSE(board.GetBriefing()->mVisible);
    board.KeyUp(kEscape);
    EXPECT_TRUE(board.GetEscapeMenu()->mVisible);
    board.KeyUp(kEscape);
    EXPECT_FALSE(board.GetEscapeMenu()->mVisible);
    // Shown again in mid-level, the briefing still takes Escape before the menu does.
    board.GetBriefing()->Show();
    board.KeyUp(kEscape);
    EXPECT_FALSE(board.GetBriefing()->mVisible);
    EXPECT_FALSE(board.GetEscapeMenu()->mVisible);
    // A cutscene other than the level's start one gives back the pause it took when closed.
    board.PlayBoardCutscene("outro");
    EXPECT_TRUE(board.IsComixShown());
    EXPECT_EQ(board.GetPauseCount(), 1);
    // Playing it again while it is showing must not take a second pause, or closing it once would
    // leave the count at 1 and the level stuck.
    board.PlayBoardCutscene("outro");
    EXPECT_EQ(board.GetPauseCount(), 1);
    // During a cutscene Escape must not bring up the menu.
    board.KeyUp(kEscape);
    EXPECT_FALSE(board.GetEscapeMenu()->mVisible);
    board.GetCutscenePlayer()->Close();
    EXPECT_FALSE(board.IsComixShown());
    // Closing gives back the one pause taken, so the count returns to where it was before the
    // cutscene.
    EXPECT_EQ(board.GetPauseCount(), 0);
    // Other keys do nothing outside developer mode.
    board.KeyUp('N');
    EXPECT_EQ(board.GetMoney(), 0);
    EXPECT_TRUE(board.IsPlaying());
}

TEST(KtBoard_Game3, PlayNeedsTheFocusAndNoOpenQuestion)
{
    LevelFolder folder;
    Started started;
    TestEngine& engine = started.Engine();
    KtBoard_Game3& board = started.Board();
    board.SetSynchronousLoading(true);
    board.StartLevel(2, false);
    engine.DoUpdateFrames();
    // The level opens with its cutscene; closed, the level plays.
    ASSERT_TRUE(board.IsComixShown());
    board.GetCutscenePlayer()->Close();
    // Then the briefing; closed, the level plays.
    ASSERT_TRUE(board.GetBriefing()->mVisible);
    // Cutscene and briefing both hold up play, so CanPlay is true only once the two are gone.
    board.GetBriefing()->Hide();
    ASSERT_TRUE(board.CanPlay());
    struct Case
    {
        const char* name;
        bool active;
        bool box;
    };
    // Each row blocks play by one cause alone: the first takes the focus away with no box open,
    // the second opens a box while the application stays active.
    const Case cases[] = {{"inactive", false, false}, {"question open", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.mActive = c.active;
        engine.boxRunning = c.box;
        EXPECT_FALSE(board.CanPlay());
        const float before = gameTime;
        engine.DoUpdateFrames();
        // The frame still runs but is given zero length, so the game clock stands still and
        // nothing jumps ahead when play returns.
        EXPECT_FLOAT_EQ(frameTime, 0.0f);
        EXPECT_FLOAT_EQ(gameTime, before);
        // Puts both causes back. CanPlay must be true at once, without a call to Resume, and the
        // next row starts from a playing level.
        engine.mActive = true;
        engine.boxRunning = false;
        EXPECT_TRUE(board.CanPlay());
    }
}

TEST(KtBoard_Game3, PausingTheBoardPausesTheGameSounds)
{
    LevelFolder folder;
    // Written before Started, so that the application comes up with these two sounds, one in each
    // group.
    folder.Write("cfg/cfg.xml", R"(<root><sounds>
        <sound name="click" group="ui" path="music\main_menu.ogg"/>
        <sound name="pour" group="game" path="music\main_menu.ogg"/>
        </sounds></root>)");
    Started started;
    KtBoard_Game3& board = started.Board();
    KtSoundManager& sounds = *started.Engine().GetSounds();
    // Both sounds are playing when the pause comes, so "click" in the "ui" group could be paused
    // by mistake and would then show up as a second call.
    sounds.PlaySound("pour");
    sounds.PlaySound("click");
    RecordingSoundLibrary& library = *started.rig.sound;
    library.ClearCalls();
    board.Pause();
    board.Pause();
    // Pauses nest: after two calls to Pause, one Resume leaves the board paused and must not reach
    // the sounds.
    board.Resume();
    const std::vector<std::string> paused = library.CallsStartingWith("sample pause");
    // One call in total means that the second Pause, the first Resume and the "ui" sound added
    // nothing.
    ASSERT_EQ(paused.size(), 1u);
    EXPECT_NE(paused[0].find(" on"), std::string::npos);
    library.ClearCalls();
    // The count now drops to zero, and this Resume is the one that switches the sound back on.
    board.Resume();
    const std::vector<std::string> resumed = library.CallsStartingWith("sample pause");
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_NE(resumed[0].find(" off"), std::string::npos);
}

TEST(KtBoard_Game3, HoverSetsTheCursorAndAClickPlaysTheClickSound)
{
    LevelFolder folder;
    folder.Write("cfg/cfg.xml", R"(<root><sounds>
        <sound name="click" group="ui" path="music\main_menu.ogg"/>
        </sounds><clients><client name="kid1"/><client name="gran1"/></clients></root>)");
    Started started;
    TestEngine& engine = started.Engine();
    KtBoard_Game3& board = started.Board();
    board.SetSynchronousLoading(true);
    board.StartLevel(2, false);
    engine.DoUpdateFrames();
    // The level opens with its cutscene and its briefing; closed, the level plays.
    ASSERT_TRUE(board.IsComixShown());
    // Both screens have to go first, since the hover and the click are tried on a level in play.
    board.GetCutscenePlayer()->Close();
    board.GetBriefing()->Hide();
    ASSERT_TRUE(board.CanPlay());
    CursorManager& cursors = *engine.GetCursors();
    // The fixture has no "active" cursor: asking for it leaves the "normal" one.
    board.MouseMove(120, 120);
    // The point lies over something that can be clicked, so the board has asked for another mode.
    EXPECT_NE(cursors.GetCurrentMode(), "normal");
    RecordingSoundLibrary& library = *started.rig.sound;
    // Drops the calls made so far, so the count below covers the click alone.
    library.ClearCalls();
    // The code 1 stands for a single press of button 0.
    board.MouseDownEncoded(120, 120, 1);
    EXPECT_EQ(library.CallsStartingWith("play ").size(), 1u);
    // A point away from anything to click must bring the "normal" cursor back, not leave the last
    // one standing.
    board.MouseMove(700, 600);
    EXPECT_EQ(cursors.GetCurrentMode(), "normal");
}

} // namespace
