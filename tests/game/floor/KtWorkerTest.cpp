/*
 * Runs a worker through its working life on a simulated clock and checks the records, the product
 * handling and the table parts it depends on. A floor object loads the worker records, creates a
 * table and a worker from XML, applies the level and activates both. Tests then push the worker
 * into a state with events and step the clock in 10 ms updates, so elapsed time and tidiness can
 * be worked out by hand. Rules, trace and clock are shared by everything on the floor, so each
 * test or case builds its own and tears it down again.
 */
#include "game/floor/KtWorker.h"

#include "game/floor/KtItemPart.h"
#include "game/floor/LevelObjects.h"
#include "game/floor/ProductCode.h"
#include "game/floor/ProductTake.h"
#include "game/floor/WorkerParams.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameRandom.h"
#include "tests/game/floor/FloorRulesSupport.h"
#include "tests/game/floor/ItemTestSupport.h"
#include "tests/game/floor/LogCapture.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace ItemTest;

namespace {

// One worker record; attributes replace the defaults below by name.
std::string WorkerRecord(const std::string& extra = "")
{
    // Each default starts with a space, also the first. The search below counts on that space to
    // find the beginning of a name.
    std::string attributes =
        " work_time='5' tidiness_up='8' tidiness_down='6' direct_character_break_frame='2'"
        " direct_character_break_time='0.5' upgrade_tidiness_down='0.5'"
        " upgrade_work_speed='0.5' idle_rastart_time_min='2' idle_rastart_time_max='5'"
        " idle_stop_frame='0' snd_worker_begin='work_chop' product='0600'"
        " product_type='sandwich_word'";
    // A repeated attribute would make the document malformed: drop the default first.
    size_t start = 0;
    // Walks through the name='value' pairs of the extra text and cuts each matching default out.
    // Values must be in single quotes, since the quotes are what marks the end of a pair. With "
    // work_time='10' tidiness_down='12.5'" the first round removes " work_time='5'" and the second
    // " tidiness_down='6'".
    while (start < extra.size()) {
        const size_t eq = extra.find('=', start);
        if (eq == std::string::npos)
            break;
        const std::string name = extra.substr(start, eq - start);
        // The space in front and the equals sign behind make the match exact. Without the space
        // "tidiness_down" would also be found inside "upgrade_tidiness_down", and without the sign
        // "product" would match "product_type".
        const size_t at =
            attributes.find(std::string(" ").append(name.substr(name.find_first_not_of(' '))) + "=");
        if (at != std::string::npos) {
            // The inner search finds the opening quote and the outer one the closing quote, so the
            // erased stretch runs from the leading space through the closing quote.
            const size_t end = attributes.find('\'', attributes.find('\'', at) + 1);
            attributes.erase(at, end + 1 - at);
        }
        // Continues just behind the closing quote of this pair, so quoted text is never taken for
        // a name.
        start = extra.find('\'', extra.find('\'', eq) + 1) + 1;
    }
    // The three levels are fixed here and cannot be replaced through the extra text; a test that
    // needs other levels writes the whole document itself.
    return "<root><workers tidiness_g_level='60' tidiness_y_level='30' tidiness_r_level='15'>"
           "<worker name='sandwich'" +
           attributes + extra + "/></workers></root>";
}

// The table's floor part carries the number 02 although the table is 01, so that the search for a
// part under another number is exercised. The two upgrade parts belong to the worker, the soiling
// and cleaning parts to the table.
const char* const kWorkerScene =
    "<root><objects>"
    "<object class='pickable' name='table01' rgn='0 0 10 0 10 10 0 10'>"
    "<part name='worker_table'/><part name='soiling_table01'/>"
    "<part name='soiling_floor02'/><part name='soiling_front01'/><part name='cleaning'/>"
    "</object>"
    "<object class='worker' name='worker01'>"
    "<part name='worker_up'/><part name='worker_upgrade_1'/><part name='worker_upgrade_2'/>"
    "</object></objects></root>";
// The skin named here is what selects the worker record, so it has to match the name in the record
// above.
const char* const kWorkerLevel = "<level><objects><object name='table01'/><object name='worker01' skin='sandwich'/>"
                           "</objects></level>";

// Every clip of the worker's body: still pictures that never end, so only the state machine
// changes clips.
std::string WorkerClips()
{
    // A clip's full name is the part, the skin and the clip run together, for example
    // "worker_upsandwichidle_green", while the worker and the trace speak of "idle_green" alone.
    std::string text;
    for (const char* clip : {"idle_green", "idle_red", "idle_broken_workplace", "switch_work", "switch_idle",
                             "cooking_idle", "cooking_process_01", "cooking_process_02", "cooking_process_03",
                             "ready_green_action", "ready_green_end", "direct_character"})
        text += Clip(std::string("worker_upsandwich") + clip);
    return text;
}

// A table and its worker loaded from the scene and level above and activated, on a clock of
// 10 ms steps.
class WorkerFloor
{
public:
    // The defaults give a complete, working floor; a test replaces only the text it is about. The
    // trace is already recording while the members are set up, so lines from activation are
    // counted as well.
    explicit WorkerFloor(const std::string& config = WorkerRecord(), const char* scene = kWorkerScene,
                         const char* level = kWorkerLevel)
    {
        // A fixed seed makes random choices come out the same in every run, and the clock starts
        // from its reset state so that times do not depend on earlier tests.
        SeedGameRandom(3);
        GameClock::Reset();
        frameTime = 0.01f;
        // Clips and records have to be in place before the objects are loaded and activated,
        // because an activated worker already plays a clip and holds its record.
        folder.WriteClips("worker_up", WorkerClips());
        const auto configDocument = Document(config);
        LoadWorkersConfig(configDocument->child("root"));
        const auto sceneDocument = Document(scene);
        CreateLevelObjects(sceneDocument->child("root"));
        const auto levelDocument = Document(level);
        ApplyLevelObjectSettings(levelDocument->child("level"));
        ActivateAllItems();
        worker = FindWorker("worker01");
    }
    ~WorkerFloor()
    {
        // The items go before the records: a worker and its record point at each other, so the
        // table may not be unloaded while workers still exist.
        DestroyAllItems();
        UnloadWorkerTable();
        frameTime = 0.0f;
        GameClock::Reset();
    }
    // The floor stands for global state, and the destructor of a second copy would tear down the
    // same items and records again.
    WorkerFloor(const WorkerFloor&) = delete;
    WorkerFloor& operator=(const WorkerFloor&) = delete;

