// The concrete board's level rules that need no customers on the floor: cafe and day numbers,
// the level's goals and shop kind, chain bonuses by kind and strength with the freeze, and the
// level overrides with their restore.
#include "game/board/CafeDay.h"
#include "game/board/ChainBonus.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/LevelOverrides.h"
#include "game/board/TutorialScripts.h"
#include "game/floor/ClientParams.h"
#include "game/floor/LevelBonusValues.h"
#include "game/floor/LevelRules.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameLog.h"
#include "game/shell/ProfileStore.h"
#include "tests/game/board/BoardXml.h"
#include "tests/game/shell/LogLines.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using BoardTest::Parse;

using ShellTest::LogLines;

// Both functions are called for each row, so the warning count is the sum of the two.
TEST(CafeDay, CareerAndSurvivalNumbers)
{
    struct Case
    {
        int level;
        bool survival;
        int stage;
        int cafe;
        int day;
        int warnings;
    };
    // Career cafes cover levels 1 to 15, 16 to 35 and 36 to 59, and the day counts from the start
    // of the cafe: 35 - 15 = 20, 59 - 35 = 24. Levels 60 and 99 fall back to cafe 3, day 1, with a
    // warning from each function. In survival the level number is the cafe and the stage is the
    // day, so level 2 at stage 7 gives cafe 2, day 7.
    const Case cases[] = {
        {1, false, 1, 1, 1, 0},   {15, false, 1, 1, 15, 0}, {16, false, 1, 2, 1, 0},
        {35, false, 1, 2, 20, 0}, {36, false, 1, 3, 1, 0},  {59, false, 1, 3, 24, 0},
        {60, false, 1, 3, 1, 2},  {99, false, 1, 3, 1, 2},  {100, false, 1, 1, 1, 1},
        {250, false, 1, 2, 1, 1}, {300, false, 1, 3, 1, 1}, {2, true, 7, 2, 7, 0},
        {3, true, 1, 3, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.survival ? " survival" : ""));
        // A new log for each row, so warnings of earlier rows don't add to its count.
        LogLines log;
        EXPECT_EQ(DetectCafe(c.level, c.survival), c.cafe);
        EXPECT_EQ(DetectDay(c.level, c.survival, c.stage), c.day);
        EXPECT_EQ(int(log.lines.size()), c.warnings);
    }
    LogLines log;
    DetectCafe(60, false);
    DetectDay(60, false, 1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"WARNING: Cafe Detection FAILED for level 60",
                                                   "WARNING: Day Detection FAILED for level 60"}));
}

// The board with its level number settable, as a loaded level would set it.
class RulesBoard : public KtBoard_Game3
{
public:
    RulesBoard() : KtBoard_Game3(nullptr, XmlNode()) {}
    void SetLevel(int level, bool survival)
    {
        mLevelNumber = level;
        mSurvival = survival;
    }
};

