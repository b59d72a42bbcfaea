// The game's application in process: the start-up order, the resources the loading thread
// reads, start-up failures, the quit flow with its endings, saves that fail, the demo timer, focus
// and the input blocker.
#include "EngineTestSupport.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetManager.h"
#include "game/app/KtConfirmBoxes.h"
#include "game/effects/EffectDocument.h"
#include "game/effects/EffectServices.h"
#include "game/shell/GameLog.h"
#include "game/shell/GameRandom.h"
#include "game/shell/KtMusic.h"
#include "game/shell/KtMusicTrack.h"
#include "game/shell/KtTracks.h"
#include "game/shell/LocTable.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/CursorManager.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtFont.h"
#include "game/ui/KtText.h"
#include "platform/MessageBox.h"
#include "tests/game/shell/LogLines.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace BoardTest;

// A valid profile file with two players, a current one and both hi-score tables filled.
std::vector<uint8_t> PreparedProfileFile(bool windowed)
{
    auto storage = std::make_unique<MemoryProfileStorage>();
    MemoryProfileStorage* raw = storage.get();
    ProfileStore store(std::move(storage));
    store.Load();
    store.GetHeader().windowed = windowed ? 1 : 0;
    store.GetHeader().musicVolume = 41;
    store.GetHeader().soundVolume = 52;
    store.CreateProfile(u"Anna", [](PlayerProfile& profile) { profile.progress = 9; });
    store.CreateProfile(u"Bea", [](PlayerProfile& profile) { profile.bestScores[2] = 1234; });
    store.InsertHiScore(false, u"Bea", 5000);
    store.InsertHiScore(true, u"Anna", 1450);
    store.Save();
    return *raw->mBytes;
}

std::string ReadTextFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using ShellTest::LogLines;

TEST(KtEngine3, InitReadsTextsAndProfileBeforeTheWindowOpensInTheStoredMode)
{
    for (bool windowed : {true, false}) {
        SCOPED_TRACE(windowed);
        DataFolder folder;
        auto storage = std::make_unique<MemoryProfileStorage>();
        storage->mBytes = PreparedProfileFile(windowed);
        const std::vector<uint8_t> before = *storage->mBytes;
        EngineRig rig(std::move(storage));
        TestEngine& engine = *rig.engine;

        EXPECT_EQ(engine.mProductName, "Zavette Cafe.Gloamtide");
        EXPECT_EQ(engine.mRegistryKey, "Ostrel Games\\Zavette Cafe Gloamtide");
        EXPECT_EQ(engine.mProductVersion, "1.0");
        EXPECT_EQ(GetKtEngine3(), &engine);
        EXPECT_EQ(GetKtEngine(), &engine);

        engine.Init();
        EXPECT_EQ(engine.windows, 1);
        EXPECT_TRUE(engine.profileReadAtWindow);
        EXPECT_EQ(engine.titleAtWindow, u"Fixture Cafe");
        EXPECT_EQ(engine.windowedAtWindow, windowed);
        EXPECT_EQ(engine.mWindowed, windowed);
        EXPECT_TRUE(engine.mVSyncUpdates);
        EXPECT_EQ(KtMusic::GetVolume(), 41);
        // The sound device is up and the effect document is read.
        EXPECT_TRUE(rig.sound->IsInitialised());
        EXPECT_EQ(GetEffectNames(), std::vector<std::string>{"dlg_still"});
        // Reading a valid file writes it back unchanged.
        EXPECT_EQ(*rig.storage->mBytes, before);
        EXPECT_EQ(rig.profiles.GetProfile().GetName(), u"Bea");
    }
}

// While a demo records, the game's generator starts from the demo's seed.
TEST(KtEngine3, DemoSeedStartsTheGameGenerator)
{
    DataFolder folder;
    EngineRig rig;
    TestEngine& engine = *rig.engine;
    rig.fakes.clock.Set(4321);
    SeedGameRandom(99);
    engine.StartDemoRecording((folder.Path() / "seed.dmo").string());
    engine.Init();
    ASSERT_FALSE(engine.IsShutdownSet());
    const uint32_t seed = engine.mRandomSeed;
    EXPECT_EQ(seed, 4321u);
    const int game[] = {NextGameRandom(), NextGameRandom()};
    SeedGameRandom(seed);
    EXPECT_EQ(NextGameRandom(), game[0]);
    EXPECT_EQ(NextGameRandom(), game[1]);
}

