// What follows a finished level: the result code, the upgrade notice and shop after the newest
// career level, the career record and the debriefing that opens, survival's own screens.
#include "game/board/LevelResultFlow.h"

#include "CareerScreensRig.h"

#include <gtest/gtest.h>

namespace {

using namespace BoardTest;

// The goals are fixed at 500 and 900 and both bounds are inclusive: 499 fails, 500 and 899 reach
// the goal, 900 is already expert. The vip flag is decided before the money, so 1200 with the flag
// set gives kVipLost although it would otherwise be expert.
TEST(LevelResultFlow, ResultCodeByMoneyAndVip)
{
    struct Case
    {
        bool vip;
        int money;
        int code;
    };
    const Case cases[] = {
        {false, 900, LevelResultFlow::kExpert}, {false, 1200, LevelResultFlow::kExpert},
        {false, 500, LevelResultFlow::kGoal},   {false, 899, LevelResultFlow::kGoal},
        {false, 499, LevelResultFlow::kFailed}, {true, 1200, LevelResultFlow::kVipLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        EXPECT_EQ(LevelResultFlow::ResultCode(c.vip, c.money, 500, 900), c.code);
    }
}

// The rig on a career level with goals 500 and 900 that names an upgrade.
struct FlowRig : ScreensRig
{
    // The links capture this, so a rig has to stay where it was built; copying or moving it would
    // leave the board calling into the old object.
    FlowRig(int level, int progress, int money, const char* upgrade = "func")
    {
        Play(level, progress);
        // An empty upgrade still writes the attribute, as upgrade="", which is how the tests
        // describe a level that names no upgrade.
        const std::string xml =
            std::string("<level upgrade=\"") + upgrade + "\"><params normal=\"500\" expert=\"900\"/></level>";
        EXPECT_TRUE(levelDocument.load_string(xml.c_str()));
        board->LoadLevelData(XmlNode(), levelDocument.child("level"));
        board->SetMoney(money);
        LevelResultFlow::Links& links = board->GetResultFlow().GetLinks();
        // The order in a record is money, code, level, and the expected arrays below rely on it.
        // The level here is the one the flow reports, not the constructor's argument.
        links.recordResult = [this](int money, int code, int level) {
            records.push_back({money, code, level});
        };
        links.showShop = [this] { ++shops; };
        links.message = [this](const std::string& key) {
            messages.push_back(key);
            return 1;
        };
        links.careerMap = [this] { return map.get(); };
        links.save = [this] { ++saves; };
        links.survivalResult = [this] { ++survivalResults; };
    }
    // The two outcomes have separate dialogs, so a test asks for both to show that the wrong one
    // stayed closed.
    bool Open(bool failure)
    {
        return (failure ? board->GetFailureDebriefing() : board->GetDebriefing())->mVisible;
    }

    // A pugi node is only a handle into its document. The board is given the level node, so the
    // document is a member and not a local of the constructor.
    pugi::xml_document levelDocument;
    std::vector<std::array<int, 3>> records;
    std::vector<std::string> messages;
    int shops = 0;
    int saves = 0;
    int survivalResults = 0;
};

// Level 5 at progress 5 with 600 meets the goal of 500 and names an upgrade. The flow then stops
// at the shop, with nothing recorded, until OnShopHidden lets it go on.
TEST(LevelResultFlow, TheNewestLevelWonBringsTheShopBeforeTheDebriefing)
{
    FlowRig rig(5, 5, 600);
    rig.board->OnLevelFinished();
    EXPECT_EQ(rig.messages, std::vector<std::string>{"upgrade"});
    EXPECT_EQ(rig.shops, 1);
    EXPECT_TRUE(rig.records.empty());
    EXPECT_FALSE(rig.Open(false));
    // The shop closes: the result follows.
    rig.board->GetResultFlow().OnShopHidden(false);
    // 600 lies between 500 and 900, hence kGoal.
    EXPECT_EQ(rig.records, (std::vector<std::array<int, 3>>{{600, LevelResultFlow::kGoal, 5}}));
    EXPECT_TRUE(rig.Open(false));
    EXPECT_EQ(rig.saves, 1);
    EXPECT_EQ(rig.Var("debrief_money"), u"600");
}

// The argument true to OnShopHidden drops the pending result: neither a record nor either
// debriefing follows.
TEST(LevelResultFlow, AnAbandonedLevelShowsNoResultAfterTheShop)
{
    FlowRig rig(5, 5, 600);
    rig.board->OnLevelFinished();
    rig.board->GetResultFlow().OnShopHidden(true);
    EXPECT_TRUE(rig.records.empty());
    EXPECT_FALSE(rig.Open(false));
    EXPECT_FALSE(rig.Open(true));
}

// Each case breaks one condition for the shop: level 4 is behind progress 6, the upgrade is empty,
// or 300 is below the goal of 500. The result is then recorded and saved within OnLevelFinished
// itself.
TEST(LevelResultFlow, OtherLevelsGoStraightToTheirDebriefing)
{
    struct Case
    {
        const char* name;
        int level;
        int progress;
        int money;
        const char* upgrade;
        bool failure;
        int code;
    };
    const Case cases[] = {
        {"an older level", 4, 6, 950, "func", false, LevelResultFlow::kExpert},
        {"the newest level without an upgrade", 6, 6, 600, "", false, LevelResultFlow::kGoal},
        {"the newest level below its goal", 6, 6, 300, "vis", true, LevelResultFlow::kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case starts the counts at zero, so one save means one save by this
        // case.
        FlowRig rig(c.level, c.progress, c.money, c.upgrade);
        rig.board->OnLevelFinished();
        EXPECT_TRUE(rig.messages.empty());
        EXPECT_EQ(rig.shops, 0);
        EXPECT_EQ(rig.records, (std::vector<std::array<int, 3>>{{c.money, c.code, c.level}}));
        EXPECT_EQ(rig.Open(c.failure), true);
        EXPECT_EQ(rig.Open(!c.failure), false);
        EXPECT_EQ(rig.saves, 1);
    }
}

// Level, progress and money are those of the shop test, so the call to Place alone turns the flow
// away from the shop and the career record.
TEST(LevelResultFlow, SurvivalGoesToItsOwnScreens)
{
    FlowRig rig(5, 5, 600);
    rig.board->Place(2, true, 4);
    rig.board->OnLevelFinished();
    EXPECT_EQ(rig.survivalResults, 1);
    EXPECT_EQ(rig.shops, 0);
    EXPECT_TRUE(rig.records.empty());
    EXPECT_FALSE(rig.Open(false));
    EXPECT_FALSE(rig.Open(true));
    EXPECT_EQ(rig.saves, 1);
    // A survival shop closing shows nothing more.
    rig.board->GetResultFlow().OnShopHidden(false);
    EXPECT_EQ(rig.survivalResults, 1);
}

} // namespace
