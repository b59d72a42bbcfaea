// The concrete board's career, survival and upgrade bookkeeping: flags bound per mode at level
// load with the bought skins put on, the floor's questions answered from them, the upgrade offer
// after the newest career level, the result of a finished level read back from the saved file,
// and a survival run's lives, stage offers and result.
#include "game/board/KtBoard_Game3.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/floor/LevelRules.h"
#include "game/floor/WorkerParams.h"
#include "game/shell/GameLog.h"
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"
#include "tests/game/board/BoardXml.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using BoardTest::Parse;

// Records what the bookkeeping shows; the career record is applied as the career map does.
class RecordingScreens : public CareerScreens
{
public:
    // The recorded strings keep call order, so one comparison checks both what was shown and in
    // which sequence.
    void ShowUpgradeButton(bool show) override { calls.push_back(show ? "button on" : "button off"); }
    void SetLives(int lives) override { calls.push_back("lives " + std::to_string(lives)); }
    void ShowGoalSplash() override { calls.push_back("goal splash"); }
    void RunMessage(const char* key) override { calls.push_back(std::string("message ") + key); }
    // The answer steers the board: false lets it go straight on to the result, true makes it stop
    // until OnUpgradeShopHidden is called.
    bool ShowUpgradeShop() override
    {
        calls.push_back("shop");
        return hasShop;
    }
    void RecordLevelResult(ProfileStore& store, const CareerLevelResult& result,
                           TextVarTable& textVars) override
    {
        // The base implementation runs after the call is noted, so the profile really changes and
        // tests can check progress and scores in the saved file.
        calls.push_back("record " + std::to_string(result.code));
        CareerScreens::RecordLevelResult(store, result, textVars);
    }
    void ShowDebriefing(int code) override { calls.push_back("debriefing " + std::to_string(code)); }
    void ShowSurvivalResult(int row) override { calls.push_back("survival row " + std::to_string(row)); }

    // Joins the calls made since the previous Take with ", " and clears them. No calls give an
    // empty string, which is how tests assert that nothing was shown.
    std::string Take()
    {
        std::string joined;
        for (const std::string& call : calls)
            joined += (joined.empty() ? "" : ", ") + call;
        calls.clear();
        return joined;
    }
    std::vector<std::string> calls;
    bool hasShop = false;
};

// Shared upgrade table. Level ranges matter: "tiles" covers floor level 1 and "parquet" level 2,
// so with nothing bought the visual offers are "tiles" and "oak". The flag positions the tests use
// in the profile are 0 for soup tidiness, 12 for boss speed, 14 for the first cafe's floor and 16
// for its bar.
const char* const kCareerConfig = R"(<root>
  <workers><worker name="soup" work_time="5"/><worker name="cake" work_time="5"/></workers>
  <upgrade>
    <functional name="tidiness" object="soup" min_level="1" max_level="3"/>
    <functional name="speed" object="cake" min_level="1" max_level="3"/>
    <functional name="speed" object="boss" min_level="1" max_level="3"/>
    <functional name="money" object="bonus" min_level="1" max_level="3"/>
    <visual name="tiles" object="floor" min_level="1" max_level="1"><object name="floor"/></visual>
    <visual name="parquet" object="floor" min_level="2" max_level="2"><object name="floor"/></visual>
    <visual name="oak" object="bar" min_level="1" max_level="1"><object name="bar_counter"/></visual>
  </upgrade>
</root>)";

// The skin pair for the scene: a bought visual puts on "c1u", and taking the selection back puts
// on "c1" rather than an empty skin.
const char* const kScene = R"(<root><param upgrade_skin="c1u" default_skin="c1"/></root>)";