TEST(KtEngine3, FirstStartWritesTheDefaultProfileFile)
{
    DataFolder folder;
    EngineRig rig;
    rig.engine->Init();
    ASSERT_TRUE(rig.storage->mBytes.has_value());
    EXPECT_FALSE(rig.profiles.HasProfile());
    EXPECT_FALSE(rig.engine->mWindowed);
}

TEST(KtEngine3, LoadingFillsTheManagersAndTheMainThreadHandsOver)
{
    DataFolder folder;
    EngineRig rig;
    TestEngine& engine = *rig.engine;
    engine.Init();
    engine.StartLoadingThread();
    engine.WaitForLoadingThread();
    EXPECT_EQ(GetCallbackParamDecls().count("EffectJumpUp"), 1u);
    EXPECT_NE(engine.GetMusicManager()->FindStream("main_menu"), nullptr);
    EXPECT_EQ(engine.GetTextures()->Size(), 6u);
    EXPECT_EQ(engine.GetCursors()->Size(), 1u);
    // The custom cursor waits for the main thread.
    EXPECT_FALSE(engine.GetCursors()->IsEnabled());
    EXPECT_FALSE(engine.mLoadingCompleted);

    engine.DoUpdateFrames();
    EXPECT_TRUE(engine.mLoadingCompleted);
    EXPECT_EQ(engine.GetCursors()->GetCurrentMode(), "normal");
    // The splash shows now; the custom cursor is drawn again after it.
    EXPECT_TRUE(engine.IsSplashShowing());
    EXPECT_FALSE(engine.GetCursors()->IsEnabled());
    engine.EndSplash();
    EXPECT_TRUE(engine.GetCursors()->IsEnabled());
    EXPECT_EQ(engine.GetExitCode(), 0);
    EXPECT_FALSE(engine.IsShutdownSet());
}

// Once the loading thread has read the cursors it chooses the game's "normal" one: from the next
// step on the system's arrow is gone (the engine's cursor 12 is an empty picture), while the
// game draws its own only when loading is over. The loader itself leaves the window system alone.
TEST(KtEngine3, TheCursorChosenWhileLoadingTakesTheArrowAwayAtTheNextStep)
{
    DataFolder folder;
    EngineRig rig;
    TestEngine& engine = *rig.engine;
    engine.Init();
    ASSERT_FALSE(engine.IsShutdownSet());
    EXPECT_EQ(engine.GetCursorNumber(), 0);
    // The loader's work on this thread; the loading thread would also mark loading as done.
    engine.LoadResources();
    EXPECT_EQ(engine.GetCursorNumber(), 0);
    engine.DoUpdateFrames();
    EXPECT_FALSE(engine.mLoadingCompleted);
    EXPECT_EQ(engine.GetCursorNumber(), 12);
    EXPECT_EQ(engine.GetCursors()->GetCurrentMode(), "normal");
    EXPECT_FALSE(engine.GetCursors()->IsEnabled());
}

// The level's pause menu is built with the board, after its HUD and before its upgrade shop, and
// so before the screens that follow the board: a ui.xml that lacks all three says so in that
// order.
TEST(KtEngine3, ThePauseMenuIsBuiltWithTheBoardBeforeItsShopAndTheScreens)
{
    std::string ui = ReadTextFile(fs::path(KESTO_TEST_FIXTURES) / "board" / "startup" / "cfg" / "ui.xml");
    const char* const gone[] = {"escape_menu", "upgrade_menu", "load_screen"};
    for (const char* name : gone) {
        const std::string from = std::string("name=\"") + name + "\"";
        for (size_t at = ui.find(from); at != std::string::npos; at = ui.find(from, at))
            ui.replace(at, from.size(), std::string("name=\"") + name + "_gone\"");
    }
    DataFolder folder;
    folder.Write("cfg/ui.xml", ui);
    EngineRig rig;
    LogLines log;
    TestEngine& engine = *rig.engine;
    engine.Init();
    engine.LoadAndHandOver();
    EXPECT_EQ(engine.GetExitCode(), 0);
    std::vector<size_t> at;
    for (const char* name : gone) {
        const std::string line = std::string("WARNING: dialog \"") + name + "\" is not in the document";
        const auto found = std::find(log.lines.begin(), log.lines.end(), line);
        ASSERT_NE(found, log.lines.end()) << line;
        at.push_back(size_t(found - log.lines.begin()));
    }
    EXPECT_LT(at[0], at[1]);
    EXPECT_LT(at[1], at[2]);
}