    // The clock moves first and the items update after it, so an update already sees the new time.
    // A hundred steps make one second.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            GameClock::Advance();
            UpdateAllItems();
        }
    }
    // Steps until the worker is in the state; the seconds of game time that took (-1: not
    // within the limit).
    float StepUntilState(int state, float limit = 60.0f)
    {
        const float start = gameTime;
        while (worker->GetState() != state) {
            if (gameTime - start > limit)
                return -1.0f;
            Step();
        }
        return gameTime - start;
    }
    // Counts whole lines only, so the text must be given exactly as traced, with the worker's name
    // in front.
    int Count(const std::string& line) const
    {
        return int(std::count(trace.lines.begin(), trace.lines.end(), line));
    }

    ScratchFolder folder;
    ItemWorld world;
    FakeRules rules;
    TraceCapture trace;
    KtWorker* worker = nullptr;
};

} // namespace

TEST(WorkerParams, LoadsRecordsWithDefaultsAndWarnings)
{
    LogCapture log;
    // Four elements for four situations: no name, a complete record, a second one of the same name
    // and one with nothing but a name. The element itself gives only one of its three levels.
    const auto document = Document("<root><workers tidiness_y_level='35'>"
                                   "<worker work_time='1'/>"
                                   "<worker name='soup' work_time='6' tidiness_up='7' tidiness_down='6'"
                                   " direct_character_break_frame='2' direct_character_break_time='0.5'"
                                   " upgrade_tidiness_down='0.5' upgrade_work_speed='0.7'"
                                   " idle_rastart_time_min='2' idle_rastart_time_max='5' idle_stop_frame='1'"
                                   " snd_worker_begin='work_stir' product='0800' product_type='0800'/>"
                                   "<worker name='soup' work_time='9'/>"
                                   "<worker name='bare'/>"
                                   "</workers></root>");
    LoadWorkersConfig(document->child("root"));

    const WorkerParams* soup = FindWorkerParams("soup", nullptr);
    ASSERT_NE(soup, nullptr);
    // The value is 6 and not 9, so the later "soup" did not overwrite the first.
    EXPECT_FLOAT_EQ(soup->workTime, 6.0f);
    EXPECT_FLOAT_EQ(soup->upgradeWorkSpeed, 0.7f);
    EXPECT_EQ(soup->idleStopFrame, 1);
    EXPECT_EQ(soup->workSound, "work_stir");
    EXPECT_EQ(soup->product, "0800");
    EXPECT_EQ(soup->owner, nullptr);

    const WorkerParams* bare = FindWorkerParams("bare", nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_FLOAT_EQ(bare->workTime, kDefaultWorkTime);
    EXPECT_FLOAT_EQ(bare->tidinessDown, kDefaultTidinessDown);
    EXPECT_FLOAT_EQ(bare->upgradeWorkSpeed, 1.0f);
    EXPECT_EQ(bare->product, "");
    // Skipped elements use up no serial. The repeated "soup" stands between the two in the
    // document, yet the numbers follow directly on each other.
    EXPECT_EQ(bare->serial, soup->serial + 1);

    EXPECT_FLOAT_EQ(gTidinessGreenLevel, kDefaultTidinessGreenLevel);
    EXPECT_FLOAT_EQ(gTidinessYellowLevel, 35.0f);
    EXPECT_FLOAT_EQ(gTidinessRedLevel, kDefaultTidinessRedLevel);

    const std::vector<std::string>& lines = log.Lines();
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("WARNING: Workers element has no tidiness_g_level; using 60"));
    EXPECT_TRUE(has("WARNING: Worker parameters without name skipped"));
    EXPECT_TRUE(has("WARNING: Worker parameters 'soup' repeated; the first ones stay"));
    EXPECT_TRUE(has("WARNING: Worker parameters 'bare' has no work_time; using 5"));
    // Two levels of the element and ten numbers of "bare", one line each, plus the two skips.
    EXPECT_EQ(lines.size(), 14u);
    UnloadWorkerTable();
}

