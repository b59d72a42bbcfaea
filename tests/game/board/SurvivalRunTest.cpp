// A survival run's lives and stage offers: offers reached in order, out of order, twice in a
// row, and the document's stages that give none.
#include "game/board/SurvivalRun.h"

#include "game/shell/GameLog.h"
#include "tests/game/board/BoardXml.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using BoardTest::Parse;

TEST(SurvivalRun, StageOffersComeFromStagesWithAKnownUpgrade)
{
    auto level = Parse(R"(<level><stages>
        <stage num="2" upgrade="func"/><stage num="3"/><stage upgrade="vis"/>
        <stage num="4" upgrade="vis"/><stage num="5" upgrade="other"/><stage num="6" upgrade="func"/>
        </stages></level>)");
    std::vector<std::string> lines;
    SetLogCapture([&lines](const std::string& line) { lines.push_back(line); });
    SurvivalRun run;
    run.GetFlags()[3] = 1;
    run.LoadStages(level->child("level"));
    SetLogCapture(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"WARNING: Survival stage without 'num' skipped"});
    std::vector<std::pair<int, int>> offers;
    for (const StageUpgradeOffer& offer : run.GetStageOffers())
        offers.emplace_back(offer.stage, offer.kind);
    EXPECT_EQ(offers, (std::vector<std::pair<int, int>>{{2, 1}, {4, 2}, {6, 1}}));
    EXPECT_EQ(run.GetFlags(), UpgradeFlags{});
    // A level without stages has no offers.
    run.LoadStages(XmlNode());
    EXPECT_TRUE(run.GetStageOffers().empty());
}

TEST(SurvivalRun, OffersPendInTheOrderReached)
{
    struct Case
    {
        const char* name;
        const char* stages;
        std::vector<int> reached; // the stages in turn: 2, 3, 4, ...
        std::vector<int> pending; // the kinds pending after the last stage, oldest first
    };
    const Case cases[] = {
        {"in order", R"(<stage num="2" upgrade="func"/><stage num="4" upgrade="vis"/>)", {2, 3, 4}, {1, 2}},
        {"two in a row",
         R"(<stage num="3" upgrade="vis"/><stage num="4" upgrade="func"/>)",
         {2, 3, 4},
         {2, 1}},
        {"not yet", R"(<stage num="5" upgrade="vis"/>)", {2, 3, 4}, {}},
        // Stage 4 listed before stage 3: stage 3 is passed while 4 is next, so nothing more.
        {"out of order",
         R"(<stage num="2" upgrade="func"/><stage num="4" upgrade="vis"/>
            <stage num="3" upgrade="func"/><stage num="6" upgrade="vis"/>)",
         {2, 3, 4, 5, 6, 7},
         {1, 2}},
        {"passed first", R"(<stage num="1" upgrade="func"/><stage num="3" upgrade="vis"/>)", {2, 3, 4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto level = Parse(std::string("<level><stages>") + c.stages + "</stages></level>");
        SurvivalRun run;
        run.LoadStages(level->child("level"));
        run.Start();
        for (int stage : c.reached)
            run.OnStageReached(stage);
        EXPECT_EQ(std::vector<int>(run.GetPendingOffers().begin(), run.GetPendingOffers().end()), c.pending);
        std::vector<int> taken;
        while (run.HasPendingOffer())
            taken.push_back(run.TakePendingOffer());
        EXPECT_EQ(taken, c.pending);
        // Nothing pending: a shop opened now has no kind.
        EXPECT_EQ(run.TakePendingOffer(), 0);
    }
}

TEST(SurvivalRun, ThreeLivesAndTheEndBelowZero)
{
    auto level = Parse(R"(<level><stages><stage num="2" upgrade="func"/></stages></level>)");
    SurvivalRun run;
    run.LoadStages(level->child("level"));
    run.Start();
    EXPECT_EQ(run.GetLives(), 3);
    const int expected[] = {2, 1, 0, -1};
    const bool over[] = {false, false, false, true};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.LoseLife(), expected[i]);
        EXPECT_EQ(run.IsOver(), over[i]);
    }
    // A new run starts afresh: lives, offers from the first, nothing pending, nothing bought.
    EXPECT_TRUE(run.OnStageReached(2));
    run.GetFlags()[5] = 1;
    run.Start();
    EXPECT_EQ(run.GetLives(), 3);
    EXPECT_FALSE(run.IsOver());
    EXPECT_FALSE(run.HasPendingOffer());
    EXPECT_EQ(run.GetFlags(), UpgradeFlags{});
    EXPECT_TRUE(run.OnStageReached(2));
}

} // namespace