TEST(KtEngine3, MissingOrRootlessConfigurationStopsWithExitCode1)
{
    struct Case
    {
        const char* file;
        const char* text; // null: the file is removed
        // ERROR lines: the failure, and the loader's own line where it writes one.
        int errors = 1;
    };
    const Case cases[] = {
        {"cfg/ui.xml", nullptr},
        {"cfg/ui.xml", "<?xml version=\"1.0\"?><other/>"},
        {"cfg/ui.xml", "<root><unclosed></root>"},
        {"cfg/cfg.xml", nullptr},
        {"cfg/cfg.xml", "<config/>"},
        // Without its texts the game would run with bare text ids.
        {"cfg/loc.xml", nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.text ? c.text : "(missing)"));
        DataFolder folder;
        if (c.text) {
            folder.Write(c.file, c.text);
        } else {
            fs::remove(folder.Path() / c.file);
        }
        auto storage = std::make_unique<MemoryProfileStorage>();
        storage->mBytes = PreparedProfileFile(true);
        EngineRig rig(std::move(storage));
        LogLines log;
        TestEngine& engine = *rig.engine;
        engine.Init();
        const std::vector<uint8_t> loaded = *rig.storage->mBytes;
        engine.GetProfiles().GetHeader().musicVolume = 3;

        engine.LoadAndHandOver();
        EXPECT_EQ(engine.GetExitCode(), 1);
        EXPECT_TRUE(engine.IsShutdownSet());
        EXPECT_EQ(log.Count("ERROR: "), c.errors);
        ASSERT_EQ(rig.fakes.boxes.shown.size(), 1u);
        const auto& box = rig.fakes.boxes.shown.back();
        EXPECT_EQ(box.style & 0xF0, Kesto::Platform::kMbIconError);
        EXPECT_NE(std::string(box.text.begin(), box.text.end()).find("The game's data is damaged"), std::string::npos);
        EXPECT_EQ(*rig.storage->mBytes, loaded);
        // Nothing asks: the question is for a running game.
        EXPECT_EQ(engine.questions, 0);
    }
}