TEST(WorkerParams, SerialsCountOnOverReloadsAndOwnersDetach)
{
    const auto document = Document(WorkerRecord());
    LoadWorkersConfig(document->child("root"));
    // The number is copied out at once, since the record is gone after the unloading on the next
    // line.
    const int first = FindWorkerParams("sandwich", nullptr)->serial;
    UnloadWorkerTable();
    LoadWorkersConfig(document->child("root"));
    FakeHeroine owner;
    // Looking a record up on behalf of an owner also marks it as taken by that owner. Passing
    // null, as above, leaves it without one.
    WorkerParams* record = FindWorkerParams("sandwich", &owner);
    EXPECT_EQ(record->serial, first + 1);
    EXPECT_EQ(record->owner, &owner);
    EXPECT_EQ(FindWorkerParams("nobody", &owner), nullptr);
    // Detaching clears the owner but keeps the records loaded, so the pointer can still be read on
    // the next line. Here it also has to come before the end of the test, where the local owner
    // goes away.
    DetachWorkerParams();
    EXPECT_EQ(record->owner, nullptr);
    UnloadWorkerTable();
}

TEST(ProductTake, StrictThenLenientPasses)
{
    // A customer waiting for 1205 makes that combination known.
    class Waiting : public ProductCustomer
    {
    public:
        bool IsWaitingForOrder() const override { return true; }
        bool AcceptsProduct(const std::string& a, const std::string&) const override { return a == "1205"; }
    } waiting;
    // A hand of 0 means that nothing can be taken. The first pass joins the product to a hand only
    // if a waiting customer wants the result, and this comes before an empty hand: with 1205
    // wanted, "0500" is joined although hand 2 is free. If no join is wanted, an empty hand takes
    // the product as it is. Only when both hands are full does the second pass join without asking
    // for a customer. A code whose last two digits are already used, such as 0506, cannot take
    // another product.
    struct Case
    {
        const char* name;
        const char* hand1;
        const char* hand2;
        const char* product;
        bool known;
        int hand;
        const char* code;
    };
    const Case cases[] = {
        {"empty hands", "", "", "1200", false, 1, "1200"},
        {"known combination joins hand 1", "0500", "", "1200", true, 1, "1205"},
        {"unknown combination goes to empty hand 2", "0500", "", "1200", false, 2, "1200"},
        {"known combination joins hand 2", "0300", "0500", "1200", true, 2, "1205"},
        {"lenient pass joins hand 1", "0500", "0300", "1200", false, 1, "1205"},
        {"lenient pass joins hand 2", "0506", "0300", "1200", false, 2, "1203"},
        {"two unrelated codes", "0506", "0307", "1200", false, 0, ""},
        {"brush and a combined code", "wash", "0307", "1200", false, 0, ""},
        {"empty product into an empty hand", "", "0307", "", false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list of customers is global, so each case starts from an empty one and adds the
        // customer only if the combination should be known.
        PresentCustomers::Clear();
        if (c.known)
            PresentCustomers::Add(&waiting);
        const ProductTake take = PlanProductTake(c.hand1, c.hand2, c.product);
        EXPECT_EQ(take.hand, c.hand);
        EXPECT_EQ(take.code, c.code);
    }
    // The customer is a local object of this test, so its pointer may not stay in the global list.
    PresentCustomers::Clear();
}

TEST(KtWorker, ActivatesIdleWithFullTidiness)
{
    WorkerFloor floor;
    KtWorker* worker = floor.worker;
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->IsEnabled());
    EXPECT_TRUE(worker->IsVisible());
    EXPECT_EQ(worker->GetState(), KtWorker::kIdle);
    EXPECT_EQ(worker->GetTidiness(), 100.0f);
    EXPECT_EQ(worker->GetCurrentClip(), "idle_green");
    EXPECT_EQ(worker->GetTable(), FindItem("table01"));
    // The record has been claimed by this worker, which is how the link is followed from the
    // record's side.
    EXPECT_EQ(worker->GetParams()->owner, worker);
    // The floor soiling part falls back to "soiling_floor02".
    ASSERT_NE(worker->GetSoilingPart(1), nullptr);
    EXPECT_EQ(worker->GetSoilingPart(1)->GetName(), "soiling_floor02");
    ASSERT_NE(worker->GetCleaningPart(), nullptr);
    EXPECT_EQ(worker->GetCleaningPart()->GetName(), "cleaning");
    // An empty product code counts as ready.
    EXPECT_TRUE(worker->IsProductReady());
    // Tidiness 100 while idle: nothing recovers and no clip starts again.
    floor.Step(100);
    EXPECT_EQ(floor.Count("worker01 clip idle_green"), 1);
}

