// The concrete board's level rules: when a level is over and which splash ends it, the goal and
// expert splashes, the Escape key over the level's screens, the customer pictures a schedule
// names, survival lives, and the rasteriser table a new board fills.
#include "engine/raster/TriRasterTable.h"
#include "game/board/ClientPictures.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/LevelEnd.h"
#include "game/board/LevelHud.h"
#include "game/floor/ClientParams.h"
#include "game/floor/ProductCode.h"
#include "game/ui/KtDialog.h"
#include "tests/game/board/BoardXml.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using BoardTest::Parse;

// Feeds hand-made states to the rule, without a board. Survival is decided by lives alone. Career
// needs empty queues and an empty floor, unless a VIP was lost.
TEST(LevelEnd, WhenALevelIsOver)
{
    struct Case
    {
        const char* name;
        LevelEndState state;
        bool over;
    };
    // The arguments stand in the order survival, lives, VIP lost, customers present, queues done.
    // The rows below read as bare values, so keep that order when adding one.
    const auto state = [](bool survival, int lives, bool vip, bool present, bool done) {
        LevelEndState s;
        s.survival = survival;
        s.lives = lives;
        s.vipLost = vip;
        s.customersPresent = present;
        s.queuesDone = done;
        return s;
    };
    // The limit in survival lies below zero: 0 lives still plays on, -1 ends the run even with a
    // customer present. A career row has 0 lives throughout, which shows that lives don't count
    // there.
    const Case cases[] = {
        {"survival with lives left", state(true, 0, false, false, true), false},
        {"survival below 0 lives", state(true, -1, false, true, false), true},
        {"survival ignores a VIP", state(true, 2, true, false, true), false},
        {"career with queues to come", state(false, 0, false, false, false), false},
        {"career with customers present", state(false, 0, false, true, true), false},
        {"career done", state(false, 0, false, false, true), true},
        {"VIP lost with customers present", state(false, 0, true, true, false), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsLevelEnded(c.state), c.over);
    }
}

// The goal is fixed at 90 for each row, so the rows differ just in mode, VIP loss and money.
TEST(LevelEnd, TheSplashThatEndsALevel)
{
    struct Case
    {
        bool survival;
        bool vipLost;
        int money;
        const char* splash;
        const char* cause;
    };
    // The VIP row has 500, far past the goal, and still fails with the VIP cause, so the loss
    // outranks the money. The last two rows fix the boundary: 89 misses the goal of 90, and
    // exactly 90 meets it.
    const Case cases[] = {
        {true, false, 0, "surv_end_splash", ""},
        {false, true, 500, "fail_splash", "mn00_debrief_fail_vip"},
        {false, false, 89, "fail_splash", "mn00_debrief_fail_goal"},
        {false, false, 90, "success_splash", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.splash);
        LevelEndState state;
        state.survival = c.survival;
        state.vipLost = c.vipLost;
        state.money = c.money;
        state.normalGoal = 90;
        const EndSplash splash = ChooseEndSplash(state);
        // The splash name selects the dialog, while the cause text is filled in for the two
        // failures alone.
        EXPECT_EQ(splash.name, c.splash);
        EXPECT_EQ(splash.causeText, c.cause);
    }
}

