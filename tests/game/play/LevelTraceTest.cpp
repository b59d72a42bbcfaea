// Whole levels played through the harness, compared with their golden traces.
#include "engine/app/KestoAppBase.h"
#include "game/board/ClientPictures.h"
#include "game/board/KtBoard_Game3.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtPeriodItem.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/KtWorker.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/ui/KtComix.h"
#include "game/ui/KtDialog.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/PlayTestSupport.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace PlayTest;

// A level without a schedule is over on its first update and finishes two seconds of game time
// later; the trace shows the level's items coming and going.
TEST(LevelTrace, LevelWithoutScheduleIsOverThenFinished)
{
    PlayHarness play(WithFixtureLevels());
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(99));
    KtBoard_Game3& board = *play.Board();
    EXPECT_EQ(board.GetLevel(), 99);
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsPlaying(); }, 400));
    // The finish waits 2.0 s of game time after the update that saw the level over.
    int over = -1;
    int finished = -1;
    for (const std::string& line : play.Trace().Lines()) {
        const int update = std::atoi(line.c_str());
        if (line.ends_with(" board level over"))
            over = update;
        else if (line.ends_with(" board level finished"))
            finished = update;
    }
    ASSERT_GE(over, 0);
    EXPECT_EQ(finished - over, 201);
    play.Steps(5);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "level_without_schedule.trace"));
}

// The first career level: hovering over the floor's clickable items, three clicks by name and
// a right click that empties the queue.
TEST(LevelTrace, FirstLevelHoverClicksAndRightClick)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    KtBoard_Game3& board = *play.Board();

    for (const char* name : {"table01", "wash_stand", "client_place01"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(play.HoverItem(name));
        play.Steps(3);
        ASSERT_NE(board.GetHoveredItem(), nullptr);
        EXPECT_EQ(board.GetHoveredItem()->GetName(), name);
    }
    for (const char* name : {"table02", "trash_bin", "client_sit_place01"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(play.ClickItem(name));
        play.Steps(10);
    }
    // The croissant store is not part of the first day: hidden, it takes no click.
    ASSERT_TRUE(play.ClickItem("material01"));
    play.Steps(2);
    EXPECT_EQ(FindPickItem("material01")->GetClickCount(), 0);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(play.PointOnItem("table01", &x, &y));
    play.RightClick(x, y);
    play.Steps(10);
    EXPECT_TRUE(board.GetClickQueue().empty());
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "l001_hover_clicks.trace"));
}

// A cook worked without a pause until it breaks down, left broken for three seconds, cleaned and
// back at work until its product is ready; the coffee machine becomes ready and is taken. The
// heroine's part is played by hand: she starts the worker, takes each product and uses the brush.
TEST(LevelTrace, WorkerBreaksDownIsCleanedAndAPeriodItemIsTaken)
{
    PlayHarness play(WithFixtureLevels());
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(98));
    KtWorker* worker = FindWorker("worker01");
    ASSERT_NE(worker, nullptr);
    KtItem* heroine = GetHeroine();
    ASSERT_NE(heroine, nullptr);

    const auto state = [worker](int wanted) {
        return [worker, wanted] { return worker->GetState() == wanted; };
    };
    int works = 0;
    while (worker->GetState() != KtWorker::kBroken) {
        ASSERT_LT(works, 10);
        ASSERT_TRUE(worker->Interact(heroine, true));
        worker->Interact(heroine, false);
        ++works;
        ASSERT_TRUE(play.StepUntil([worker] { return worker->GetState() != KtWorker::kWorking; }, 1000));
        if (worker->GetState() == KtWorker::kReady) {
            ASSERT_TRUE(worker->Interact(heroine, true));
            worker->Interact(heroine, false);
            worker->SetProductCode("");
        }
    }
    // 6 per second over 5 s works from 100: the fourth work breaks it.
    EXPECT_EQ(works, 4);
    const float left = worker->GetWorkTimer().GetRemaining();
    play.Steps(300);
    EXPECT_EQ(worker->GetState(), KtWorker::kBroken);
    EXPECT_NEAR(worker->GetWorkTimer().GetRemaining(), left, 0.02f);
    worker->Clean();
    EXPECT_EQ(worker->GetState(), KtWorker::kWorking);
    const int cleaned = play.Updates();
    ASSERT_TRUE(play.StepUntil(state(KtWorker::kReady), 1000));
    EXPECT_NEAR((play.Updates() - cleaned) * 0.01f, left, 0.02f);

    auto* machine = dynamic_cast<KtPeriodItem*>(FindItem("coffeemachine"));
    ASSERT_NE(machine, nullptr);
    ASSERT_TRUE(play.StepUntil([machine] { return machine->GetState() == KtPeriodItem::kReady; }, 2000));
    play.Steps(50);
    ASSERT_TRUE(machine->Interact(heroine, true));
    machine->Interact(heroine, false);
    EXPECT_EQ(machine->GetState(), KtPeriodItem::kWaiting);
    play.Steps(50);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "l098_worker_period_item.trace"));
}