// A picture file that is missing leaves its id out, silently, and an image font whose descriptor
// is missing stays, drawing nothing: the game starts without them, with no box.
TEST(KtEngine3, AMissingPictureOrFontDescriptorDoesNotStopTheStart)
{
    const std::string ui = ReadTextFile(fs::path(KESTO_TEST_FIXTURES) / "board" / "startup" / "cfg" / "ui.xml");
    const std::string withFont =
        std::string(ui).insert(ui.find("<cursors"), "<font name=\"f\" type=\"Image\" face=\"fonts\\none.txt\"/>\n");
    struct Case
    {
        const char* file;
        const char* text; // null: the file is removed
        size_t textures;
    };
    const Case cases[] = {
        {"images/a.png", nullptr, 5},
        {"cfg/ui.xml", withFont.c_str(), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DataFolder folder;
        if (c.text) {
            folder.Write(c.file, c.text);
        } else {
            fs::remove(folder.Path() / c.file);
        }
        EngineRig rig;
        LogLines log;
        TestEngine& engine = *rig.engine;
        engine.Init();
        engine.LoadAndHandOver();
        EXPECT_EQ(engine.GetExitCode(), 0);
        EXPECT_FALSE(engine.IsShutdownSet());
        EXPECT_EQ(log.Count("ERROR: "), 0);
        EXPECT_EQ(engine.GetTextures()->Size(), c.textures);
        EXPECT_FALSE(engine.GetTextures()->GetHandle("pic_b").GetDesc() == nullptr);
        EXPECT_EQ(engine.GetTextures()->GetHandle("pic_a").GetDesc() == nullptr, c.text == nullptr);
        EXPECT_TRUE(rig.fakes.boxes.shown.empty());
        EXPECT_EQ(engine.GetFonts()->GetFont("f") != nullptr, c.text != nullptr);
        EXPECT_TRUE(engine.IsSplashShowing());
    }
}

TEST(KtEngine3, CloseIsIgnoredWhileLoadingAndNoKeepsPlayingWithoutSaving)
{
    DataFolder folder;
    auto storage = std::make_unique<MemoryProfileStorage>();
    storage->mBytes = PreparedProfileFile(false);
    EngineRig rig(std::move(storage));
    TestEngine& engine = *rig.engine;
    engine.Init();
    const std::vector<uint8_t> stored = *rig.storage->mBytes;
    engine.GetProfiles().GetHeader().musicVolume = 77;

    engine.Shutdown();
    EXPECT_EQ(engine.questions, 0);
    EXPECT_FALSE(engine.IsShutdownSet());

    engine.LoadAndHandOver();
    engine.EndSplash();
    for (int answer : {0, INT_MAX}) {
        engine.answers.push_back(answer);
        engine.Shutdown();
        EXPECT_FALSE(engine.IsShutdownSet());
        EXPECT_EQ(*rig.storage->mBytes, stored);
    }
    EXPECT_EQ(engine.questions, 2);
    EXPECT_TRUE(rig.fakes.urls.opened.empty());
}

// A screen saver's close request ends the game wherever it comes, with no question: while the
// data loads (a dropped close would leave the saver with nothing to end it), during the splash
// and on the menus. The player's file is saved as a yes would save it.
TEST(KtEngine3, AScreenSaverClosesWithoutTheQuestion)
{
    enum class Stage { Loading, Splash, Menus };
    for (Stage stage : {Stage::Loading, Stage::Splash, Stage::Menus}) {
        SCOPED_TRACE(int(stage));
        DataFolder folder;
        auto storage = std::make_unique<MemoryProfileStorage>();
        storage->mBytes = PreparedProfileFile(false);
        EngineRig rig(std::move(storage));
        TestEngine& engine = *rig.engine;
        engine.ReadCommandLine("zavette-cafe -screensaver");
        ASSERT_TRUE(engine.IsScreenSaverMode());
        engine.Init();
        engine.GetProfiles().GetHeader().musicVolume = 77;
        if (stage != Stage::Loading)
            engine.LoadAndHandOver();
        if (stage == Stage::Menus)
            engine.EndSplash();
        ASSERT_EQ(engine.IsSplashShowing(), stage == Stage::Splash);

        engine.Shutdown();
        EXPECT_TRUE(engine.IsShutdownSet());
        EXPECT_EQ(engine.questions, 0);
        EXPECT_TRUE(rig.fakes.urls.opened.empty());
        auto saved = std::make_unique<MemoryProfileStorage>();
        saved->mBytes = rig.storage->mBytes;
        ProfileStore reread(std::move(saved));
        reread.Load();
        EXPECT_EQ(reread.GetHeader().musicVolume, 77);
    }
}

TEST(KtEngine3, YesSavesHandlesPlayUrlAndEnds)
{
    struct Case
    {
        const char* playUrl; // null: no file
        bool wgame;
        std::vector<std::string> opened;
        int warnings;
    };
    const Case cases[] = {
        {nullptr, false, {}, 0},
        {"[InternetShortcut]\r\nURL=https://example.org/cafe\r\n", false, {"https://example.org/cafe"}, 0},
        {"[InternetShortcut]\nurl = HTTP://example.org/more\n", false, {"HTTP://example.org/more"}, 0},
        {"[InternetShortcut]\r\nURL=file:///etc/passwd\r\n", false, {}, 1},
        {"[InternetShortcut]\r\nURL=javascript:alert(1)\r\n", false, {}, 1},
        {"no address here", false, {}, 1},
        {nullptr, true, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playUrl ? c.playUrl : "(no play.url)");
        DataFolder folder;
        if (c.playUrl)
            folder.Write("play.url", c.playUrl);
        if (c.wgame)
            folder.Write("fscommand/wgame.exe", "MZ");
        EngineRig rig;
        LogLines log;
        TestEngine& engine = *rig.engine;
        engine.Init();
        engine.LoadAndHandOver();
        engine.EndSplash();
        engine.GetProfiles().GetHeader().musicVolume = 77;

        engine.answers.push_back(1);
        engine.Shutdown();
        EXPECT_TRUE(engine.IsShutdownSet());
        EXPECT_EQ(engine.GetExitCode(), 0);
        EXPECT_EQ(rig.fakes.urls.opened, c.opened);
        EXPECT_EQ(log.Count("WARNING: "), c.warnings);
        ProfileStore reread(std::make_unique<MemoryProfileStorage>(*rig.storage));
        reread.Load();
        EXPECT_EQ(reread.GetHeader().musicVolume, 77);
    }
}

// The quit opens the page play.url named when the session was recorded: its playback takes the
// file's contents from the recording, whatever the file says now.
TEST(KtEngine3, PlaybackOpensTheRecordedPlayUrl)
{
    DataFolder folder;
    const std::string demo = (folder.Path() / "quit.dmo").string();
    folder.Write("play.url", "[InternetShortcut]\r\nURL=https://example.org/recorded\r\n");
    {
        EngineRig rig;
        TestEngine& engine = *rig.engine;
        engine.StartDemoRecording(demo);
        engine.Init();
        engine.LoadAndHandOver();
        engine.EndSplash();
        engine.answers.push_back(1);
        engine.Shutdown();
        EXPECT_EQ(rig.fakes.urls.opened, std::vector<std::string>{"https://example.org/recorded"});
    }
    folder.Write("play.url", "[InternetShortcut]\r\nURL=https://example.org/changed\r\n");
    EngineRig rig;
    TestEngine& engine = *rig.engine;
    engine.StartDemoPlayback(demo);
    engine.Init();
    ASSERT_FALSE(engine.IsShutdownSet());
    // Playback holds the updates until the recorded end of the loading comes due.
    engine.StartLoadingThread();
    engine.WaitForLoadingThread();
    for (int i = 0; i < 10 && !engine.IsLoadingCompleted(); ++i) {
        engine.DemoPlayCommands();
        engine.DoUpdateFrames();
    }
    ASSERT_TRUE(engine.IsLoadingCompleted());
    engine.EndSplash();
    engine.answers.push_back(1);
    engine.Shutdown();
    EXPECT_EQ(rig.fakes.urls.opened, std::vector<std::string>{"https://example.org/recorded"});
}

TEST(KtEngine3, SignalsAndTheDemoTimerEndWithoutTheQuestionAndSaveAtAnyStage)
{
    enum class Stage
    {
        BeforeInit,
        Loading,
        Loaded,
        Question
    };
    for (Stage stage : {Stage::BeforeInit, Stage::Loading, Stage::Loaded, Stage::Question}) {
        SCOPED_TRACE(static_cast<int>(stage));
        DataFolder folder;
        folder.Write("play.url", "[InternetShortcut]\nURL=https://example.org/\n");
        auto storage = std::make_unique<MemoryProfileStorage>();
        storage->mBytes = PreparedProfileFile(true);
        const std::vector<uint8_t> prepared = *storage->mBytes;
        EngineRig rig(std::move(storage));
        TestEngine& engine = *rig.engine;
        if (stage == Stage::BeforeInit) {
            engine.ShutdownRequestFlag().store(true);
            engine.Init();
            engine.Run();
            EXPECT_FALSE(engine.IsProfileRead());
            EXPECT_EQ(engine.windows, 0);
            EXPECT_EQ(*rig.storage->mBytes, prepared);
            continue;
        }
        engine.Init();
        engine.GetProfiles().GetHeader().musicVolume = 66;
        // Loaded: the splash is showing.
        if (stage != Stage::Loading)
            engine.LoadAndHandOver();
        if (stage == Stage::Question) {
            engine.EndSplash();
            // The request comes while the question waits; the question then has no answer.
            engine.onQuestion = [&] {
                engine.ShutdownRequestFlag().store(true);
                engine.PaceFrame(true);
            };
            engine.Shutdown();
        } else {
            engine.ShutdownRequestFlag().store(true);
            engine.PaceFrame(true);
        }
        EXPECT_TRUE(engine.IsShutdownSet());
        EXPECT_EQ(engine.questions, stage == Stage::Question ? 1 : 0);
        EXPECT_TRUE(rig.fakes.urls.opened.empty());
        ProfileStore reread(std::make_unique<MemoryProfileStorage>(*rig.storage));
        reread.Load();
        EXPECT_EQ(reread.GetHeader().musicVolume, 66);
        EXPECT_EQ(reread.GetHiScoreTable(false)[0].score, 5000);
        EXPECT_EQ(reread.GetHiScoreTable(true)[0].score, 1450);
        std::vector<PlayerProfile> players;
        reread.ListProfiles(players);
        EXPECT_EQ(players.size(), 2u);
    }
}

TEST(KtEngine3, LoadingStopsOnceTheProgramIsAskedToEnd)
{
    DataFolder folder;
    EngineRig rig;
    TestEngine& engine = *rig.engine;
    engine.Init();
    engine.ShutdownRequestFlag().store(true);
    engine.StartLoadingThread();
    engine.WaitForLoadingThread();
    EXPECT_EQ(engine.GetTextures()->Size(), 0u);
    EXPECT_EQ(engine.GetMusicManager()->FindStream("main_menu"), nullptr);
    EXPECT_EQ(engine.GetStartupError(), "");
}

// An engine on the fakes without archives whose demo timer ends it 500 ms after Init.
static KtEngineSetup DemoTimerSetup(KestoTest::FakeServices& fakes, ProfileStore& profiles)
{
    KtEngineSetup setup;
    setup.services = fakes.Services();
    setup.soundLibrary = std::make_unique<RecordingSoundLibrary>();
    setup.profiles = &profiles;
    setup.mountArchives = false;
    setup.exitAfterMs = 500;
    return setup;
}

TEST(KtEngine3, DemoTimerRaisesTheRequestOnceItsTimeHasCome)
{
    DataFolder folder;
    KestoTest::TempConfigHome config;
    KestoTest::FakeServices fakes;
    ProfileStore profiles(std::make_unique<MemoryProfileStorage>());
    KtEngineSetup setup = DemoTimerSetup(fakes, profiles);
    {
        struct Engine : KtEngine3
        {
            using KtEngine3::KtEngine3;
            void CreateMainWindow() override {}
            bool KeepCurrentDirectory(const std::string&) override { return true; }
        } engine(std::move(setup));
        engine.mSingleInstanceEnforced = false;
        engine.Init();
        fakes.clock.Advance(499);
        engine.UpdateApp();
        EXPECT_FALSE(engine.IsShutdownRequested());
        fakes.clock.Advance(1);
        engine.UpdateApp();
        EXPECT_TRUE(engine.IsShutdownRequested());
    }
}

// The timer fires in steps that run no update too (a playback held at its end or before its
// first update).
TEST(KtEngine3, DemoTimerFiresInStepsWithoutUpdates)
{
    DataFolder folder;
    KestoTest::TempConfigHome config;
    KestoTest::FakeServices fakes;
    ProfileStore profiles(std::make_unique<MemoryProfileStorage>());
    KtEngineSetup setup = DemoTimerSetup(fakes, profiles);
    {
        struct Engine : KtEngine3
        {
            using KtEngine3::KtEngine3;
            void CreateMainWindow() override {}
            bool KeepCurrentDirectory(const std::string&) override { return true; }
            // No update ever runs.
            bool DoUpdateFrames() override { return false; }
        } engine(std::move(setup));
        engine.mSingleInstanceEnforced = false;
        engine.Init();
        fakes.clock.Advance(500);
        const int updates = engine.mUpdateCount;
        engine.ProcessStep(nullptr);
        EXPECT_EQ(engine.mUpdateCount, updates);
        EXPECT_TRUE(engine.IsShutdownRequested());
    }
}

TEST(KtEngine3, FocusPausesAndResumesAllSound)
{
    DataFolder folder;
    EngineRig rig;
    rig.engine->Init();
    rig.engine->OnLostFocus();
    EXPECT_TRUE(rig.sound->IsPausedAll());
    rig.engine->OnGotFocus();
    EXPECT_FALSE(rig.sound->IsPausedAll());
}

TEST(KtEngine3, EveryUpdateStepAdvancesTheMusicFades)
{
    DataFolder folder;
    EngineRig rig;
    TestEngine& engine = *rig.engine;
    engine.Init();
    engine.LoadAndHandOver();
    engine.GetMusicManager()->Change("main_menu");
    KtMusicTrack* track = engine.GetMusicManager()->FindStream("main_menu")->GetCurrent();
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->GetChannel(), 0);
    const float start = track->GetLevel();
    for (int i = 0; i < 500; ++i)
        engine.DoUpdateFrames();
    EXPECT_LT(start, 0.5f);
    // A track started with a fade is heard once the fade is through.
    EXPECT_FLOAT_EQ(track->GetLevel(), 1.0f);
}