// The list is checked by position, so a change in the order of parts, states or persons fails here
// even when the same names are present.
TEST(ClientPictures, EveryBodyAndHeadOfTheScheduledPersons)
{
    // The family names persons 1 and 3 and leaves 2 out, which still makes a group of two. The
    // third point has no person and the fourth an unknown type, so neither adds a name.
    auto level = Parse(R"(<level><events_queue>
        <time_point time="1" type="client" person1="kid1"/>
        <time_point time="2" type="family" person1="gran1" person3="biz2"/>
        <time_point time="3" type="client"/>
        <time_point time="4" type="dog" person1="rex"/>
        <time_point time="5" type="client" person1="kid1"/>
      </events_queue></level>)");
    const std::vector<std::string> names = ClientPictureNames(level->child("level"));
    // Standing: 2 bodies and 2 heads in 9 states; seated: the same in 10 states, then the empty
    // chairs of the group of two.
    ASSERT_EQ(names.size(), 36u + 2 * 40u + 40u + 36u);
    // The standing block runs from 0 to 35 in fours of nine: lower body, upper body from 9, first
    // head from 18, second head up to 35.
    EXPECT_EQ(names[0], "tex\\client_stand_downkid1tldirect_green");
    EXPECT_EQ(names[6], "tex\\client_stand_downkid1tlidle_yellow");
    EXPECT_EQ(names[7], "tex\\client_stand_downkid1tlidle_thinking");
    EXPECT_EQ(names[8], "tex\\client_stand_downkid1tlscandal");
    EXPECT_EQ(names[9], "tex\\client_stand_upkid1tldirect_green");
    EXPECT_EQ(names[18], "tex\\client_stand_headkid1tldirect_green01");
    EXPECT_EQ(names[35], "tex\\client_stand_headkid1tlscandal02");
    // The first seated person takes 36 to 75 in fours of ten: upper body, lower body from 46,
    // first head from 56, second head up to 75. The next person starts at 76 and the empty chairs
    // at 116, each block 40 long.
    EXPECT_EQ(names[36], "tex\\client_sitting_upgran1tldirect_green");
    EXPECT_EQ(names[45], "tex\\client_sitting_upgran1tlscandal");
    EXPECT_EQ(names[46], "tex\\client_sitting_downgran1tldirect_green");
    EXPECT_EQ(names[56], "tex\\client_sitting_headgran1tldirect_green01");
    EXPECT_EQ(names[75], "tex\\client_sitting_headgran1tlscandal02");
    EXPECT_EQ(names[76], "tex\\client_sitting_upbiz2tldirect_green");
    EXPECT_EQ(names[116], "tex\\client_sitting_upemptytldirect_green");
    EXPECT_EQ(names[155], "tex\\client_sitting_heademptytlscandal02");
    // A person named twice is listed twice.
    EXPECT_EQ(names[156], names[0]);
    // A missing level node gives an empty list and no failure.
    EXPECT_TRUE(ClientPictureNames(XmlNode()).empty());
}

// Records the HUD calls and hands out splash dialogs.
class RecordingHud : public LevelHud
{
public:
    void Show() override { calls.push_back("show"); }
    void Hide() override { calls.push_back("hide"); }
    void Reset(bool survival) override { calls.push_back(survival ? "reset survival" : "reset career"); }
    void SetLives(int lives) override { calls.push_back("lives " + std::to_string(lives)); }
    void HideTutorialPanel() override { calls.push_back("tutorial hidden"); }
    void HideTransientParts() override { calls.push_back("transient hidden"); }
    void ShowGoalSplash() override { calls.push_back("goal"); }
    void ShowExpertSplash() override { calls.push_back("expert"); }
    // The first request for a name creates the dialog and later ones return the same object. The
    // HUD keeps ownership, so a returned pointer is good as long as the HUD lives.
    KtCandyWidget* FindSplash(const std::string& name) override
    {
        calls.push_back("splash " + name);
        // Indexing the map inserts an empty pointer for a new name, which the next check then
        // fills.
        auto& splash = splashes[name];
        if (!splash)
            splash = std::make_unique<KtDialog>(nullptr);
        return splash.get();
    }
    // Holds the calls in order, so tests can compare sequence as well as content.
    std::vector<std::string> calls;
    std::map<std::string, std::unique_ptr<KtDialog>> splashes;
};

class LevelBoard : public KtBoard_Game3
{
public:
    // The board gets a HUD that is its own member, so each board in a test records separately.
    LevelBoard() : KtBoard_Game3(nullptr, XmlNode()) { SetHud(&hud); }
    // The HUD is destroyed before the base class destructor runs. Detaching it here keeps the base
    // from reaching a HUD that is already gone.
    ~LevelBoard() override { SetHud(nullptr); }
    // Sets number and mode first, loads the level data, then gives the flow its mode before its
    // schedule, and ends with the start hook. The calls recorded on the way are dropped, so a test
    // sees just what it causes itself.
    void Start(int level, bool survival, const char* levelXml)
    {
        mLevelNumber = level;
        mSurvival = survival;
        document = Parse(levelXml);
        scene = Parse("<root/>");
        LoadLevelData(scene->child("root"), document->child("level"));
        mFlow.SetMode(survival ? ClientFlow::kSurvival : ClientFlow::kCareer);
        mFlow.Load(document->child("level"));
        OnLevelStart();
        hud.calls.clear();
    }
    RecordingHud hud;
    // Both documents are kept as members, so the nodes handed to the board and the flow remain
    // valid after Start returns.
    std::unique_ptr<XmlDocument> document;
    std::unique_ptr<XmlDocument> scene;
};

