// The screens built at start-up: their order in the widget manager, the splash (pictures, fades,
// skipping, drawing, the menu after it), the load screen's pictures, the menu background, the
// career map in the menu book and the game clock while a level's briefing is open.
#include "EngineTestSupport.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include "game/app/KtConfirmBoxes.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Help.h"
#include "game/screens/KtBoard_HiScores.h"
#include "game/screens/KtBoard_LoadScreen.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_Options.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Splash.h"
#include "game/screens/KtBoard_SurvivalChooser.h"
#include "game/shell/GameClock.h"
#include "game/ui/CursorManager.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtComix.h"
#include "game/ui/KtTexture.h"

#include <gtest/gtest.h>

namespace {

using namespace BoardTest;

// The engine on the fixture, loaded and handed over: the splash is showing.
struct StartedEngine
{
    // Init and then LoadAndHandOver run in the constructor, so the splash is already up when a
    // test gets its first reference. Asking for a DataFolder makes the test build one before the
    // engine; as it is declared first, it also outlives the engine.
    explicit StartedEngine(DataFolder& folder)
    {
        rig.engine->Init();
        rig.engine->LoadAndHandOver();
    }
    TestEngine& Engine() { return *rig.engine; }
    // The manager is looked up from the application on each call, so it is the one the running
    // engine uses, not a copy kept here.
    Kesto::WidgetManager& Manager() { return *Kesto::WidgetManager::OfApp(rig.engine.get()); }
    EngineRig rig;
};

TEST(KtEngine3, ScreensJoinTheWidgetManagerInOrderAndTheSplashShows)
{
    DataFolder folder;
    StartedEngine started(folder);
    TestEngine& engine = started.Engine();
    // The order matters because the last child lies on top: the splash comes last and so covers
    // the board, the menus and the load screen. A screen added at start-up needs its place in this
    // list.
    const std::vector<Kesto::Widget*> expected = {
        engine.GetInputBlocker(), GetConfirmBox(),        GetMessageBox(),      GetBoxBackground(),
        engine.GetMenu(),         engine.GetLoadScreen(), engine.GetMainMenu(), engine.GetOptions(),
        engine.GetHelp(),         engine.GetHiScores(),   engine.GetCareerMap(), engine.GetSurvivalChooser(),
        engine.GetBoard(),        engine.GetPauseMenu(),  engine.GetSplash()};
    // The children are copied into a plain vector so that one comparison covers the count, the
    // order and the identity of the widgets.
    std::vector<Kesto::Widget*> children(started.Manager().GetChildren().begin(),
                                         started.Manager().GetChildren().end());
    EXPECT_EQ(children, expected);
    EXPECT_TRUE(engine.GetSplash()->mVisible);
    EXPECT_TRUE(engine.IsSplashShowing());
    EXPECT_FALSE(engine.GetMenu()->mVisible);
    EXPECT_FALSE(engine.GetLoadScreen()->mVisible);
    EXPECT_FALSE(GetConfirmBox()->mVisible);
    // The custom cursor rests while the splash shows.
    EXPECT_FALSE(engine.GetCursors()->IsEnabled());
    EXPECT_EQ(started.Manager().mFocusWidget, engine.GetSplash());
}

TEST(KtBoard_Splash, PicturesAreTheChildDialogsWithABackground)
{
    DataFolder folder;
    StartedEngine started(folder);
    KtBoard_Splash* splash = started.Engine().GetSplash();
    // An assertion that stops the test, because the lines below index both pictures.
    ASSERT_EQ(splash->GetPictures().size(), 2u);
    EXPECT_EQ(splash->GetPictures()[0]->GetName(), "pic1");
    EXPECT_EQ(splash->GetPictures()[1]->GetName(), "pic2");
    // The dialog no_picture has no background, so it is missing from GetPictures, yet it is still
    // a child of the splash. All three dialogs stay hidden; the drawing test below gets its
    // picture from the splash's own Draw.
    for (const char* name : {"pic1", "no_picture", "pic2"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(splash->GetChild(name), nullptr);
        EXPECT_FALSE(splash->GetChild(name)->mVisible);
    }
    // A picture waits fully transparent until its turn comes.
    EXPECT_FLOAT_EQ(splash->GetPictures()[1]->GetAlpha(), 0.0f);
}

TEST(KtBoard_Splash, CloseIsIgnoredUntilItEndsThenTheMenuShowsAndCloseAsks)
{
    struct Case
    {
        const char* name;
        // One way to bring the splash to its end. It must get past both pictures, since the checks
        // after it expect the timeline to be over.
        std::function<void(TestEngine&, KtBoard_Splash&)> skip;
    };
    const Case cases[] = {
        {"keys",
         [](TestEngine&, KtBoard_Splash& splash) {
             // One key ends one picture, not the whole splash: space moves from index 0 to 1, and
             // Escape then ends the second picture.
             splash.KeyDown(0x20);
             EXPECT_EQ(splash.GetTimeline().GetIndex(), 1);
             splash.KeyDown(0x1B);
         }},
        {"clicks on the pictures",
         [](TestEngine&, KtBoard_Splash& splash) {
             // The click goes to the picture's dialog and not to the splash, yet the splash's
             // timeline must move on.
             splash.GetPictures()[0]->MouseDown(5, 5, 0, 1);
             EXPECT_EQ(splash.GetTimeline().GetIndex(), 1);
             splash.GetPictures()[1]->MouseDown(5, 5, 1, 1);
         }},
        {"time",
         [](TestEngine& engine, KtBoard_Splash& splash) {
             // The limit of 2000 updates keeps a splash that does not end from hanging the test;
             // the visibility check after the call then fails instead.
             for (int i = 0; i < 2000 && splash.mVisible; ++i)
                 engine.DoUpdateFrames();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an engine of its own, because a splash that has ended cannot be ended
        // again by the next case.
        DataFolder folder;
        StartedEngine started(folder);
        TestEngine& engine = started.Engine();
        KtBoard_Splash& splash = *engine.GetSplash();
        // A close request while the splash shows must neither ask the player nor spoil the ending
        // that follows.
        engine.Shutdown();
        EXPECT_EQ(engine.questions, 0);

        c.skip(engine, splash);
        EXPECT_FALSE(splash.mVisible);
        EXPECT_TRUE(splash.GetTimeline().IsOver());
        EXPECT_TRUE(engine.GetMenu()->mVisible);
        EXPECT_TRUE(engine.GetCursors()->IsEnabled());
        // The splash gives up the keyboard focus when it ends, and the menu does not take it.
        EXPECT_EQ(started.Manager().mFocusWidget, nullptr);

        // The reply has to be queued before Shutdown puts its question. Answer 0 refuses, so one
        // question is counted and the engine does not go on to shut down.
        engine.answers.push_back(0);
        engine.Shutdown();
        EXPECT_EQ(engine.questions, 1);
        EXPECT_FALSE(engine.IsShutdownSet());
    }
}

TEST(KtBoard_Splash, WithoutPicturesItEndsOnItsFirstUpdate)
{
    DataFolder folder;
    // The file is written before the engine starts, since the screens are built from it during
    // loading. The splash here has one child dialog, but without a background it does not count as
    // a picture.
    folder.Write("cfg/ui.xml", R"(<root>
      <element type="ktdialog" name="splash" x="0" y="0" width="1024" height="768">
        <element type="ktdialog" name="plain" x="0" y="0" width="10" height="10"/>
      </element>
      <element type="ktdialog" name="global_bkg" x="0" y="0" width="1024" height="768"/>
    </root>)");
    StartedEngine started(folder);
    TestEngine& engine = started.Engine();
    ASSERT_TRUE(engine.GetSplash()->GetPictures().empty());
    // A single call is enough: with no picture to wait for, the splash must not stay up as an
    // empty black screen.
    engine.DoUpdateFrames();
    EXPECT_FALSE(engine.GetSplash()->mVisible);
    EXPECT_TRUE(engine.GetMenu()->mVisible);
}

TEST(KtBoard_Splash, DrawsTheCurrentPictureStretchedOverBlack)
{
    DataFolder folder;
    StartedEngine started(folder);
    TestEngine& engine = started.Engine();
    KtBoard_Splash& splash = *engine.GetSplash();
    Kesto::MemoryImage screen;
    screen.Create(1024, 768);
    // Each call draws the splash afresh and then reads one pixel, so it sees the state after the
    // latest NextPicture. Rows follow one another, 1024 pixels each: (512, 384) is at 384 * 1024 +
    // 512 = 393728.
    auto drawn = [&](int x, int y) {
        Kesto::Graphics g(&screen);
        splash.Draw(&g);
        return screen.GetPixels()[y * 1024 + x];
    };
    // The first picture (a red 4 x 3 picture) stretched over the whole screen, then the second
    // (green), then black alone once the splash has ended.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{512, 384}, std::pair{1023, 767}}) {
        // Red is in bits 16 to 23 and green in bits 8 to 15. The 4 x 3 picture grows 256 times
        // each way, so the point (1023, 767) shows whether its last column and row reach the
        // screen's edge. The tolerance of 2 leaves room for rounding.
        const uint32_t p = drawn(x, y);
        EXPECT_NEAR(int(p >> 16 & 0xFF), 200, 2) << x << "," << y;
        EXPECT_NEAR(int(p >> 8 & 0xFF), 10, 2) << x << "," << y;
    }
    splash.NextPicture();
    const uint32_t second = drawn(700, 700);
    EXPECT_NEAR(int(second >> 16 & 0xFF), 10, 2);
    EXPECT_NEAR(int(second >> 8 & 0xFF), 200, 2);
    splash.NextPicture();
    // Past the last picture Draw still fills the screen with opaque black, so nothing of the green
    // picture remains. No scaling is involved, and the values must match exactly.
    EXPECT_EQ(drawn(0, 0), 0xFF000000u);
    EXPECT_EQ(drawn(1023, 767), 0xFF000000u);
}

TEST(KtBoard_LoadScreen, ShowsTheCafePictureOfTheLevelAboveEverything)
{
    DataFolder folder;
    StartedEngine started(folder);
    TestEngine& engine = started.Engine();
    KtBoard_LoadScreen& load = *engine.GetLoadScreen();
    // The fixture supplies all three pictures; the checks below dereference them.
    for (int id = 0; id < 3; ++id)
        ASSERT_NE(load.GetPicture(id), nullptr) << id;
    // The menu is made visible first, so that the check after ShowLoadScreen proves that the call
    // hides it.
    engine.GetMenu()->SetVisible(true);

    engine.ShowLoadScreen(2, 17);
    EXPECT_TRUE(load.mVisible);
    // At start-up the load screen is the sixth child. Showing it moves it to the end of the list,
    // above the others.
    EXPECT_EQ(started.Manager().GetChildren().back(), &load);
    EXPECT_EQ(started.Manager().mFocusWidget, &load);
    EXPECT_FALSE(engine.GetMenu()->mVisible);
    EXPECT_FALSE(load.GetPicture(0)->IsVisible());
    EXPECT_TRUE(load.GetPicture(1)->IsVisible());
    EXPECT_FALSE(load.GetPicture(2)->IsVisible());

    // Called again while already showing, it must swap the pictures and hide the old one. With the
    // first argument 2, level 16 takes picture 0 and level 17 takes picture 1.
    engine.ShowLoadScreen(2, 16);
    EXPECT_TRUE(load.GetPicture(0)->IsVisible());
    EXPECT_FALSE(load.GetPicture(1)->IsVisible());
    engine.HideLoadScreen();
    EXPECT_FALSE(load.mVisible);
}

TEST(KtBoard_LoadScreen, SkipsPicturesTheElementLacks)
{
    DataFolder folder;
    // The element has normal and normal3 but nothing between them. The third picture must keep
    // index 2 and not slide down into the gap, which stays null.
    folder.Write("cfg/ui.xml", R"(<root>
      <texture id="pic_a" file="images\a.png"/>
      <element type="ktdialog" name="load_screen" x="0" y="0" width="1024" height="768">
        <texture id="normal" texture="pic_a"/>
        <texture id="normal3" texture="pic_a"/>
      </element>
    </root>)");
    StartedEngine started(folder);
    KtBoard_LoadScreen& load = *started.Engine().GetLoadScreen();
    EXPECT_EQ(load.GetPicture(1), nullptr);
    ASSERT_NE(load.GetPicture(2), nullptr);
    // Selecting a missing picture shows none and must not fall back on another. Level 17 meets the
    // gap, level 36 shows neither of the two pictures there are, and level 40 shows index 2.
    for (auto [picture, level] : {std::pair{2, 17}, std::pair{3, 36}, std::pair{3, 40}}) {
        load.SelectPicture(picture, level);
        EXPECT_FALSE(load.GetPicture(0)->IsVisible());
        EXPECT_EQ(load.GetPicture(2)->IsVisible(), level == 40);
    }
}

TEST(KtBoard_Menu, CarriesBothElementsInOneDialog)
{
    DataFolder folder;
    StartedEngine started(folder);
    KtBoard_Menu& menu = *started.Engine().GetMenu();
    // Two textures share the id 0. Both are kept, so one element's texture does not replace the
    // other's.
    EXPECT_EQ(menu.GetTextures().count(0), 2u);
    EXPECT_NE(menu.GetChild("book"), nullptr);
    // An attribute both give takes the second's value.
    EXPECT_EQ(menu.GetStoredRect().mX, 10);
}

// The map joins the application's menu book.
TEST(KtBoard_Career, EveryChangeOfPlayerMakesTheMapReadTheProgressAgain)
{
    DataFolder folder;
    EngineRig rig;
    rig.engine->Init();
    rig.engine->LoadAndHandOver();
    KtBoard_Career* map = rig.engine->GetCareerMap();
    ASSERT_NE(map, nullptr);
    KtBoard_MainMenu* menu = rig.engine->GetMainMenu();
    // The main menu reaches the map through its seam, which must hold the same object the engine
    // owns.
    EXPECT_EQ(menu->Seam().careerMap, map);
    map->SetDay(4);
    // Checked before the call on the next line, since the hook has to be filled in for it to work.
    ASSERT_TRUE(menu->Seam().forgetCareerDay);
    menu->Seam().forgetCareerDay();
    // The value -1 means that no day is remembered, so the day 4 of the former player cannot carry
    // over to the next one.
    EXPECT_EQ(map->GetDay(), -1);
}

TEST(KtBoard_Briefing, TheGameClockStandsStillWhileItIsOpen)
{
    DataFolder folder;
    // The level files are laid over the data folder before the engine starts. Files already there
    // are replaced, because the copy would otherwise fail on them.
    fs::copy(fs::path(KESTO_TEST_FIXTURES) / "board" / "levels", folder.Path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    EngineRig rig;
    TestEngine& engine = *rig.engine;
    engine.Init();
    engine.LoadAndHandOver();
    engine.EndSplash();
    KtBoard_Game3& board = *engine.GetBoard();
    // Set before StartLevel, so that the test does not have to wait for a load in the background.
    board.SetSynchronousLoading(true);
    board.StartLevel(2, false);
    engine.DoUpdateFrames();
    // The level's start cutscene, then its briefing, come first.
    if (board.IsComixShown())
        board.GetCutscenePlayer()->Close();
    // The level opens its own briefing; it is put away to reach a state in which the board can be
    // played, which the next line makes sure of.
    board.GetBriefing()->Hide();
    ASSERT_TRUE(board.CanPlay());
    Kesto::WidgetManager& manager = *Kesto::WidgetManager::OfApp(&engine);

    KtBoard_Briefing& briefing = *engine.GetBriefing();
    // Showing the briefing adds a modal layer and takes the focus, and the board stops being
    // playable.
    briefing.Show();
    EXPECT_FALSE(board.CanPlay());
    EXPECT_TRUE(manager.HasModalLayers());
    EXPECT_EQ(manager.mFocusWidget, &briefing);
    // The clock is global and has run since the level began, so the test compares it with this
    // value and not with zero.
    const float before = gameTime;
    for (int i = 0; i < 5; ++i)
        engine.DoUpdateFrames();
    EXPECT_FLOAT_EQ(gameTime, before);

    // The start button is pressed through its id. That removes the modal layer and gives the focus
    // back to the board.
    briefing.OnButton(briefing.GetStart()->GetId());
    EXPECT_TRUE(board.CanPlay());
    EXPECT_FALSE(manager.HasModalLayers());
    EXPECT_EQ(manager.mFocusWidget, &board);
    engine.DoUpdateFrames();
    // One update must already move the clock on, so it was held and not stopped for good.
    EXPECT_GT(gameTime, before);
}

} // namespace