// The board with the level's number, mode and stage settable, a player "Ann" in a file in
// memory, and the level's floor and bar.
class CareerBoard : public KtBoard_Game3
{
public:
    CareerBoard() : KtBoard_Game3(nullptr, XmlNode())
    {
        auto memory = std::make_unique<MemoryProfileStorage>();
        // The store takes ownership of the storage; this raw pointer stays valid while profiles
        // lives and lets SavedFile read the bytes written.
        storage = memory.get();
        profiles = std::make_unique<ProfileStore>(std::move(memory));
        profiles->Load();
        profiles->CreateProfile(u"Ann");
        SetProfiles(profiles.get());
        SetCareerScreens(&screens);
        config = Parse(kCareerConfig);
        LoadConfig(config->child("root"));
        scene = Parse(kScene);
        // The items are created bare, with just a name, and start enabled; "boss" and "bonus" from
        // the config have no item here.
        for (const char* name : {"floor", "bar_counter", "soup", "cake"}) {
            auto object = Parse(std::string("<object name=\"") + name + "\"/>");
            auto* item = new KtItem();
            item->LoadFromXml(object->first_child());
            item->SetEnabled(true);
            AddItem(item);
        }
    }
    // Level data, items and config are released in this body because the documents, screens and
    // profile store are members of this class: they are gone by the time the base destructor runs.
    ~CareerBoard() override
    {
        UnloadLevelData();
        for (KtItem* item : TakeAllItems())
            delete item;
        UnloadConfig();
    }
    // A level load as the base does it: the workers take their records, then the level data.
    void Load(int level, bool survival, const std::string& levelText)
    {
        mLevelNumber = level;
        mSurvival = survival;
        mStage = 1;
        FindWorkerParams("soup", FindItem("soup"));
        FindWorkerParams("cake", FindItem("cake"));
        // Held in a member because the node passed to LoadLevelData points into this document,
        // which must outlive the call.
        levelDocument = Parse(levelText);
        LoadLevelData(scene->child("root"), levelDocument->child("level"));
    }
    // Money and the VIP loss have to be set before OnLevelFinished, which works out the result
    // from them.
    void Finish(int money, bool vipLost = false)
    {
        mMoney = money;
        if (vipLost)
            SetVipLost();
        OnLevelFinished();
    }
    void ReachStage(int stage)
    {
        // The stage number is set first because the notification reads it, for example for the
        // "day" text.
        mStage = stage;
        OnStageAdvanced();
    }
    PlayerProfile& Profile() { return profiles->GetProfile(); }
    // The file as a fresh start of the game reads it.
    std::unique_ptr<ProfileStore> SavedFile()
    {
        auto copy = std::make_unique<MemoryProfileStorage>();
        copy->mBytes = storage->mBytes;
        auto reread = std::make_unique<ProfileStore>(std::move(copy));
        reread->Load();
        return reread;
    }
    std::string Skin(const char* name) { return FindItem(name)->GetSkin(); }

    MemoryProfileStorage* storage = nullptr;
    std::unique_ptr<ProfileStore> profiles;
    RecordingScreens screens;
    std::unique_ptr<XmlDocument> config;
    std::unique_ptr<XmlDocument> scene;
    std::unique_ptr<XmlDocument> levelDocument;
};

// Goals of 100 and 200 split the money into three ranges: below 100 fails, 100 up to 199 wins, and
// 200 or more is an expert win. The "func" value asks for a functional upgrade.
const char* const kCareerLevel = R"(<level upgrade="func"><params normal="100" expert="200"/></level>)";