TEST(KtWorker, ReadyAtWorkTimeWithItsProduct)
{
    WorkerFloor floor;
    KtWorker* worker = floor.worker;
    // "0000" means that no product is there yet, unlike the empty code tested above, so work can
    // be seen to change the answer.
    worker->SetProductCode("0000");
    EXPECT_FALSE(worker->IsProductReady());
    worker->HandleEvent(KtWorker::kWorking);
    EXPECT_EQ(worker->GetCurrentClip(), "switch_work");
    // One rule event is fired when the work starts and another when it is done; the list checked
    // after the wait holds both in that order.
    EXPECT_EQ(floor.rules.fired, std::vector<int>({7}));
    const float took = floor.StepUntilState(KtWorker::kReady);
    // The worker notices the end of its work only in an update, so it can be up to one step of 10
    // ms late but not early. The small margin is for rounding in the summed time.
    EXPECT_GE(took, 5.0f - 1e-4f);
    EXPECT_LE(took, 5.01f + 1e-4f);
    EXPECT_EQ(worker->GetProductCode(), "0600");
    EXPECT_TRUE(worker->IsProductReady());
    EXPECT_EQ(worker->GetCurrentClip(), "switch_idle");
    EXPECT_EQ(floor.rules.fired, std::vector<int>({7, 8}));
    // -1 stands for no work in progress, so finished work is not mistaken for progress 0.
    EXPECT_EQ(worker->GetWorkProgress(), -1.0f);
    // 5 s of work at 6 per second.
    EXPECT_NEAR(worker->GetTidiness(), 70.0f, 0.1f);
}

TEST(KtWorker, WorkProgressWithTheSpeedUpgrade)
{
    // The factor of 0.5 shortens the ten seconds to five. Two seconds of stepping then leave (5 -
    // 2) / 5 = 0.6, which shows that progress is the share still to do, measured against the
    // shortened time.
    WorkerFloor floor(WorkerRecord(" work_time='10' upgrade_work_speed='0.5'"));
    floor.rules.upgrades = {"sandwich:speed"};
    KtWorker* worker = floor.worker;
    worker->ApplyUpgrade("");
    ASSERT_TRUE(worker->IsSpeedUpgradeBought());
    EXPECT_FLOAT_EQ(worker->GetWorkDuration(), 5.0f);
    worker->HandleEvent(KtWorker::kWorking);
    EXPECT_FLOAT_EQ(worker->GetWorkProgress(), 1.0f);
    floor.Step(200);
    EXPECT_NEAR(worker->GetWorkProgress(), 0.6f, 1e-4f);
}