// The heroine on the first level: she walks the routes to the clicked items, turns on the way,
// stands facing down on arrival, and the items her rules refuse empty her queue.
TEST(LevelTrace, FirstLevelHeroineWalks)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    auto* boss = dynamic_cast<KtBoss*>(GetHeroine());
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->GetCurrentPoint(), "start");
    const auto idle = [&] { return boss->GetQueue().empty() && !boss->IsBusy(); };

    // Empty-handed at the trash bin: refused.
    ASSERT_TRUE(play.ClickItem("trash_bin"));
    ASSERT_TRUE(play.StepUntil([&] { return !boss->GetQueue().empty(); }, 5));
    ASSERT_TRUE(play.StepUntil(idle, 1000));
    EXPECT_EQ(boss->GetCurrentPoint(), "trash_bin");
    EXPECT_EQ(boss->GetOrientation(), "b");

    // Three targets queued; a right click keeps only the one she walks to.
    for (const char* name : {"table01", "client_sit_place01", "wash_stand"})
        ASSERT_TRUE(play.ClickItem(name));
    play.Steps(3);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(play.PointOnItem("client_place02", &x, &y));
    play.RightClick(x, y);
    play.Steps(2);
    EXPECT_EQ(boss->GetQueue().size(), 1u);
    ASSERT_TRUE(play.StepUntil(idle, 1000));
    EXPECT_EQ(boss->GetCurrentPoint(), "table01");

    // The sitting customers' place on the far side.
    ASSERT_TRUE(play.ClickItem("client_sit_place02"));
    play.Steps(2);
    ASSERT_TRUE(play.StepUntil(idle, 1000));
    EXPECT_EQ(boss->GetCurrentPoint(), "client_sit_place02");
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "l001_heroine_walks.trace"));
}

// The first career level's arrivals come due on the flow clock and are placed on the free
// customers; the fourth standing customer finds the three bar places taken and waits with the
// flow (its first refusal is traced) while the two groups are seated. Chain bonuses pay money and
// start the freeze.
TEST(LevelTrace, FirstLevelArrivalsSpawnAndChainBonusesPay)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    KtBoard_Game3& board = *play.Board();
    ASSERT_TRUE(play.StepUntil([&] { return board.GetClientFlow().GetClock() >= 70.0f; }, 8000));
    EXPECT_TRUE(board.IsPlaying());
    EXPECT_FALSE(board.IsFinishPending());
    EXPECT_EQ(board.GetClientFlow().GetSpawned(0), 3);
    EXPECT_EQ(board.GetClientFlow().GetSpawned(1), 2);
    EXPECT_EQ(GetPresentClients().size(), 5u);
    EXPECT_EQ(board.GetGoals().normalGoal, 68);
    board.ApplyMiniGameBonus(0, 1);
    board.ApplyMiniGameBonus(0, 2);
    board.ApplyMiniGameBonus(4, 1);
    EXPECT_EQ(board.GetMoney(), 55);
    EXPECT_TRUE(board.IsFreezeRunning());
    play.Steps(10);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "l001_arrivals_bonuses.trace"));
}

// A survival run of the first cafe with seed 1: the flow generates its arrivals from the
// stage's templates, the same on every run.
TEST(LevelTrace, SurvivalArrivalsReplayFromTheSeed)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1, true));
    KtBoard_Game3& board = *play.Board();
    ASSERT_TRUE(play.StepUntil([&] { return board.GetClientFlow().GetClock() >= 30.0f; }, 4000));
    EXPECT_TRUE(board.IsPlaying());
    EXPECT_EQ(board.GetStageTarget(), 60);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "e001_arrivals.trace"));
}

// The first career level opens with its cutscene: the board waits behind the player, paused,
// until it closes; then the HUD shows, the cafe's music plays and the briefing waits for its
// start.
TEST(LevelTrace, FirstLevelOpensWithItsCutsceneThenTheBriefing)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1, false, 10, false));
    KtBoard_Game3& board = *play.Board();
    KtComix* player = board.GetCutscenePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(board.IsComixShown());
    EXPECT_EQ(player->GetComixName(), "intro");
    EXPECT_EQ(board.GetPauseCount(), 1);
    play.Steps(100);
    EXPECT_FALSE(board.CanPlay());
    EXPECT_EQ(board.GetClientFlow().GetClock(), 0.0f);
    player->Close();
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsComixShown(); }, 1000));
    // The briefing follows and holds the board until it is started.
    ASSERT_NE(board.GetBriefing(), nullptr);
    EXPECT_TRUE(board.GetBriefing()->mVisible);
    EXPECT_FALSE(board.CanPlay());
    ASSERT_TRUE(play.StartBriefing());
    EXPECT_EQ(board.GetPauseCount(), 0);
    EXPECT_TRUE(board.CanPlay());
    play.Steps(10);
    EXPECT_GT(board.GetClientFlow().GetClock(), 0.0f);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "l001_start_cutscene.trace"));
}

