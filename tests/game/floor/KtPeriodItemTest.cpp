/*
 * Tests the floor objects the heroine uses: machines that become ready after a pause, the tray and
 * the trash bin. A small scene is built from XML strings and driven by a clock of fixed steps, so
 * the moment a machine turns ready can be checked to a single step. Interact is called in two
 * phases, first with true to ask whether the walker may use the object, then with false to do it.
 * The clips do not end by themselves, so the tests report their end through OnClipFinished. The
 * table of pause bounds is global and has to be loaded before the scene and unloaded after it.
 */
#include "game/floor/KtPeriodItem.h"

#include "game/floor/KtTrash.h"
#include "game/floor/KtTray.h"
#include "game/floor/LevelObjects.h"
#include "game/floor/PeriodTimeouts.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameRandom.h"
#include "tests/game/floor/FloorRulesSupport.h"
#include "tests/game/floor/ItemTestSupport.h"
#include "tests/game/floor/LogCapture.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace ItemTest;

namespace {

// The coffee machine has equal bounds, which makes its pause a fixed 5 s. The scene's teamachine
// has no record here, and WithoutRecordSitsOutTheLevel depends on that.
const char* const kPeriodConfig = "<root><period_items>"
                            "<period_item name='coffeemachine' timeout_min='5' timeout_max='5'/>"
                            "<period_item name='colamachine' timeout_min='2' timeout_max='9'/>"
                            "</period_items></root>";

// The class attribute decides the C++ type of each object, and thing becomes its product code,
// such as "0100" for the coffee machine.
const char* const kPeriodScene =
    "<root><objects>"
    "<object class='period_item' name='coffeemachine' thing='0100' rgn='0 0 10 0 10 10 0 10'>"
    "<part name='machine'/></object>"
    "<object class='period_item' name='teamachine' thing='0200' rgn='0 0 10 0 10 10 0 10'>"
    "<part name='machine'/></object>"
    "<object class='tray' name='material01' thing='0400' rgn='0 0 10 0 10 10 0 10'><part "
    "name='tray'/></object>"
    "<object class='trash_bin' name='trash_bin' rgn='0 0 10 0 10 10 0 10'><part name='bin'/></object>"
    "</objects></root>";

// Names the same four objects as the scene; a new scene object that a test needs should be added
// here too.
const char* const kPeriodLevel = "<level><objects><object name='coffeemachine'/><object name='teamachine'/>"
                           "<object name='material01'/><object name='trash_bin'/></objects></level>";

// The scene above, loaded and activated, on a clock of 10 ms steps. Every clip is a still picture
// that never ends, so only the objects' own calls change clips.
class SmallObjects
{
public:
    // The order matters: clips and pause bounds first, then the objects, then the level settings,
    // and activation last. The pause of the coffee machine is already running when the constructor
    // returns.
    SmallObjects()
    {
        SeedGameRandom(9);
        GameClock::Reset();
        frameTime = 0.01f;
        std::string clips;
        for (const char* clip : {"idle", "activation", "deactivation", "ready"})
            clips += Clip(std::string("machine") + clip);
        folder.WriteClips("machine", clips);
        folder.WriteClips("tray", Clip("trayidle") + Clip("trayactivation"));
        folder.WriteClips("bin", Clip("binidle") + Clip("binactivation"));
        const auto config = Document(kPeriodConfig);
        LoadPeriodItems(config->child("root"));
        const auto scene = Document(kPeriodScene);
        CreateLevelObjects(scene->child("root"));
        const auto level = Document(kPeriodLevel);
        ApplyLevelObjectSettings(level->child("level"));
        ActivateAllItems();
        // A failed lookup or a wrong type leaves a null pointer, which is why several tests assert
        // on it first.
        machine = dynamic_cast<KtPeriodItem*>(FindItem("coffeemachine"));
        tray = dynamic_cast<KtTray*>(FindItem("material01"));
        trash = dynamic_cast<KtTrash*>(FindItem("trash_bin"));
    }
    // The items go first, while the table, the folder and the world they were built on still
    // exist. After that the global clock state is put back for the next test.
    ~SmallObjects()
    {
        DestroyAllItems();
        UnloadPeriodItemTable();
        frameTime = 0.0f;
        GameClock::Reset();
    }
    // A copy would tear down the same global items and table a second time.
    SmallObjects(const SmallObjects&) = delete;
    SmallObjects& operator=(const SmallObjects&) = delete;