TEST(KtWorker, BreaksDownKeepsItsWorkAndResumesAfterCleaning)
{
    // 10 s of work, 12.5 tidiness lost per second: it breaks after 8 s with 2 s left.
    WorkerFloor floor(WorkerRecord(" work_time='10' tidiness_down='12.5'"));
    KtWorker* worker = floor.worker;
    worker->HandleEvent(KtWorker::kWorking);
    const float worked = floor.StepUntilState(KtWorker::kBroken);
    EXPECT_NEAR(worked, 8.0f, 0.02f);
    EXPECT_EQ(worker->GetTidiness(), 0.0f);
    // Reported once for the whole breakdown, while the worker stays broken over many updates.
    EXPECT_EQ(floor.rules.breakdowns, 1);
    EXPECT_EQ(worker->GetCurrentClip(), "switch_idle");
    EXPECT_TRUE(worker->IsBusy());

    // Broken for 3 s: the end of the work moves on.
    floor.Step(300);
    EXPECT_EQ(worker->GetState(), KtWorker::kBroken);
    // The wait does not eat into the work: three seconds later the same two seconds are still
    // left.
    EXPECT_NEAR(worker->GetWorkTimer().GetRemaining(), 2.0f, 0.02f);

    // The heroine's test at a broken worker fails without the brush and passes with it.
    FakeHeroine heroine("0100");
    // With true the call only asks whether the heroine could act here. It must change nothing,
    // which the check of the state after the passing test confirms. The call with false carries
    // the action out.
    EXPECT_FALSE(worker->Interact(&heroine, true));
    heroine.SetHands("0100", "wash");
    ASSERT_TRUE(worker->Interact(&heroine, true));
    EXPECT_EQ(worker->GetState(), KtWorker::kBroken);
    worker->Interact(&heroine, false);
    // The brush restores full tidiness, whatever was left, and sends the worker back to the
    // interrupted work instead of to idle.
    EXPECT_EQ(worker->GetTidiness(), 100.0f);
    EXPECT_EQ(worker->GetState(), KtWorker::kWorking);
    EXPECT_TRUE(worker->GetCleaningPart()->IsOwnVisible());

    // Measured from the cleaning on, so two seconds prove that the work went on from where it
    // stopped and did not start over.
    const float rest = floor.StepUntilState(KtWorker::kReady);
    EXPECT_NEAR(rest, 2.0f, 0.02f);
    EXPECT_EQ(worker->GetProductCode(), "0600");
}

TEST(KtWorker, TidinessCrossingRestartsTheIdleClipOnce)
{
    // 20 per second: 0.2 per step, so 29.9 rises past the red level 30 in one step.
    WorkerFloor floor("<root><workers tidiness_g_level='60' tidiness_y_level='45' tidiness_r_level='30'>"
                      "<worker name='sandwich' work_time='5' tidiness_up='20' tidiness_down='6'"
                      " direct_character_break_frame='2' direct_character_break_time='0.5'"
                      " upgrade_tidiness_down='0.5' upgrade_work_speed='0.5' idle_rastart_time_min='2'"
                      " idle_rastart_time_max='5' idle_stop_frame='0' product='0600' product_type='x'/>"
                      "</workers></root>");
    KtWorker* worker = floor.worker;
    // Adding a negative amount to the full 100 brings the worker to 29.9, just below the red
    // level.
    worker->AddTidiness(29.9f - 100.0f);
    // The drop may leave lines of its own, so the trace is emptied to hold only what the single
    // step produces.
    floor.trace.lines.clear();
    floor.Step();
    EXPECT_NEAR(worker->GetTidiness(), 30.1f, 1e-3f);
    EXPECT_EQ(floor.trace.lines,
              std::vector<std::string>({"worker01 tidiness above 30", "worker01 clip idle_green"}));
    floor.trace.lines.clear();
    // Ten more steps raise the tidiness to about 32.1. The next level is 45, so no crossing falls
    // into this stretch and the clip has to run on.
    floor.Step(10);
    EXPECT_EQ(floor.Count("worker01 clip idle_green"), 0);
}

TEST(KtWorker, SoilingAlphaOnTheTableParts)
{
    WorkerFloor floor;
    KtWorker* worker = floor.worker;
    // Dirt fades in a straight line from alpha 255 at tidiness 0 to 1 at tidiness 100, never quite
    // to nothing. Halfway that is 255 - 127 = 128.
    const struct
    {
        float tidiness;
        uint32_t alpha;
    } cases[] = {{0.0f, 255}, {50.0f, 128}, {100.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tidiness);
        // Tidiness stops at 0, so taking away 100 gives a known start whatever the case before
        // left behind. The second call then sets the wanted value exactly.
        worker->AddTidiness(-100.0f);
        worker->AddTidiness(c.tidiness);
        // All three table parts share one tint. The alpha sits in the top byte and the colour
        // stays white, so only the opacity changes.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(worker->GetSoilingPart(i)->GetTint(), (c.alpha << 24) | 0xFFFFFFu) << i;
    }
}