// Loads one small level per row and reads back the goals, the skins, the shop kind and whether it
// counts as the newest career level.
TEST(KtBoard_Game3Rules, GoalsSkinsAndTheNewestCareerLevel)
{
    RulesBoard board;
    ProfileStore profiles(std::make_unique<MemoryProfileStorage>());
    // The rows compare their level number with this progress of 7.
    profiles.GetProfile().progress = 7;
    board.SetProfiles(&profiles);
    // The skins come from the scene's parameters and the goals from the level's, so both documents
    // are needed for a full set.
    auto scene = Parse(R"(<root><param upgrade_skin="c1u" default_skin="c1"/></root>)");
    const int progress = 7;
    struct Case
    {
        const char* level;
        int number;
        int kind;
        bool newest;
    };
    // Being newest takes both a level number equal to the progress and a known upgrade kind. The
    // third row has the kind but number 8, the last two have the number but no known kind, and all
    // three are not newest.
    const Case cases[] = {
        {R"(<level upgrade="func"><params normal="90" expert="151"/></level>)", progress, 1, true},
        {R"(<level upgrade="vis"><params normal="90" expert="151"/></level>)", progress, 2, true},
        {R"(<level upgrade="func"><params normal="90" expert="151"/></level>)", progress + 1, 1, false},
        {R"(<level upgrade="other"><params normal="90" expert="151"/></level>)", progress, 0, false},
        {R"(<level><params normal="90" expert="151"/></level>)", progress, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        auto level = Parse(c.level);
        // The number is set before the load, as the loader would find it in the game.
        board.SetLevel(c.number, false);
        board.LoadLevelData(scene->child("root"), level->child("level"));
        EXPECT_EQ(board.GetGoals().normalGoal, 90);
        EXPECT_EQ(board.GetGoals().expertGoal, 151);
        EXPECT_EQ(board.GetGoals().upgradeSkin, "c1u");
        EXPECT_EQ(board.GetGoals().defaultSkin, "c1");
        EXPECT_EQ(board.GetShopUpgradeKind(), c.kind);
        EXPECT_EQ(board.IsNewestCareerLevel(), c.newest);
        // Each row unloads its level while the row's document still exists.
        board.UnloadLevelData();
    }
    const int32_t zero = 0;
    const int32_t one = 1;
    EXPECT_TRUE(IsValueZero(&zero));
    EXPECT_FALSE(IsValueZero(&one));
    // A null pointer counts as zero, so callers may pass a value that is absent.
    EXPECT_TRUE(IsValueZero(nullptr));
}

// Watches the two reached flags, where the HUD test watches the splashes.
TEST(KtBoard_Game3Rules, OneMoneyChangeAnnouncesOneGoal)
{
    RulesBoard board;
    auto scene = Parse("<root/>");
    auto level = Parse(R"(<level><params normal="100" expert="200"/></level>)");
    board.SetLevel(3, false);
    board.LoadLevelData(scene->child("root"), level->child("level"));
    board.OnLevelStart();
    struct Step
    {
        int delta;
        bool goal;
        bool expert;
    };
    // The money runs 50, 350, 350. The second change passes both goals but marks the normal one
    // alone. The third adds nothing and still marks the expert goal, because the check runs on
    // each call and not just when the amount moves.
    const Step steps[] = {{50, false, false}, {300, true, false}, {0, true, true}};
    for (const Step& step : steps) {
        board.AddMoney(step.delta);
        EXPECT_EQ(board.IsGoalReached(), step.goal);
        EXPECT_EQ(board.IsExpertReached(), step.expert);
    }
}

// Records what the bonuses ask of the floor's other owners.
class RecordingBonusTargets : public BonusTargets
{
public:
    // Each override appends one short line with its arguments, so a whole bonus can be compared as
    // text.
    void SpreadPatience(float amount) override { calls.push_back("patience " + Number(amount)); }
    void ShowHappyBonus() override { calls.push_back("hud happy"); }
    void CleanAllWorkers(int mode, float amount) override
    {
        calls.push_back("clean " + std::to_string(mode) + " " + Number(amount));
    }
    void ShowCleaningBonus() override { calls.push_back("hud clean"); }
    void StartSpeedBonus(int strength) override { calls.push_back("speed " + std::to_string(strength)); }
    void ShowFreeze(float seconds) override { calls.push_back("hud freeze " + Number(seconds)); }
    void StartBonusTutorial(int kind) override { calls.push_back("lesson " + std::to_string(kind)); }
    // Accepts just one name, as if the worker table held a single record. The refusal of the
    // others is what leads to the skip warning in the override test.
    bool OverrideWorker(const std::string& name, XmlNode) override
    {
        calls.push_back("worker " + name);
        return name == "pasta";
    }
    void RestoreWorkers() override { calls.push_back("restore workers"); }
    // Reports success, so no warning about the boss speed is expected.
    bool OverrideBossSpeed(float speed) override
    {
        calls.push_back("boss speed " + Number(speed));
        return true;
    }
    void RestoreBossSpeed() override { calls.push_back("restore boss"); }

    // The format drops trailing zeros, so 50.0 is recorded as "50" and 1.5 as "1.5", which keeps
    // the expected strings short.
    static std::string Number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(value));
        return text;
    }
    std::vector<std::string> calls;
};

// Shared by the bonus and override tests below, which expect exact results from these numbers.
// Changing one means recomputing their tables.
const char* const kRulesConfig = R"(<root>
  <clients patience_g_level="60">
    <client name="kid1" client_patience_speed="3.2" client_money01_g="12" client_money01_y="9"
            client_money01_r="6" client_losses_money="5"/>
    <client name="biz1" client_patience_speed="4" client_money01_g="18"/>
  </clients>
  <level valBonusCoin3="20" valBonusCoin4="35" valBonusCoin3Upgrade="30" valBonusCoin4Upgrade="50"
         bonus_wstamina="40" bonus_cstamina="25" bonus_iceagetimeout="6" client_pause="2"/>
</root>)";