// One payment may pass both goals, yet each payment announces at most one splash, and each splash
// comes once in a level.
TEST(KtBoard_Game3Level, GoalThenExpertOnConsecutivePayments)
{
    LevelBoard board;
    board.Start(3, false, R"(<level><params normal="100" expert="200"/></level>)");
    struct Step
    {
        int delta;
        std::vector<std::string> calls;
    };
    // The money runs 50, 350, 355, 55, 355. The jump to 350 passes both goals but shows the normal
    // one, and the next payment brings the expert one. Falling to 55 and climbing back announces
    // nothing again.
    const Step steps[] = {
        {50, {}}, {300, {"goal"}}, {5, {"expert"}}, {-300, {}}, {300, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.delta);
        board.hud.calls.clear();
        board.AddMoney(step.delta);
        EXPECT_EQ(board.hud.calls, step.calls);
    }
    // Survival announces no goal.
    LevelBoard survival;
    survival.Start(1, true, R"(<level><params normal="100" expert="200"/></level>)");
    // Well past both goals given in the level, so the silence comes from the mode.
    survival.AddMoney(500);
    EXPECT_EQ(survival.hud.calls, std::vector<std::string>{});
}

// A customer on the floor, as the present-customer set holds one.
class PresentCustomer : public ProductCustomer
{
public:
    // Registers itself for exactly its own lifetime, so a scope in the test decides when the floor
    // has a customer.
    PresentCustomer() { PresentCustomers::Add(this); }
    ~PresentCustomer() override { PresentCustomers::Remove(this); }
    bool IsWaitingForOrder() const override { return true; }
    bool AcceptsProduct(const std::string&, const std::string&) const override { return false; }
};

// Compares three boards: a VIP lost with a customer still there, a level played out, and one with
// arrivals to come.
TEST(KtBoard_Game3Level, AVipWalkOutEndsTheLevelWithCustomersPresent)
{
    LevelBoard board;
    board.Start(3, false, R"(<level><params normal="100" expert="200"/></level>)");
    // The level has no schedule, so its queues count as done at once and the customer below is the
    // one thing keeping it open.
    ASSERT_TRUE(board.GetClientFlow().AllQueuesDone());
    {
        PresentCustomer customer;
        EXPECT_FALSE(board.IsLevelOver());
        board.SetVipLost();
        EXPECT_TRUE(board.IsLevelOver());
        // The money passes the goal after the VIP was lost. The goal splash still shows, but the
        // closing splash is the failure.
        board.AddMoney(500);
        board.OnLevelOver();
    }
    EXPECT_EQ(board.hud.calls, (std::vector<std::string>{"goal", "splash fail_splash"}));
    KtDialog* splash = board.hud.splashes["fail_splash"].get();
    EXPECT_TRUE(splash->mVisible);
    // Nobody present and nothing to come: over, with the success splash past the goal.
    LevelBoard done;
    // The customer left the set at the end of the scope above, so this board finds an empty floor.
    done.Start(3, false, R"(<level><params normal="100" expert="200"/></level>)");
    EXPECT_TRUE(done.IsLevelOver());
    // Exactly the normal goal, which is enough for success. The goal announcement is then cleared
    // so that the closing splash stands alone.
    done.AddMoney(100);
    done.hud.calls.clear();
    done.OnLevelOver();
    EXPECT_EQ(done.hud.calls, (std::vector<std::string>{"splash success_splash"}));
    // A schedule still to come keeps it open (its customer has a parameter record).
    auto cfg = Parse(R"(<root><clients><client name="kid1"/></clients></root>)");
    LoadClientsConfig(cfg->child("root"));
    LevelBoard waiting;
    waiting.Start(3, false, R"(<level><params normal="100"/><events_queue>
        <time_point time="2" type="client" person1="kid1"><param name="0600"/></time_point>
      </events_queue></level>)");
    EXPECT_FALSE(waiting.IsLevelOver());
    UnloadClientTable();
}