TEST(KtWorker, TidinessLossStopsWhenFrozenOrHeld)
{
    struct Case
    {
        const char* name;
        bool frozen;
        int held;
        bool loses;
    };
    // Work and soiling are held back separately. All three cases must finish after the usual five
    // seconds, and only the loss of tidiness differs. A held number of -1 means that the tutorial
    // holds nothing.
    const Case cases[] = {
        {"working", false, -1, true},
        {"frozen", true, -1, false},
        {"tutorial holds soiling", false, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerFloor floor;
        floor.rules.frozen = c.frozen;
        if (c.held >= 0)
            floor.rules.held = {c.held};
        floor.worker->HandleEvent(KtWorker::kWorking);
        // The freeze stops the loss but not the work.
        EXPECT_NEAR(floor.StepUntilState(KtWorker::kReady), 5.0f, 0.02f);
        EXPECT_EQ(floor.worker->GetTidiness() < 100.0f, c.loses);
    }
}

TEST(KtWorker, WorkWaitsWhileTheTutorialHoldsTheWorkTime)
{
    WorkerFloor floor;
    floor.rules.held = {4};
    floor.worker->HandleEvent(KtWorker::kWorking);
    // Ten seconds, twice the work time, so a worker that ignored the hold would have finished long
    // ago. After the release the full five seconds are still due, so the time spent waiting did
    // not count.
    floor.Step(1000);
    EXPECT_EQ(floor.worker->GetState(), KtWorker::kWorking);
    floor.rules.held.clear();
    EXPECT_NEAR(floor.StepUntilState(KtWorker::kReady), 5.0f, 0.02f);
}

TEST(KtWorker, HeroineInteractions)
{
    // A customer waiting for 0601 (a sandwich with coffee) makes that combination worth making.
    class Waiting : public ProductCustomer
    {
    public:
        bool IsWaitingForOrder() const override { return true; }
        bool AcceptsProduct(const std::string& a, const std::string&) const override { return a == "0601"; }
    } waiting;
    PresentCustomers::Add(&waiting);
    struct Case
    {
        const char* name;
        int state;
        const char* hand1;
        const char* hand2;
        bool allowed;
        int after;
    };
    // What an action does depends on the worker's state and on her hands. An idle worker starts to
    // work whatever she carries, and a ready one needs a place for its product: an empty hand, or
    // a code it can join, as 0600 with 0100 gives the wanted 0601. The brush goes before both: it
    // is allowed at a working worker too, and an idle one is cleaned instead of being set to work.
    const Case cases[] = {
        {"idle starts working", KtWorker::kIdle, "0100", "0200", true, KtWorker::kWorking},
        {"ready into an empty hand", KtWorker::kReady, "", "0200", true, KtWorker::kIdle},
        {"ready joins a known combination", KtWorker::kReady, "0100", "0200", true, KtWorker::kIdle},
        {"ready into hand 2", KtWorker::kReady, "0300", "", true, KtWorker::kIdle},
        {"ready with two unrelated codes", KtWorker::kReady, "0305", "0407", false, KtWorker::kReady},
        {"working", KtWorker::kWorking, "", "", false, KtWorker::kWorking},
        {"broken", KtWorker::kBroken, "", "", false, KtWorker::kBroken},
        {"brush at a working worker", KtWorker::kWorking, "wash", "", true, KtWorker::kWorking},
        {"brush at an idle worker", KtWorker::kIdle, "0100", "wash", true, KtWorker::kIdle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerFloor floor;
        KtWorker* worker = floor.worker;
        // Ready is reached by its event without waiting for the work time. A breakdown has no such
        // shortcut: the worker must be working, be out of tidiness and get one update to notice
        // it.
        if (c.state == KtWorker::kReady)
            worker->HandleEvent(KtWorker::kReady);
        else if (c.state != KtWorker::kIdle)
            worker->HandleEvent(KtWorker::kWorking);
        if (c.state == KtWorker::kBroken) {
            worker->AddTidiness(-100.0f);
            floor.Step();
        }
        ASSERT_EQ(worker->GetState(), c.state);
        // Leaves the tidiness below 100 in each case, so that cleaning can be told from no
        // cleaning. A broken worker stays at 0.
        worker->AddTidiness(-40.0f);
        const std::string product = worker->GetProductCode();

        FakeHeroine heroine(c.hand1, c.hand2);
        // The question comes first and must leave the state alone; the action follows only where
        // it was allowed.
        EXPECT_EQ(worker->Interact(&heroine, true), c.allowed);
        EXPECT_EQ(worker->GetState(), c.state);
        if (c.allowed)
            worker->Interact(&heroine, false);
        EXPECT_EQ(worker->GetState(), c.after);
        // The worker never takes anything out of her hands or changes its product itself.
        EXPECT_EQ(heroine.GetHand1(), c.hand1);
        EXPECT_EQ(worker->GetProductCode(), product);
        const bool brush = std::string(c.hand1) == "wash" || std::string(c.hand2) == "wash";
        // No step has run since the loss, so nothing could recover by itself, and full tidiness
        // can only come from the brush.
        EXPECT_EQ(worker->GetTidiness() == 100.0f, brush);

        // Only the heroine: another walker of the same name is refused.
        FakeHeroine other(c.hand1, c.hand2);
        // The worker compares against the registered heroine, so she is registered explicitly
        // before the second one asks.
        SetHeroine(&heroine);
        EXPECT_FALSE(worker->Interact(&other, true));
    }
    // The waiting customer is local to this test and must leave the global list before it goes
    // away.
    PresentCustomers::Clear();
}

TEST(KtWorker, StatusAsTheIndicatorsReadIt)
{
    WorkerFloor floor;
    KtWorker* worker = floor.worker;
    // Asked through the interface, as an indicator does, so the answers are those of the status
    // source and not those of the item.
    KIStatSrc& status = *worker;
    struct Case
    {
        int state;
        bool hasStatus;
        bool busy;
        const char* word;
        const char* group;
    };
    // The cases run on a single worker, which moves from idle to working to ready. While idle it
    // has no status: the word comes back empty with false, whereas the group call returns true but
    // leaves its argument untouched.
    const Case cases[] = {
        {KtWorker::kIdle, false, false, "", "unchanged"},
        {KtWorker::kWorking, true, true, "working", "worker"},
        {KtWorker::kReady, true, false, "sandwich_word", "worker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        worker->HandleEvent(c.state);
        ASSERT_EQ(worker->GetState(), c.state);
        EXPECT_EQ(status.HasStatus(), c.hasStatus);
        EXPECT_EQ(status.IsBusy(), c.busy);
        EXPECT_FALSE(status.IsAlert());
        // Both texts start with a recognisable value. The word must be overwritten even when there
        // is none, so the old value may not survive; for the group, a surviving value is just what
        // the idle case expects.
        std::string word = "stale";
        EXPECT_EQ(status.GetStatusWord(word), *c.word != '\0');
        EXPECT_EQ(word, c.word);
        std::string group = "unchanged";
        EXPECT_TRUE(status.GetStatusGroup(group));
        EXPECT_EQ(group, c.group);
        std::string product;
        EXPECT_TRUE(status.GetProductType(product));
        EXPECT_EQ(product, "0600");
    }
    worker->AddTidiness(-25.0f);
    float level = 0.0f;
    EXPECT_TRUE(status.GetLevel(level));
    EXPECT_EQ(level, 75.0f);
    // A disabled worker has no level to report, although its tidiness is still stored.
    worker->SetEnabled(false);
    EXPECT_FALSE(status.GetLevel(level));
}

TEST(KtWorker, UpgradesShowTheirParts)
{
    struct Case
    {
        std::set<std::string> bought;
        bool speed;
        bool tidiness;
    };
    // An upgrade is bought for a skin, written as skin and upgrade with a colon between them. In
    // the last case the speed upgrade belongs to the salad worker, so this one may not become
    // faster.
    const Case cases[] = {
        {{}, false, false},
        {{"sandwich:speed"}, true, false},
        {{"sandwich:tidiness", "salad:speed"}, false, true},
    };
    for (const Case& c : cases) {
        WorkerFloor floor;
        floor.rules.upgrades = c.bought;
        // The text passed in has no bearing on the result: what counts is the list of bought
        // upgrades, and the skin stays "sandwich".
        floor.worker->ApplyUpgrade("ignored");
        EXPECT_EQ(floor.worker->IsSpeedUpgradeBought(), c.speed);
        EXPECT_EQ(floor.worker->IsTidinessUpgradeBought(), c.tidiness);
        EXPECT_EQ(floor.worker->FindPart("worker_upgrade_1")->IsOwnVisible(), c.speed);
        EXPECT_EQ(floor.worker->FindPart("worker_upgrade_2")->IsOwnVisible(), c.tidiness);
        EXPECT_EQ(floor.worker->GetSkin(), "sandwich");
    }
}

TEST(KtWorker, TidinessUpgradeSlowsTheLoss)
{
    WorkerFloor floor;
    floor.rules.upgrades = {"sandwich:tidiness"};
    floor.worker->ApplyUpgrade("");
    floor.worker->HandleEvent(KtWorker::kWorking);
    floor.Step(100);
    // 1 s at 6 per second, halved.
    EXPECT_NEAR(floor.worker->GetTidiness(), 97.0f, 0.05f);
}

TEST(KtWorker, CleaningBonusReachesEnabledWorkersOnly)
{
    WorkerFloor floor;
    KtWorker* worker = floor.worker;
    worker->AddTidiness(-60.0f);
    // The first argument decides whether anything happens: with 2 the tidiness stays at 40, with 1
    // the same amount lifts it to 70.
    CleanAllWorkers(2, 30.0f);
    EXPECT_EQ(worker->GetTidiness(), 40.0f);
    CleanAllWorkers(1, 30.0f);
    EXPECT_EQ(worker->GetTidiness(), 70.0f);
    EXPECT_TRUE(worker->GetCleaningPart()->IsOwnVisible());
    // A worker that sits out is passed over, so a second bonus leaves it at 70.
    worker->SetEnabled(false);
    CleanAllWorkers(1, 30.0f);
    EXPECT_EQ(worker->GetTidiness(), 70.0f);
}

TEST(KtWorker, MissingDataIsReportedAndSkipped)
{
    struct Case
    {
        const char* name;
        std::string config;
        const char* scene;
        bool enabled;
        std::vector<std::string> lines;
    };
    const char* const bareTable =
        "<root><objects>"
        "<object class='pickable' name='table01'><part name='worker_table'/></object>"
        "<object class='worker' name='worker01'><part name='worker_up'/></object>"
        "</objects></root>";
    const char* const noTable = "<root><objects>"
                                "<object class='worker' name='worker01'><part name='worker_up'/></object>"
                                "</objects></root>";
    // The expected lines are complete and in order, so an extra message fails the case as well. A
    // missing record takes the worker out of the level, while a missing table or missing table
    // parts only cost the display, and the worker stays in play.
    const Case cases[] = {
        {"no record for the skin",
         "<root><workers tidiness_g_level='60' tidiness_y_level='30' tidiness_r_level='15'/></root>",
         kWorkerScene,
         false,
         {"ERROR: Worker 'worker01' has no parameters for skin 'sandwich'; it sits out the level"}},
        {"table without its parts",
         WorkerRecord(),
         bareTable,
         true,
         {"WARNING: Table 'table01' has no part 'soiling_table01'",
          "WARNING: Table 'table01' has no floor soiling part",
          "WARNING: Table 'table01' has no cleaning part"}},
        {"no table", WorkerRecord(), noTable, true, {"WARNING: Worker 'worker01' has no table"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the floor, because the messages come up while the floor is being loaded.
        LogCapture log;
        WorkerFloor floor(c.config, c.scene);
        KtWorker* worker = floor.worker;
        EXPECT_EQ(log.Lines(), c.lines);
        EXPECT_EQ(worker->IsEnabled(), c.enabled);
        if (!c.enabled) {
            EXPECT_FALSE(worker->IsProductReady());
            FakeHeroine heroine;
            // The table has no occupant while its worker sits out.
            EXPECT_FALSE(FindItem("table01")->Interact(&heroine, true));
            // Without a record there is no work time and no tidiness loss to test, so the rest
            // applies only to the enabled workers.
            continue;
        }
        // Working to a breakdown and being cleaned without any of the parts.
        worker->HandleEvent(KtWorker::kWorking);
        // Leaves 0.01 of tidiness. One step of work costs 6 * 0.01 = 0.06, so the two steps are
        // enough to run out and break down.
        worker->AddTidiness(-99.99f);
        floor.Step(2);
        EXPECT_EQ(worker->GetState(), KtWorker::kBroken);
        // Called directly on the broken worker, this cleans it and takes it back to its work,
        // without a heroine and with no cleaning part to show.
        worker->PlayActivation();
        EXPECT_EQ(worker->GetState(), KtWorker::kWorking);
    }
}

TEST(KtWorker, GreetingHaltsAndEndsWhenTheCursorLeaves)
{
    WorkerFloor floor;
    KtWorker* worker = floor.worker;
    KtItemPart* body = worker->FindPart("worker_up");
    // Pointing at the worker starts the greeting. A repeated call while it plays must not start it
    // again, hence the count of one.
    worker->SetHighlighted({}, true);
    EXPECT_EQ(worker->GetCurrentClip(), "direct_character");
    worker->SetHighlighted({}, true);
    EXPECT_EQ(floor.Count("worker01 clip direct_character"), 1);
    // The clip halts at its break frame: the first end only arms the greeting.
    worker->OnClipFinished(body, "direct_character");
    EXPECT_EQ(worker->GetCurrentClip(), "direct_character");
    // The cursor leaves first and the clip end comes second: leaving alone does not cut the
    // greeting short, and the next end leads back to idle.
    worker->SetHighlighted({}, false);
    worker->OnClipFinished(body, "direct_character");
    EXPECT_EQ(worker->GetCurrentClip(), "idle_green");
    EXPECT_EQ(worker->GetState(), KtWorker::kIdle);
    // Another part's clip end changes nothing.
    worker->HandleEvent(KtWorker::kWorking);
    // Only the body drives the worker's states. The same clip name reported by an upgrade part has
    // to be ignored, or the work animation would move on too early.
    worker->OnClipFinished(worker->FindPart("worker_upgrade_1"), "switch_work");
    EXPECT_EQ(worker->GetCurrentClip(), "switch_work");
    worker->OnClipFinished(body, "switch_work");
    // Checks only that the name begins with "cooking_", since several clips share that beginning
    // and the test does not fix which of them follows.
    EXPECT_EQ(worker->GetCurrentClip().rfind("cooking_", 0), 0u);
}