TEST(KtEngine3, SwitchingTheWindowModeIsKeptForTheProfileFile)
{
    DataFolder folder;
    EngineRig rig;
    TestEngine& engine = *rig.engine;
    engine.Init();
    ASSERT_FALSE(engine.mWindowed);
    engine.SwitchScreenMode(true, false, false);
    EXPECT_EQ(rig.profiles.GetHeader().windowed, 1);
    engine.answers.push_back(1);
    engine.LoadAndHandOver();
    engine.EndSplash();
    engine.Shutdown();
    ProfileStore reread(std::make_unique<MemoryProfileStorage>(*rig.storage));
    reread.Load();
    EXPECT_EQ(reread.GetHeader().windowed, 1);
}

TEST(KtEngine3, InputBlockerCoversTheScreenAboveEverythingWhileLocked)
{
    DataFolder folder;
    EngineRig rig;
    TestEngine& engine = *rig.engine;
    auto* manager = Kesto::WidgetManager::OfApp(&engine);
    ASSERT_NE(manager, nullptr);
    Kesto::Widget* blocker = engine.GetInputBlocker();
    ASSERT_NE(blocker, nullptr);
    EXPECT_FALSE(blocker->mVisible);
    EXPECT_EQ(blocker->GetRect(), Kesto::IntRect(0, 0, 1024, 768));

    Kesto::Widget other;
    other.Resize(0, 0, 100, 100);
    manager->AddChild(&other);
    // The effect functions reach it through their services.
    GetEffectServices().showInputBlocker();
    EXPECT_TRUE(blocker->mVisible);
    EXPECT_EQ(manager->GetChildren().back(), blocker);
    GetEffectServices().hideInputBlocker();
    EXPECT_FALSE(blocker->mVisible);
    manager->RemoveChild(&other);
}