// The run starts at 3 lives and needs four losses to end: 2, 1, 0, -1.
TEST(KtBoard_Game3Level, SurvivalLivesEndTheRunBelowZero)
{
    LevelBoard board;
    board.Start(1, true, "<level/>");
    EXPECT_EQ(board.GetSurvivalLives(), 3);
    for (int loss = 0; loss < 4; ++loss) {
        // Checked before each loss, so it also covers the state with 0 lives, in which the run
        // continues.
        EXPECT_FALSE(board.IsLevelOver()) << loss;
        board.ApplySurvivalLifeLoss();
    }
    EXPECT_EQ(board.GetSurvivalLives(), -1);
    EXPECT_TRUE(board.IsLevelOver());
    // The HUD shows the count while it stays at 0 or above.
    EXPECT_EQ(board.hud.calls, (std::vector<std::string>{"lives 2", "lives 1", "lives 0"}));
    board.OnLevelOver();
    // Looks at the last call alone, as the life counts recorded earlier are still in the list.
    EXPECT_EQ(board.hud.calls.back(), "splash surv_end_splash");
    // A career level has no lives to lose.
    LevelBoard career;
    career.Start(3, false, "<level/>");
    career.ApplySurvivalLifeLoss();
    EXPECT_TRUE(career.hud.calls.empty());
}

// Both lookups return null without a board, and also with a fresh one on which nothing is hovered
// and whose HUD offers no tutorial dialog.
TEST(KtBoard_Game3Level, DeveloperToolLookupsNeedABoard)
{
    EXPECT_EQ(GetBoardHoveredItem(), nullptr);
    EXPECT_EQ(GetHudTutorialDialog(1), nullptr);
    LevelBoard board;
    EXPECT_EQ(GetBoardHoveredItem(), nullptr);
    EXPECT_EQ(GetHudTutorialDialog(1), nullptr);
}

TEST(KtBoard_Game3Level, LevelStartAndStopTellTheHud)
{
    LevelBoard board;
    board.SetHud(&board.hud);
    board.hud.calls.clear();
    // Start records the calls before Start clears them: run the hook again.
    board.Start(1, true, "<level/>");
    // The hook sets up the HUD completely each time it runs, so a second run gives the same
    // sequence as the first.
    board.OnLevelStart();
    EXPECT_EQ(board.hud.calls,
              (std::vector<std::string>{"reset survival", "lives 3", "tutorial hidden", "show"}));
    board.hud.calls.clear();
    board.OnStopPlaying();
    EXPECT_EQ(board.hud.calls, (std::vector<std::string>{"hide", "transient hidden"}));
    LevelBoard career;
    career.Start(3, false, "<level/>");
    career.OnLevelStart();
    // A career start shows no life count and leaves the tutorial panel alone, unlike the survival
    // start above.
    EXPECT_EQ(career.hud.calls, (std::vector<std::string>{"reset career", "show"}));
}

TEST(KtBoard_Game3, ANewBoardFillsTheRasteriserTable)
{
    // A fresh process: nothing has filled the table before the board is made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process. With the threadsafe style the child starts the test
    // program anew and runs just this test, so no board of another test has filled the table. The
    // exit code carries the result back: 0 only if the table was empty before and right
    // afterwards.
    EXPECT_EXIT(
        {
            bool emptyBefore = true;
            for (int slot = 0; slot < Kesto::kTriRasterSlots; ++slot)
                emptyBefore = emptyBefore && Kesto::TriRasterTableEntry(slot) == nullptr;
            KtBoard_Game3 board(nullptr, XmlNode());
            bool filled = true;
            for (int slot = 0; slot < Kesto::kTriRasterSlots; ++slot)
                filled = filled && Kesto::TriRasterTableEntry(slot) == Kesto::TriConverterForSlot(slot);
            std::exit(emptyBefore && filled ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
