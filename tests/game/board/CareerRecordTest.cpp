// A finished level in the player's file: the result code, the career record by code, replays
// above and below the best score, the career total in the career table, the last level won, and
// survival's row; every case read back from the saved file.
#include "game/board/CareerRecord.h"

#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(CareerRecord, ResultCodes)
{
    struct Case
    {
        // A lost VIP outweighs the money: even 250, well above the expert goal, gives
        // kResultVipLost.
        bool vipLost;
        int money;
        int code;
    };
    // Goals 100 and 200.
    const Case cases[] = {
        {false, 250, kResultExpert}, {false, 200, kResultExpert}, {false, 199, kResultGoal},
        {false, 100, kResultGoal},   {false, 99, kResultFailed},  {false, -5, kResultFailed},
        {true, 250, kResultVipLost}, {true, 0, kResultVipLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.money) + (c.vipLost ? " vip lost" : ""));
        // Both goals are inclusive: 200 is expert and 199 is not, 100 reaches the goal and 99
        // fails. Negative money is a plain failure.
        EXPECT_EQ(ComputeLevelResultCode(c.vipLost, c.money, 100, 200), c.code);
    }
}

// A store on a file in memory with the player "Ann" current.
struct Player
{
    // The store takes ownership of the storage, so the raw pointer is taken before the move. It
    // stays valid as long as the store keeps that storage, and Reread uses it to get at the saved
    // bytes.
    Player()
    {
        auto memory = std::make_unique<MemoryProfileStorage>();
        storage = memory.get();
        store = std::make_unique<ProfileStore>(std::move(memory));
        store->Load();
        store->CreateProfile(u"Ann");
    }
    // What a fresh start of the game reads from the saved file.
    std::unique_ptr<ProfileStore> Reread()
    {
        // Saves, copies the bytes into a second storage and loads them into a separate store. A
        // value that was changed in memory but not written to the file therefore shows up as a
        // difference. The player's own store goes on unharmed and can take the next result.
        store->Save();
        auto copy = std::make_unique<MemoryProfileStorage>();
        copy->mBytes = storage->mBytes;
        auto reread = std::make_unique<ProfileStore>(std::move(copy));
        reread->Load();
        return reread;
    }
    // Leaving out the tasks means that none was done.
    CareerLevelResult Result(int money, int code, int level, std::array<bool, kTasksPerLevel> tasks = {})
    {
        CareerLevelResult result;
        result.money = money;
        result.code = code;
        result.level = level;
        result.tasksDone = tasks;
        return result;
    }
    MemoryProfileStorage* storage = nullptr;
    std::unique_ptr<ProfileStore> store;
    TextVarTable textVars;
};