// The rows run in order on one board: the money adds up, and each kind's lesson appears with its
// first bonus. Reordering them changes the expected results.
TEST(KtBoard_Game3Rules, ChainBonusesByKindAndStrength)
{
    auto cfg = Parse(kRulesConfig);
    RulesBoard board;
    // Loads the bonus values and the client table together, which is why the test ends by
    // unloading the table.
    board.LoadConfig(cfg->child("root"));
    EXPECT_FLOAT_EQ(GetLevelBonusValues().clientPause, 2.0f);
    RecordingBonusTargets targets;
    board.SetBonusTargets(&targets);
    // Which lessons were already given is remembered outside the board, so an earlier test could
    // otherwise suppress the ones expected here.
    ForgetExplainedBonuses();
    GameClock::Reset();
    struct Case
    {
        int kind;
        int strength;
        int money;         // money after the bonus
        const char* calls; // what the other owners were asked, joined by ", "
    };
    // Coins add 20 for strength 1 and 35 for strength 3, giving 55. Patience is 25 times the
    // strength, so 50 for two and 25 for one. The freeze is 6 * 2 = 12 seconds. The second happy
    // bonus brings no lesson, and a bad kind or a strength of 0 does nothing at all.
    const Case cases[] = {
        {kMiniGameCoin, 1, 20, "lesson 0"},
        {kMiniGameCoin, 3, 55, ""}, // five tokens count as two or more
        {kMiniGameHappy, 2, 55, "patience 50, hud happy, lesson 1"},
        {kMiniGameClean, 1, 55, "clean 1 40, hud clean, lesson 2"},
        {kMiniGameSpeed, 2, 55, "speed 2, lesson 3"},
        {kMiniGameIce, 2, 55, "hud freeze 12, lesson 4"},
        {kMiniGameHappy, 1, 55, "patience 25, hud happy"},
        {5, 1, 55, ""},             // no such kind
        {kMiniGameCoin, 0, 55, ""}, // no chain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " x" + std::to_string(c.strength));
        // Cleared for each row so that the joined text holds this bonus alone. The money is
        // deliberately left to accumulate.
        targets.calls.clear();
        board.ApplyMiniGameBonus(c.kind, c.strength);
        EXPECT_EQ(board.GetMoney(), c.money);
        std::string joined;
        for (const std::string& call : targets.calls)
            joined += (joined.empty() ? "" : ", ") + call;
        EXPECT_EQ(joined, c.calls);
    }
    // The first ice chain started the ice lesson, which holds the game: the freeze (a pausable
    // timeout) stands still until the lesson's button is pressed.
    TutorialDirector& tutorial = board.GetTutorial();
    ASSERT_EQ(tutorial.GetScript(), &BonusTutorialScript(kMiniGameIce));
    // While the lesson runs, arrivals are held by the same rules the floor asks.
    EXPECT_FALSE(GetLevelRules().IsTutorialEventAllowed(TutorialEventKey::ClientArrived));
    frameTime = 0.01f;
    const float held = board.GetFreezeTimeout().GetRemaining();
    // 300 steps of 0.01 are 3 seconds, enough to bring the freeze from 12 down to 9 if it were
    // running.
    for (int i = 0; i < 300; ++i)
        GameClock::Advance();
    EXPECT_NEAR(board.GetFreezeTimeout().GetRemaining(), held, 1e-3f);
    // Stands for the press of the lesson's button, which ends the lesson and lets game time go on.
    GetLevelRules().FireTutorialEvent(TutorialEventKey::HintButton);
    EXPECT_FALSE(tutorial.IsRunning());
    // Then the freeze runs on game time: 12 s for strength 2, read by the floor through the rules.
    EXPECT_TRUE(GetLevelRules().IsFreezeRunning());
    int steps = 0;
    // The cap of 5000 steps lets the test fail instead of looping forever if the freeze doesn't
    // end.
    while (GetLevelRules().IsFreezeRunning() && steps < 5000) {
        GameClock::Advance();
        ++steps;
    }
    // 12 seconds at 0.01 a step make 1200 steps. One step either way is allowed for float
    // rounding.
    EXPECT_NEAR(steps, 1200, 1);
    frameTime = 0.0f;
    GameClock::Reset();
    UnloadClientTable();
}