    // The clock moves before the items, so each update already sees the new gameTime.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            GameClock::Advance();
            UpdateAllItems();
        }
    }
    // Seconds of game time until the machine is ready (-1: not within the limit).
    float StepUntilReady(float limit = 30.0f)
    {
        // Time is counted from the call, not from the start of the pause. A machine that is
        // already ready gives 0 without a step.
        const float start = gameTime;
        while (machine->GetState() != KtPeriodItem::kReady) {
            // Ends the loop for a machine that never gets ready. The default of 30 s is six times
            // the pause of the coffee machine.
            if (gameTime - start > limit)
                return -1.0f;
            Step();
        }
        return gameTime - start;
    }

    // The captures are members, so they are in place before the constructor body runs and also
    // hold what is logged and traced while the scene is built.
    LogCapture log;
    ScratchFolder folder;
    ItemWorld world;
    FakeRules rules;
    TraceCapture trace;
    // Plain pointers to items that DestroyAllItems disposes of; they must not be deleted here or
    // used after that call.
    KtPeriodItem* machine = nullptr;
    KtTray* tray = nullptr;
    KtTrash* trash = nullptr;
};

} // namespace

TEST(PeriodTimeouts, LoadsRecordsWithDefaultsAndWarnings)
{
    LogCapture log;
    // Four records for three rules: one without a name is dropped, the second 'a' loses to the
    // first, and 'b' lacks its lower bound and gets the default.
    const auto document = Document("<root><period_items>"
                                   "<period_item timeout_min='1' timeout_max='2'/>"
                                   "<period_item name='a' timeout_min='1' timeout_max='2'/>"
                                   "<period_item name='a' timeout_min='7' timeout_max='8'/>"
                                   "<period_item name='b' timeout_max='3'/>"
                                   "</period_items></root>");
    LoadPeriodItems(document->child("root"));
    ASSERT_NE(FindPeriodTimeouts("a"), nullptr);
    EXPECT_EQ(FindPeriodTimeouts("a")->timeoutMin, 1.0f);
    EXPECT_EQ(FindPeriodTimeouts("a")->timeoutMax, 2.0f);
    ASSERT_NE(FindPeriodTimeouts("b"), nullptr);
    EXPECT_EQ(FindPeriodTimeouts("b")->timeoutMin, kDefaultPeriodTimeoutMin);
    EXPECT_EQ(FindPeriodTimeouts("b")->timeoutMax, 3.0f);
    // Asking for an unknown name gives null and adds no warning, as the exact list of lines below
    // shows.
    EXPECT_EQ(FindPeriodTimeouts("c"), nullptr);
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>({"WARNING: Period item without name skipped",
                                        "WARNING: Period item 'a' repeated; the first one stays",
                                        "WARNING: Period item 'b' has no timeout_min; using 5"}));
    UnloadPeriodItemTable();
    EXPECT_EQ(FindPeriodTimeouts("a"), nullptr);
}