TEST(KtEngine3, DestructionReleasesTheProcessRegistrations)
{
    DataFolder folder;
    EngineRig rig;
    rig.engine->Init();
    rig.engine->LoadAndHandOver();
    EXPECT_EQ(&GetLocTable(), rig.engine->GetLoc());
    rig.engine.reset();
    EXPECT_EQ(GetKtEngine(), nullptr);
    EXPECT_EQ(GetKtEngine3(), nullptr);
    EXPECT_EQ(GetMusic(), nullptr);
    EXPECT_FALSE(GetEffectServices().showInputBlocker);
    EXPECT_TRUE(GetEffectNames().empty());
}

} // namespace

namespace {

// Makes the folder read-only for this process, root included (which passes over permissions but
// not over the immutable flag), or writable again; false where the file system cannot.
bool SetFolderReadOnly(const fs::path& folder, bool readOnly)
{
    if (::geteuid() != 0) {
        std::error_code error;
        fs::permissions(
            folder, readOnly ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all, error);
        return !error;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = readOnly ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Undoes a spoiled folder however the test ends.
struct Undo
{
    std::function<void()> undo;
    ~Undo()
    {
        if (undo)
            undo();
    }
};

// Asks "quit" through the real question and answers Stay: the question's second text.
std::u16string AskQuitAndStay(TestEngine& engine)
{
    engine.useRealQuestion = true;
    std::u16string asked;
    engine.onUpdate = [&] {
        KtBoard_Confirm2* box = GetConfirmBox();
        if (box && box->mVisible && box->result == kNoAnswer && box->noButton) {
            asked = box->text2->GetSourceText();
            box->ButtonDepress(box->noButton->GetId());
        }
    };
    engine.Shutdown();
    engine.onUpdate = nullptr;
    return asked;
}

int SaveNotices(const KestoTest::FakeServices& fakes)
{
    int count = 0;
    for (const auto& box : fakes.boxes.shown)
        count += Kesto::Platform::Utf16ToUtf8(box.text).rfind("Your progress cannot be saved:", 0) == 0;
    return count;
}

} // namespace

// A save that cannot reach the profile file (a full disk, a read-only folder, a folder or a pipe at
// the file's name) is told to the player once, in the engine's box, with the reason: the start's
// own save included, and however many saves fail after it. The quit question then does not say the
// progress is saved. Every save tries again; once one lands, the question says so again. A pipe at
// the name never holds the game up.
TEST(KtEngine3, ASaveThatFailsIsToldOnceAndTheQuitQuestionClaimsNoSave)
{
    const std::string file = ProfileStore::kFileName;
    struct Case
    {
        const char* name;
        // Spoils the folder for the saves (false: cannot be done here); null: the saves work.
        std::function<bool(const fs::path&)> spoil;
        std::function<void(const fs::path&)> mend;
        const char* reason;
    };
    const Case cases[] = {
        {"saves that work", nullptr, nullptr, nullptr},
        {"a full disk",
         [](const fs::path& folder) { return ::setenv("KESTO_TEST_FULL_DISK", folder.c_str(), 1) == 0; },
         [](const fs::path&) { ::unsetenv("KESTO_TEST_FULL_DISK"); }, "the disk is full."},
        {"a read-only folder", [](const fs::path& folder) { return SetFolderReadOnly(folder, true); },
         [](const fs::path& folder) { SetFolderReadOnly(folder, false); }, "\nis read-only."},
        {"a folder at the file's name",
         [file](const fs::path& folder) {
             fs::remove(folder / file);
             return fs::create_directory(folder / file);
         },
         [file](const fs::path& folder) { fs::remove_all(folder / file); }, "a folder has taken the name"},
        {"a pipe at the file's name",
         [file](const fs::path& folder) {
             fs::remove(folder / file);
             return ::mkfifo((folder / file).c_str(), 0600) == 0;
         },
         [file](const fs::path& folder) { fs::remove(folder / file); },
         "something that is not a file\nhas taken the name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder data;
        const fs::path folder = data.Path() / "profiles";
        fs::create_directories(folder);
        {
            // A player file of an earlier run.
            ProfileStore earlier(std::make_unique<DiskProfileStorage>(folder.string()));
            earlier.Load();
            earlier.CreateProfile(u"Anna");
        }
        Undo undo;
        if (c.spoil) {
            undo.undo = [&] { c.mend(folder); };
            if (!c.spoil(folder)) {
                std::fprintf(stderr, "(not run: \"%s\" cannot be made here)\n", c.name);
                continue;
            }
        }
        EngineRig rig(folder);
        TestEngine& engine = *rig.engine;
        engine.Init();
        // The start's own save: told before anything else is shown.
        ASSERT_EQ(SaveNotices(rig.fakes), c.spoil ? 1 : 0);
        if (c.spoil) {
            const auto& box = rig.fakes.boxes.shown.front();
            const std::string text = Kesto::Platform::Utf16ToUtf8(box.text);
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
            EXPECT_EQ(box.style & 0xF0, Kesto::Platform::kMbIconWarning);
            EXPECT_EQ(box.caption, u"Fixture Cafe");
        }
        engine.LoadAndHandOver();
        engine.EndSplash();
        // Later saves, in a running game.
        engine.GetProfiles().GetHeader().musicVolume = 17;
        engine.GetProfiles().Save();
        engine.DoUpdateFrames();
        engine.GetProfiles().Save();
        engine.DoUpdateFrames();
        EXPECT_EQ(SaveNotices(rig.fakes), c.spoil ? 1 : 0);
        EXPECT_EQ(engine.GetProfiles().LastSaveFailed(), c.spoil != nullptr);
        EXPECT_EQ(AskQuitAndStay(engine), c.spoil ? u"Really quit?" : u"Saved. Really quit?");
        EXPECT_FALSE(engine.IsShutdownSet());
        if (!c.spoil)
            continue;

        // Mended, the next save lands and the question says so again; nothing more is told.
        c.mend(folder);
        undo.undo = nullptr;
        engine.GetProfiles().Save();
        engine.DoUpdateFrames();
        EXPECT_FALSE(engine.GetProfiles().LastSaveFailed());
        EXPECT_EQ(AskQuitAndStay(engine), u"Saved. Really quit?");
        EXPECT_EQ(SaveNotices(rig.fakes), 1);
        ProfileStore reread(std::make_unique<DiskProfileStorage>(folder.string()));
        reread.Load();
        EXPECT_EQ(reread.GetHeader().musicVolume, 17);
    }
}

// The window's close button clicked again while the quit question is open asks nothing more: one
// question, and its Stay keeps the game running with no question left open.
TEST(KtEngine3, ACloseRequestWhileTheQuitQuestionIsOpenAsksNothingMore)
{
    DataFolder folder;
    EngineRig rig;
    TestEngine& engine = *rig.engine;
    engine.Init();
    engine.LoadAndHandOver();
    engine.EndSplash();
    engine.useRealQuestion = true;
    KtBoard_Confirm2& box = *GetConfirmBox();
    int updates = 0;
    bool leftOpen = false;
    engine.onUpdate = [&] {
        ++updates;
        if (updates == 2) {
            engine.Shutdown();
        } else if (updates == 4) {
            box.ButtonDepress(box.noButton->GetId());
        } else if (updates == 6 && box.mVisible) {
            // Stay answered only a second question: the first is back, to be answered again.
            leftOpen = true;
            box.ButtonDepress(box.noButton->GetId());
        }
    };
    engine.Shutdown();
    engine.onUpdate = nullptr;
    EXPECT_EQ(engine.questions, 1);
    EXPECT_FALSE(leftOpen) << "Stay left a question open";
    EXPECT_FALSE(box.mVisible);
    EXPECT_FALSE(engine.boxRunning);
    EXPECT_FALSE(engine.IsShutdownSet());
    // The next close request asks again.
    engine.answers.push_back(0);
    engine.useRealQuestion = false;
    engine.Shutdown();
    EXPECT_EQ(engine.questions, 2);
}