TEST(KtBoard_Game3Career, LevelLoadBindsTheModesFlagsAndPutsOnTheBoughtSkins)
{
    CareerBoard board;
    board.Profile().upgrades[0] = 1;  // soup tidiness
    // The functional flags at 0 and 12 are expected to count in both cafes, while the floor has a
    // separate flag for each: 14 and 19.
    board.Profile().upgrades[12] = 1; // boss speed
    board.Profile().upgrades[14] = 1; // cafe 1's floor
    board.Profile().upgrades[19] = 1; // cafe 2's floor
    struct Case
    {
        const char* name;
        int level;
        bool survival;
        const char* floor; // the floor's skin after the load
        bool soupTidiness;
        bool bossSpeed;
    };
    const Case cases[] = {
        {"career cafe 1", 4, false, "c1u", true, true},
        {"career cafe 2", 20, false, "c1u", true, true},
        // Survival starts without upgrades, whatever the profile holds.
        {"survival cafe 1", 1, true, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The board is shared by the cases, so the skin is cleared first; otherwise the "c1u" left
        // by a career case would hide what the survival load does.
        FindItem("floor")->SetSkin("", true);
        board.Load(c.level, c.survival, kCareerLevel);
        EXPECT_EQ(board.Skin("floor"), c.floor);
        // The bar's flag is not set, so loading leaves its skin empty instead of putting on the
        // default one.
        EXPECT_EQ(board.Skin("bar_counter"), "");
        EXPECT_EQ(GetLevelRules().HasUpgrade("soup", "tidiness"), c.soupTidiness);
        EXPECT_EQ(GetLevelRules().HasUpgrade("boss", "speed"), c.bossSpeed);
        EXPECT_FALSE(GetLevelRules().HasUpgrade("cake", "speed"));
        // An owner that the config does not know is answered with false.
        EXPECT_FALSE(GetLevelRules().HasUpgrade("nobody", "speed"));
        board.UnloadLevelData();
    }
    // Between levels nothing answers as bought.
    EXPECT_FALSE(GetLevelRules().HasUpgrade("soup", "tidiness"));
}

// Selecting and deselecting act on the flag and the skin together, so moving from one offer to
// another must undo the first before the second is bought.
TEST(KtBoard_Game3Career, TheShopsSelectionBuysOneOfferInTheProfile)
{
    CareerBoard board;
    board.Profile().progress = 4;
    board.Load(4, false, R"(<level upgrade="vis"><params normal="100" expert="200"/></level>)");
    std::vector<UpgradeInfo*> offers;
    ASSERT_EQ(board.GetUpgradeOffers(offers), 2);
    EXPECT_EQ(offers[0]->name, "tiles");
    EXPECT_EQ(offers[1]->name, "oak");
    // The shop selects the first, then the player picks the second.
    board.ApplyVisualUpgrade(*offers[0], true);
    EXPECT_EQ(board.Skin("floor"), "c1u");
    board.ApplyVisualUpgrade(*offers[0], false);
    board.ApplyVisualUpgrade(*offers[1], true);
    EXPECT_EQ(board.Skin("floor"), "c1");
    EXPECT_EQ(board.Skin("bar_counter"), "c1u");
    // The trial selection of the floor leaves no trace: flag 14 is back to 0 and just the bar's
    // flag 16 stays set.
    EXPECT_EQ(board.Profile().upgrades[14], 0);
    EXPECT_EQ(board.Profile().upgrades[16], 1);
    // Bought: no longer offered; the functional kind offers the cooks of the level.
    ASSERT_EQ(board.GetUpgradeOffers(offers), 1);
    // A disabled worker gets no offer, so the four functional entries shrink to three. "boss" and
    // "bonus" stay on offer although neither has an item.
    FindItem("cake")->SetEnabled(false);
    board.Load(5, false, kCareerLevel);
    ASSERT_EQ(board.GetUpgradeOffers(offers), 3);
    EXPECT_EQ(offers[0]->object + offers[1]->object + offers[2]->object, "soupbossbonus");
}

TEST(KtBoard_Game3Career, AnUpgradeFollowsOnlyTheNewestLevelWon)
{
    struct Case
    {
        const char* name;
        int level;
        const char* document;
        int money;
        bool vipLost;
        bool hasShop;
        const char* calls;
    };
    // The profile's progress is 6; goals 100 and 200.
    const Case cases[] = {
        {"newest won, no shop yet", 6, kCareerLevel, 150, false, false,
         "message upgrade, shop, record 1, debriefing 1"},
        {"newest won, the shop shows", 6, kCareerLevel, 250, false, true, "message upgrade, shop"},
        {"newest failed", 6, kCareerLevel, 50, false, false, "record 2, debriefing 2"},
        {"newest with a VIP lost", 6, kCareerLevel, 250, true, false, "record 3, debriefing 3"},
        {"replay", 5, kCareerLevel, 250, false, false, "record 0, debriefing 0"},
        {"no upgrade named", 6, R"(<level upgrade="gold"><params normal="100" expert="200"/></level>)", 250,
         false, false, "record 0, debriefing 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new board per case, because recording a win moves the profile's progress on and would
        // turn the next level 6 into a replay.
        CareerBoard board;
        board.Profile().progress = 6;
        board.screens.hasShop = c.hasShop;
        board.Load(c.level, false, c.document);
        board.Finish(c.money, c.vipLost);
        EXPECT_EQ(board.screens.Take(), c.calls);
    }
}

TEST(KtBoard_Game3Career, TheShopClosingShowsTheResultUnlessTheLevelWasLeft)
{
    CareerBoard board;
    board.screens.hasShop = true;
    board.Profile().progress = 6;
    board.Load(6, false, kCareerLevel);
    board.Finish(150);
    board.screens.Take();
    // Closing the shop resumes the finish that stopped there: 150 lies between the goals, so code
    // 1 is recorded and progress goes from 6 to 7 in the file.
    board.OnUpgradeShopHidden();
    EXPECT_EQ(board.screens.Take(), "record 1, debriefing 1");
    EXPECT_EQ(board.SavedFile()->GetProfile().progress, 7);
}

TEST(KtBoard_Game3Career, ResultsByCodeAreReadBackFromTheFile)
{
    struct Case
    {
        int money;
        bool vipLost;
        int progress;
        int best;
        uint8_t expert;
        std::array<uint8_t, kTasksPerLevel> tasks;
        const char* debriefMoney;
    };
    // Level 3 (progress 3, goals 100 and 200), task types 0 and 4 done when asked.
    const Case cases[] = {
        {250, false, 4, 250, 1, {1, 0, 0, 0, 1}, "250"},
        {150, false, 4, 150, 0, {1, 0, 0, 0, 1}, "150"},
        {50, false, 3, 0, 0, {0, 0, 0, 0, 0}, "50"},
        {250, true, 3, 0, 0, {0, 0, 0, 0, 0}, "250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        CareerBoard board;
        board.Profile().progress = 3;
        std::vector<int> asked;
        board.SetTaskQuery([&asked](int type) {
            asked.push_back(type);
            return type == 0 || type == 4;
        });
        board.Load(3, false, R"(<level><params normal="100" expert="200"/></level>)");
        board.Finish(c.money, c.vipLost);
        // Each task type is asked once and in order, even after a failed level, where the answers
        // are then not stored.
        EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4}));
        std::unique_ptr<ProfileStore> saved = board.SavedFile();
        const PlayerProfile& profile = saved->GetProfile();
        EXPECT_EQ(profile.progress, c.progress);
        // Per-level arrays start at zero, so level 3 is entry 2.
        EXPECT_EQ(profile.bestScores[2], c.best);
        EXPECT_EQ(profile.expert[2], c.expert);
        EXPECT_EQ(profile.tasks[2], c.tasks);
        // The false argument picks the career table. With a single player its top row equals this
        // level's best score, or 0 after a failure.
        EXPECT_EQ(saved->GetHiScoreTable(false)[0].score, c.best);
        // The expected digits are plain ASCII, so copying char by char into the wider string is
        // enough.
        std::u16string money(c.debriefMoney, c.debriefMoney + std::char_traits<char>::length(c.debriefMoney));
        EXPECT_EQ(GetTextVarTable().Get("debrief_money"), money);
    }
}