TEST(CareerRecord, TheNewestLevelByResultCode)
{
    struct Case
    {
        int code;
        int progress;
        int best;
        uint8_t expert;
        std::array<uint8_t, kTasksPerLevel> tasks;
        // The score in the career table's top row, or 0 when no row was entered.
        int careerRow0;
    };
    // Level 3 is the newest; it ends with 150 and tasks 0 and 2 done.
    const Case cases[] = {
        {kResultExpert, 4, 150, 1, {1, 0, 1, 0, 0}, 150 + 40},
        {kResultGoal, 4, 150, 0, {1, 0, 1, 0, 0}, 150 + 40},
        {kResultFailed, 3, 0, 0, {0, 0, 0, 0, 0}, 0},
        {kResultVipLost, 3, 0, 0, {0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Player player;
        PlayerProfile& profile = player.store->GetProfile();
        profile.progress = 3;
        profile.bestScores[0] = 40; // level 1
        // A copy and not a reference, since recording changes the profile in the store.
        const PlayerProfile before = profile;
        // Level 3 equals the progress, so winning it opens level 4. The career total is then 40
        // from level 1 plus 150, which makes 190.
        RecordCareerResult(*player.store, player.Result(150, c.code, 3, {true, false, true, false, false}),
                           player.textVars);
        EXPECT_EQ(player.textVars.Get("debrief_money"), u"150");

        std::unique_ptr<ProfileStore> reread = player.Reread();
        const PlayerProfile& saved = reread->GetProfile();
        EXPECT_EQ(saved.GetName(), u"Ann");
        EXPECT_EQ(saved.progress, c.progress);
        // Levels count from 1 and the arrays from 0, so level 3 is at index 2.
        EXPECT_EQ(saved.bestScores[2], c.best);
        EXPECT_EQ(saved.bestScores[0], 40);
        EXPECT_EQ(saved.expert[2], c.expert);
        EXPECT_EQ(saved.tasks[2], c.tasks);
        EXPECT_EQ(saved.upgrades, before.upgrades);
        const HiScoreRow& top = reread->GetHiScoreTable(false)[0];
        EXPECT_EQ(top.score, c.careerRow0);
        // The player's name must be in the top row exactly when a score is; a failed level leaves
        // no row with a zero.
        EXPECT_EQ(NameToString(top.name) == u"Ann", c.careerRow0 != 0);
        // This relies on the order of the codes: both winning codes are smaller than
        // kResultFailed. After a failure the scores, tasks and expert marks of all levels must be
        // as before, not just those of level 3.
        if (c.code >= kResultFailed) {
            PlayerProfile expected = before;
            EXPECT_EQ(saved.bestScores, expected.bestScores);
            EXPECT_EQ(saved.tasks, expected.tasks);
            EXPECT_EQ(saved.expert, expected.expert);
        }
    }
}

TEST(CareerRecord, ReplaysAboveAndBelowTheBestScore)
{
    Player player;
    PlayerProfile& profile = player.store->GetProfile();
    // Level 2 lies below the progress of 5, so each result here is a replay and opens nothing new.
    profile.progress = 5;
    profile.bestScores = {};
    profile.bestScores[0] = 100;
    profile.bestScores[1] = 120;
    // Task 1 was earned earlier, and no step that counts earns it again, so its flag shows whether
    // old tasks survive.
    profile.tasks[1] = {0, 1, 0, 0, 0};
    struct Step
    {
        // The steps build on one another, because one player goes through them all. Changing their
        // order or a value changes what the later ones expect.
        int money;
        int code;
        std::array<bool, kTasksPerLevel> tasks;
        int best;
        std::array<uint8_t, kTasksPerLevel> flags;
        uint8_t expert;
        // It stays 0 after the first step, as 90 does not beat 120 and no row is entered. With 200
        // the total is 100 + 200 = 300. The failed 500 changes nothing, not even the tasks, and
        // 260 gives 100 + 260 = 360. The expert mark from 200 remains although 260 is recorded as
        // a plain goal.
        int career; // the top row of the career table
    };
    // Level 2 played again and again: an earned task stays, the best score and the career total
    // only rise, the progress stays.
    const Step steps[] = {
        {90, kResultGoal, {true, false, false, false, false}, 120, {1, 1, 0, 0, 0}, 0, 0},
        {200, kResultExpert, {false, false, true, false, false}, 200, {1, 1, 1, 0, 0}, 1, 300},
        {150, kResultGoal, {}, 200, {1, 1, 1, 0, 0}, 1, 300},
        {500, kResultFailed, {true, true, true, true, true}, 200, {1, 1, 1, 0, 0}, 1, 300},
        {260, kResultGoal, {}, 260, {1, 1, 1, 0, 0}, 1, 360},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.money);
        RecordCareerResult(*player.store, player.Result(step.money, step.code, 2, step.tasks),
                           player.textVars);
        const std::string money = std::to_string(step.money);
        // The digits are plain ASCII, so widening them one by one gives the right UTF-16 text. The
        // text shows the money of this run, also when the best score stays higher.
        EXPECT_EQ(player.textVars.Get("debrief_money"), std::u16string(money.begin(), money.end()));
        std::unique_ptr<ProfileStore> reread = player.Reread();
        const PlayerProfile& saved = reread->GetProfile();
        EXPECT_EQ(saved.progress, 5);
        EXPECT_EQ(saved.bestScores[1], step.best);
        EXPECT_EQ(saved.tasks[1], step.flags);
        EXPECT_EQ(saved.expert[1], step.expert);
        EXPECT_EQ(reread->GetHiScoreTable(false)[0].score, step.career);
        // A name keeps one row.
        EXPECT_EQ(reread->GetHiScoreTable(false)[1].score, 0);
    }
}

TEST(CareerRecord, TheLastLevelWonMakesTheProgressSixty)
{
    Player player;
    PlayerProfile& profile = player.store->GetProfile();
    profile.progress = 59;
    // Levels 1 to 58 hold 10 points each, which makes 580; level 59 adds its 70, so the table and
    // CareerTotal must both give 650.
    for (int i = 0; i < 58; ++i)
        profile.bestScores[size_t(i)] = 10;
    RecordCareerResult(*player.store, player.Result(70, kResultGoal, 59), player.textVars);
    std::unique_ptr<ProfileStore> reread = player.Reread();
    // The progress goes one past the level won even though that was the last one, and 60 then
    // marks a finished career.
    EXPECT_EQ(reread->GetProfile().progress, 60);
    EXPECT_EQ(reread->GetProfile().bestScores[58], 70);
    EXPECT_EQ(reread->GetHiScoreTable(false)[0].score, 58 * 10 + 70);
    EXPECT_EQ(CareerTotal(reread->GetProfile()), 58 * 10 + 70);
}

TEST(CareerRecord, LevelsOutsideTheRecordChangeOnlyTheMoneyText)
{
    for (int level : {0, -3, 61, 1000}) {
        SCOPED_TRACE(level);
        Player player;
        // With a progress of 61, level 61 looks like the newest level. It must still be refused,
        // because it has no place in the arrays.
        player.store->GetProfile().progress = 61;
        const PlayerProfile before = player.store->GetProfile();
        // The profile step is tried alone first and must return false. The full recording then
        // runs on the same profile, which has to be unchanged after both.
        EXPECT_FALSE(ApplyCareerResult(player.store->GetProfile(), player.Result(90, kResultExpert, level)));
        RecordCareerResult(*player.store, player.Result(90, kResultExpert, level), player.textVars);
        EXPECT_EQ(player.textVars.Get("debrief_money"), u"90");
        EXPECT_EQ(player.store->GetProfile().bestScores, before.bestScores);
        EXPECT_EQ(player.store->GetProfile().progress, 61);
    }
    // A damaged progress counts the stored levels only.
    PlayerProfile profile;
    // With 2 points on every stored level the total tells how many were counted: 3 gives 6, a
    // progress of 500 stops at 60 levels and gives 120, and -4 counts none.
    profile.bestScores.fill(2);
    for (const auto& [progress, total] :
         std::vector<std::pair<int, int>>{{-4, 0}, {0, 0}, {3, 6}, {500, 120}}) {
        profile.progress = progress;
        EXPECT_EQ(CareerTotal(profile), total) << progress;
    }
}

TEST(CareerRecord, SurvivalTakesItsRowUnderTheProfileName)
{
    Player player;
    ProfileStore& store = *player.store;
    // Fills every row with a different name, Pa, Pb and so on, because a name keeps one row. The
    // scores fall by 10 from 1000.
    for (int row = 0; row < kHiScoreRows; ++row)
        store.InsertHiScore(true, std::u16string{u'P', char16_t(u'a' + row)}, 1000 - 10 * row);
    struct Step
    {
        int money;
        int row;
    };
    // Below every row, then a better score, then a worse one for the same name.
    const Step steps[] = {{500, kHiScoreRows}, {995, 1}, {900, kHiScoreRows}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.money);
        // The result is the row taken, counted from 0, or kHiScoreRows when there is none. 500
        // finds no place, 995 fits between 1000 and 990 and takes row 1, and 900 is refused
        // because the same name already holds 995.
        EXPECT_EQ(RecordSurvivalResult(store, step.money), step.row);
    }
    std::unique_ptr<ProfileStore> reread = player.Reread();
    const HiScoreTable& survival = reread->GetHiScoreTable(true);
    int rows = 0;
    // Counting the rows by name shows that the three results left one entry, not one for each run.
    for (const HiScoreRow& row : survival)
        rows += NameToString(row.name) == u"Ann" ? 1 : 0;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(survival[1].score, 995);
    // Survival results must not reach the career table, which is still empty.
    EXPECT_EQ(reread->GetHiScoreTable(false)[0].score, 0);
}

} // namespace