TEST(ChainBonus, CoinMoneyByStrengthAndUpgrade)
{
    auto cfg = Parse(kRulesConfig);
    LoadLevelBonusValues(cfg->child("root"));
    struct Case
    {
        int strength;
        bool upgraded;
        int money;
    };
    // Strength 1 takes the first coin value and 2 or more the second, so 2 and 3 both give 35.
    // With the upgrade the pair is 30 and 50 in place of 20 and 35.
    const Case cases[] = {{1, false, 20}, {2, false, 35}, {3, false, 35}, {1, true, 30}, {4, true, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(CoinBonusMoney(c.strength, c.upgraded), c.money) << c.strength << " " << c.upgraded;
    // Without the element every value is 0.
    auto empty = Parse("<root/>");
    // Loading again replaces the values of the previous load, so nothing is carried over from a
    // config that had them.
    LoadLevelBonusValues(empty->child("root"));
    EXPECT_EQ(CoinBonusMoney(1, false), 0);
}

// Applies a level's overrides to workers, boss and customers, then restores them, with one
// customer overridden twice on the way.
TEST(LevelOverrides, AppliedAndRestoredEvenWhenNamedTwice)
{
    auto cfg = Parse(kRulesConfig);
    // Overrides change records that already exist, so the client table has to be loaded first.
    LoadClientsConfig(cfg->child("root"));
    // Each list has a known name, an unknown one and an entry without a name. The last two are
    // skipped with a warning and don't stop the entries after them.
    auto level = Parse(R"(<level override_boss_speed="1.5">
      <override_workers><worker name="pasta" work_time="3"/><worker name="nobody"/><worker/></override_workers>
      <override_clients>
        <client name="kid1" client_money01_g="20" client_start_stamina="70"/>
        <client name="kid1" client_patience_speed="1"/>
        <client name="ghost" client_money01_g="1"/>
        <client client_money01_g="1"/>
      </override_clients>
    </level>)");
    RecordingBonusTargets targets;
    LogLines log;
    LoadLevelOverrides(level->child("level"), targets);
    // The unknown worker is still asked for, since the target decides whether the name exists. The
    // entry without a name is dropped before that and leaves just a warning.
    EXPECT_EQ(targets.calls, (std::vector<std::string>{"worker pasta", "worker nobody", "boss speed 1.5"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "WARNING: Worker override 'nobody' names no worker record; skipped",
                             "WARNING: Worker override without \"name\" skipped",
                             "WARNING: Client override 'ghost' names no client record; skipped",
                             "WARNING: Client override without \"name\" skipped",
                         }));
    // The reference is used again after the restore, so it reads the same record in both states.
    const ClientParams& kid = *PeekClientParams("kid1");
    EXPECT_TRUE(kid.overridden);
    // The price comes from the first override and the patience speed below from the second. Fields
    // the second leaves out keep what the first set, apart from the start patience.
    EXPECT_EQ(kid.greenPrice, 20);
    EXPECT_FLOAT_EQ(kid.patienceSpeed, 1.0f);
    // The second override of the level sets the start patience again: absent, 100.
    EXPECT_FLOAT_EQ(kid.startPatience, 100.0f);
    // A record the level doesn't name is left unmarked.
    EXPECT_FALSE(PeekClientParams("biz1")->overridden);

    targets.calls.clear();
    RestoreLevelOverrides(targets);
    EXPECT_EQ(targets.calls, (std::vector<std::string>{"restore workers", "restore boss"}));
    // Back to the configured values, not to those of the first override.
    EXPECT_FALSE(kid.overridden);
    // Had the second override saved its own starting values, the restore would stop at the first
    // override's price of 20. The expected price is the configured 12, so the saved values are
    // those from before both.
    EXPECT_FLOAT_EQ(kid.patienceSpeed, 3.2f);
    EXPECT_EQ(kid.greenPrice, 12);
    EXPECT_EQ(kid.yellowPrice, 9);
    EXPECT_EQ(kid.redPrice, 6);
    EXPECT_EQ(kid.loss, 5);

    // A start patience set by a level stays for later levels.
    auto start = Parse(
        R"(<level><override_clients><client name="biz1" client_start_stamina="40"/></override_clients></level>)");
    // Loads and restores a second level on the same table. The start patience of 40 remains, while
    // the price is the configured 18.
    LoadLevelOverrides(start->child("level"), targets);
    RestoreLevelOverrides(targets);
    EXPECT_FLOAT_EQ(PeekClientParams("biz1")->startPatience, 40.0f);
    EXPECT_EQ(PeekClientParams("biz1")->greenPrice, 18);
    UnloadClientTable();
}

} // namespace