TEST(KtPeriodItem, ReadyExactlyAfterItsPauseAndAfterEveryTake)
{
    SmallObjects floor;
    KtPeriodItem* machine = floor.machine;
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->GetProductCode(), "0100");
    EXPECT_EQ(machine->GetState(), KtPeriodItem::kWaiting);
    EXPECT_EQ(machine->GetCurrentClip(), "idle");
    // min = max = 5: the pause is 5 s each time.
    EXPECT_EQ(machine->GetTimer().GetDeadline(), gameTime + 5.0f);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const float deadline = machine->GetTimer().GetDeadline();
        const float took = floor.StepUntilReady();
        // The tolerance is one step of 0.01 s and a little for rounding in single precision.
        EXPECT_NEAR(took, 5.0f, 0.011f);
        // Together these two lines say that the machine turned ready in the first step at or after
        // the deadline: the step before it was still short of it.
        EXPECT_GE(gameTime, deadline);
        EXPECT_LT(gameTime - frameTime, deadline);
        EXPECT_EQ(machine->GetCurrentClip(), "activation");
        // One hand is taken and the other free, which is enough to take the product.
        FakeHeroine heroine("0300");
        ASSERT_TRUE(machine->Interact(&heroine, true));
        EXPECT_TRUE(machine->Interact(&heroine, false));
        EXPECT_EQ(machine->GetState(), KtPeriodItem::kWaiting);
        EXPECT_EQ(machine->GetCurrentClip(), "deactivation");
        // The new pause counts from the moment of the take, not from the old deadline.
        EXPECT_EQ(machine->GetTimer().GetDeadline(), gameTime + 5.0f);
    }
    const auto count = [&floor](const std::string& line) {
        return std::count(floor.trace.lines.begin(), floor.trace.lines.end(), line);
    };
    // Three of each for three rounds: the waiting state the machine starts in is not traced, only
    // the changes after it.
    EXPECT_EQ(count("coffeemachine state ready"), 3);
    EXPECT_EQ(count("coffeemachine state waiting"), 3);
}

TEST(KtPeriodItem, FollowUpClips)
{
    SmallObjects floor;
    KtPeriodItem* machine = floor.machine;
    floor.StepUntilReady();
    // The end of "activation" leads to "ready", which then repeats itself, and the end of
    // "deactivation" leads back to "idle". These steps change the picture only; the state was
    // already set by the timer or by the take.
    machine->OnClipFinished(nullptr, "activation");
    EXPECT_EQ(machine->GetCurrentClip(), "ready");
    machine->OnClipFinished(nullptr, "ready");
    EXPECT_EQ(machine->GetCurrentClip(), "ready");
    FakeHeroine heroine;
    machine->Interact(&heroine, false);
    machine->OnClipFinished(nullptr, "deactivation");
    EXPECT_EQ(machine->GetCurrentClip(), "idle");
    EXPECT_EQ(machine->GetState(), KtPeriodItem::kWaiting);
}