// Stage 4 is left out on purpose of the upgrade list, so reaching it must not bring up the button.
const char* const kSurvivalLevel = R"(<level><stages>
    <stage num="2" upgrade="func"/><stage num="3" upgrade="vis"/><stage num="5" upgrade="func"/>
  </stages></level>)";

TEST(KtBoard_Game3Career, SurvivalLivesAndTheEndBelowZero)
{
    CareerBoard board;
    board.Load(1, true, kSurvivalLevel);
    board.OnLevelStart();
    EXPECT_EQ(board.screens.Take(), "lives 3");
    // Starting from 3, the losses show 2, 1 and 0; the fourth takes the count to -1 and shows
    // nothing. The run goes on at 0 and is over below it.
    const char* const shown[] = {"lives 2", "lives 1", "lives 0", ""};
    for (int loss = 0; loss < 4; ++loss) {
        SCOPED_TRACE(loss);
        EXPECT_FALSE(board.IsSurvivalOver());
        board.ApplySurvivalLifeLoss();
        EXPECT_EQ(board.screens.Take(), shown[loss]);
    }
    EXPECT_TRUE(board.IsSurvivalOver());
    EXPECT_EQ(board.GetSurvivalLives(), -1);
    // A career level loses no life.
    board.Load(2, false, kCareerLevel);
    board.OnLevelStart();
    board.ApplySurvivalLifeLoss();
    EXPECT_EQ(board.screens.Take(), "");
    EXPECT_FALSE(board.IsSurvivalOver());
}