// The customer pictures the first level's schedule names are held from the level's load: asking
// for one finds it in the cache, and nothing the floor shows is read while the level plays.
TEST(LevelTrace, CustomerPicturesAreHeldWhileTheLevelPlays)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    KtBoard_Game3& board = *play.Board();
    std::unique_ptr<XmlDocument> document = XmlOpen("cfg\\l001.xml");
    ASSERT_NE(document, nullptr);
    const std::vector<std::string> names = ClientPictureNames(document->child("level"));
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(board.GetPreloadedPictureCount(), names.size());
    Kesto::KestoAppBase* app = Kesto::GetApp();
    ASSERT_NE(app, nullptr);
    for (const std::string& name : {names.front(), names.back()}) {
        bool created = true;
        Kesto::SharedImageHandle handle = app->GetSharedImage(name, "", &created);
        EXPECT_FALSE(created) << name;
        EXPECT_NE(handle.GetImage(), nullptr) << name;
    }

    // Every picture the floor asks for during play is counted when it is new to the cache.
    std::vector<std::string> loaded;
    ItemServices services = GetItemServices();
    ItemServices counting = services;
    counting.images = [app, &loaded](const std::string& file) {
        bool created = false;
        Kesto::SharedImageHandle handle = app->GetSharedImage(file, "", &created);
        if (created)
            loaded.push_back(file);
        return handle;
    };
    SetItemServices(counting);
    ASSERT_TRUE(play.StepUntil([&] { return board.GetClientFlow().GetClock() >= 12.0f; }, 2000));
    SetItemServices(services);
    EXPECT_EQ(loaded, std::vector<std::string>{});

    // A survival run holds none: its customers come from templates.
    ASSERT_TRUE(play.StartLevel(1, true));
    EXPECT_EQ(board.GetPreloadedPictureCount(), 0u);
}

// Escape through the window: the escape menu opens over the playing level and closes again; a
// cutscene on the screen keeps it closed.
TEST(LevelTrace, EscapeOpensAndClosesTheEscapeMenu)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1, false, 10, false));
    KtBoard_Game3& board = *play.Board();
    constexpr int kEscape = 27;
    play.PressKey(kEscape);
    play.Steps(2);
    EXPECT_TRUE(board.IsComixShown());
    EXPECT_FALSE(board.GetEscapeMenu()->mVisible);
    board.GetCutscenePlayer()->Close();
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsComixShown(); }, 1000));
    ASSERT_TRUE(play.StartBriefing());
    play.PressKey(kEscape);
    ASSERT_TRUE(play.StepUntil([&] { return board.GetEscapeMenu()->mVisible; }, 100));
    play.PressKey(kEscape);
    ASSERT_TRUE(play.StepUntil([&] { return !board.GetEscapeMenu()->mVisible; }, 100));
}

// The fourth career level, the first with the croissant basket: the heroine takes a croissant,
// starts the sandwich cook, takes the sandwich into her other hand and empties both hands into
// the trash bin, one hand per visit.
TEST(LevelTrace, FourthLevelMaterialWorkerProductAndTrash)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(4));
    auto* boss = dynamic_cast<KtBoss*>(GetHeroine());
    ASSERT_NE(boss, nullptr);
    KtWorker* worker = FindWorker("worker01");
    ASSERT_NE(worker, nullptr);
    const auto idle = [&] { return boss->GetQueue().empty() && !boss->IsBusy(); };

    ASSERT_TRUE(play.ClickItem("material01"));
    play.Steps(2);
    ASSERT_TRUE(play.StepUntil(idle, 1000));
    EXPECT_EQ(boss->GetHand1(), "0400");

    ASSERT_TRUE(play.ClickItem("table01"));
    play.Steps(2);
    ASSERT_TRUE(play.StepUntil(idle, 1000));
    EXPECT_EQ(worker->GetState(), KtWorker::kWorking);
    ASSERT_TRUE(play.StepUntil([&] { return worker->GetState() == KtWorker::kReady; }, 2000));

    ASSERT_TRUE(play.ClickItem("table01"));
    play.Steps(2);
    ASSERT_TRUE(play.StepUntil(idle, 1000));
    EXPECT_NE(worker->GetState(), KtWorker::kReady);
    // The sandwich does not combine with the croissant: it goes into her second hand.
    EXPECT_EQ(boss->GetHand1(), "0400");
    EXPECT_EQ(boss->GetHand2(), "0600");

    for (int visit = 0; visit < 2; ++visit) {
        ASSERT_TRUE(play.ClickItem("trash_bin"));
        play.Steps(2);
        ASSERT_TRUE(play.StepUntil(idle, 1000));
    }
    EXPECT_EQ(boss->GetHand1(), "");
    EXPECT_EQ(boss->GetHand2(), "");
    play.Steps(10);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "l004_material_worker_trash.trace"));
}

} // namespace