TEST(KtPeriodItem, WhoMayTake)
{
    struct Case
    {
        const char* name;
        const char* walker;
        const char* hand1;
        const char* hand2;
        bool ready;
        bool allowed;
    };
    // Each row but the first changes the hands, the state or the name. One free hand is enough,
    // whichever it is, and "wash" fills a hand like a product does.
    const Case cases[] = {
        {"empty hands", "boss", "", "", true, true},
        {"hand 2 free", "boss", "0300", "", true, true},
        {"hand 1 free", "boss", "", "wash", true, true},
        {"both hands full", "boss", "0300", "0400", true, false},
        {"still waiting", "boss", "", "", false, false},
        {"another walker", "client01", "", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallObjects floor;
        if (c.ready) {
            ASSERT_GT(floor.StepUntilReady(), 0.0f);
        }
        FakeHeroine walker(c.hand1, c.hand2);
        // The walker gets its name from the XML, and the machine tells "boss" from "client01" by
        // it.
        walker.LoadFromXml(Document(std::string("<object name='") + c.walker + "'/>")->first_child());
        EXPECT_EQ(floor.machine->Interact(&walker, true), c.allowed);
        // Asking must not take anything: the state is the same after a yes as after a no.
        EXPECT_EQ(floor.machine->GetState(), c.ready ? KtPeriodItem::kReady : KtPeriodItem::kWaiting);
    }
}

TEST(KtPeriodItem, InvisibleNeverBecomesReady)
{
    SmallObjects floor;
    floor.machine->SetVisible(false);
    // 1000 steps are 10 s, twice the pause. The deadline is a fixed point in game time and passes
    // while the machine is hidden, so a single step after showing it is enough.
    floor.Step(1000);
    EXPECT_EQ(floor.machine->GetState(), KtPeriodItem::kWaiting);
    floor.machine->SetVisible(true);
    floor.Step();
    EXPECT_EQ(floor.machine->GetState(), KtPeriodItem::kReady);
}

TEST(KtPeriodItem, WithoutRecordSitsOutTheLevel)
{
    SmallObjects floor;
    auto* tea = dynamic_cast<KtPeriodItem*>(FindItem("teamachine"));
    ASSERT_NE(tea, nullptr);
    // The whole log is compared, so this also shows that the other objects were built without a
    // message.
    EXPECT_EQ(floor.log.Lines(),
              std::vector<std::string>(
                  {"ERROR: Period item 'teamachine' has no pause bounds; it sits out the level"}));
    EXPECT_FALSE(tea->IsEnabled());
    EXPECT_EQ(tea->GetTimeouts(), nullptr);
    // Even shown and updated by hand it never becomes ready.
    tea->SetActive(true);
    tea->SetEnabled(true);
    for (int i = 0; i < 100; ++i) {
        // Only this machine is updated, so the clock has to be moved by hand; 100 steps make 1 s.
        GameClock::Advance();
        tea->Update();
    }
    EXPECT_EQ(tea->GetState(), KtPeriodItem::kWaiting);
}

TEST(KtTray, InUseWhileTheHeroineUsesIt)
{
    SmallObjects floor;
    KtTray* tray = floor.tray;
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->GetProductCode(), "0400");
    EXPECT_EQ(tray->GetCurrentClip(), "idle");
    FakeHeroine other;
    // With no heroine set, the tray refuses whoever asks.
    SetHeroine(nullptr);
    EXPECT_FALSE(tray->Interact(&other, true));
    // Both hands are full and the tray still agrees; unlike the machine, it needs no free hand.
    FakeHeroine heroine("0100", "0200");
    EXPECT_TRUE(tray->Interact(&heroine, true));
    // Asking fires no rule. The one entry expected further down comes from the second phase alone.
    EXPECT_TRUE(floor.rules.fired.empty());
    // The action returns false although it took place, as the state and the clip show. The machine
    // returns true here, so the result is no sign of success.
    EXPECT_FALSE(tray->Interact(&heroine, false));
    EXPECT_EQ(tray->GetState(), KtTray::kInUse);
    EXPECT_EQ(tray->GetCurrentClip(), "activation");
    EXPECT_EQ(floor.rules.fired, std::vector<int>({5}));
    tray->OnClipFinished(nullptr, "activation");
    EXPECT_EQ(tray->GetState(), KtTray::kIdle);
    EXPECT_EQ(tray->GetCurrentClip(), "idle");
}

TEST(KtTrash, TakesOnlyFromFullHands)
{
    struct Case
    {
        const char* name;
        const char* hand1;
        const char* hand2;
        bool allowed;
    };
    // One filled hand is enough; the bin refuses only when both are empty.
    const Case cases[] = {
        {"empty hands", "", "", false},
        {"hand 1", "0100", "", true},
        {"hand 2", "", "wash", true},
        {"both", "0100", "0200", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallObjects floor;
        KtTrash* trash = floor.trash;
        ASSERT_NE(trash, nullptr);
        FakeHeroine heroine(c.hand1, c.hand2);
        EXPECT_EQ(trash->Interact(&heroine, true), c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(trash->GetState(), KtTrash::kIdle);
            // A refused walker never reaches the second phase, so the rest of the loop is for
            // allowed cases.
            continue;
        }
        EXPECT_FALSE(trash->Interact(&heroine, false));
        EXPECT_EQ(trash->GetState(), KtTrash::kInUse);
        EXPECT_EQ(trash->GetCurrentClip(), "activation");
        // The end of the clip is what frees the bin; until then it stays in use.
        trash->OnClipFinished(nullptr, "activation");
        EXPECT_EQ(trash->GetState(), KtTrash::kIdle);
    }
}