TEST(KtBoard_Game3Career, SurvivalStageOffersWaitForTheShop)
{
    CareerBoard board;
    board.Load(1, true, kSurvivalLevel);
    board.OnLevelStart();
    board.screens.Take();
    // Stages 2 and 3 in a row: two pending offers, the button stays until both were taken.
    board.ReachStage(2);
    EXPECT_EQ(board.screens.Take(), "goal splash, button on");
    EXPECT_EQ(GetTextVarTable().Get("day"), u"2");
    board.ReachStage(3);
    EXPECT_EQ(board.screens.Take(), "goal splash, button on");
    std::vector<UpgradeInfo*> offers;
    // Opening the shop takes the oldest pending offer: stage 2's functional kind with all four
    // entries, kind 1. Stage 3's visual offer is still pending, so no button call is made.
    EXPECT_EQ(board.GetUpgradeOffers(offers), 4);
    EXPECT_EQ(board.GetShopUpgradeKind(), 1);
    EXPECT_EQ(board.screens.Take(), "");
    board.ApplyVisualUpgrade(*offers[2], true); // boss speed, in the run's own flags
    EXPECT_TRUE(GetLevelRules().HasUpgrade("boss", "speed"));
    EXPECT_EQ(board.Profile().upgrades[12], 0);
    // The second opening takes stage 3's visual offer, kind 2, with "tiles" and "oak". It was the
    // last one pending, so the button goes off.
    EXPECT_EQ(board.GetUpgradeOffers(offers), 2);
    EXPECT_EQ(board.GetShopUpgradeKind(), 2);
    EXPECT_EQ(board.screens.Take(), "button off");
    // A shop opened with nothing pending offers nothing.
    EXPECT_EQ(board.GetUpgradeOffers(offers), 0);
    EXPECT_TRUE(offers.empty());
    EXPECT_EQ(board.screens.Take(), "button off");
    board.ReachStage(4);
    EXPECT_EQ(board.screens.Take(), "goal splash");
    // The next run starts without the upgrades bought and with the offers from the first.
    board.OnLevelStart();
    EXPECT_FALSE(GetLevelRules().HasUpgrade("boss", "speed"));
    board.ReachStage(2);
    EXPECT_EQ(board.screens.Take(), "lives 3, goal splash, button on");
}

TEST(KtBoard_Game3Career, SurvivalResultGoesIntoItsTableAndChoosesTheScreen)
{
    CareerBoard board;
    // Fills the survival table with scores falling by 10 from 1000, so the row for a new score can
    // be predicted.
    for (int row = 0; row < kHiScoreRows; ++row)
        board.profiles->InsertHiScore(true, std::u16string{u'P', char16_t(u'a' + row)}, 1000 - 10 * row);
    const int progress = board.Profile().progress;
    struct Case
    {
        int money;
        const char* calls;
    };
    // 985 falls below the 990 in row 1 and above the 980 in row 2, so it takes row 2. No career
    // record or debriefing call may appear beside the survival screen.
    const Case cases[] = {{300, "survival row 14"}, {985, "survival row 2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        board.Load(2, true, kSurvivalLevel);
        board.OnLevelStart();
        // Drops the "lives 3" shown at the start, leaving just the calls made by the finish.
        board.screens.Take();
        board.Finish(c.money);
        EXPECT_EQ(board.screens.Take(), c.calls);
    }
    std::unique_ptr<ProfileStore> saved = board.SavedFile();
    EXPECT_EQ(NameToString(saved->GetHiScoreTable(true)[2].name), u"Ann");
    EXPECT_EQ(saved->GetHiScoreTable(true)[2].score, 985);
    // Survival must not advance the career, so the saved progress still equals the value noted
    // before the runs.
    EXPECT_EQ(saved->GetProfile().progress, progress);
}

} // namespace
