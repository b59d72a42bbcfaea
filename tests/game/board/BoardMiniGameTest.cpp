// The concrete board's bonus rush: quick work through the level rules puts tokens on its
// mini-game, forced tutorial kinds come first, chains pay their bonus and count the level's
// tasks down, and the failures of the level rules reach the task flags.
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/board/TutorialDirector.h"
#include "game/floor/LevelRules.h"
#include "game/shell/PlayTrace.h"
#include "tests/game/board/MiniGameTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Lets the rig set the level number and the survival mark directly, without the board's own way of
// starting a level. Both must be set before the level's data is loaded.
class WiredBoard : public KtBoard_Game3
{
public:
    WiredBoard(const KtUiServices* services, XmlNode uiRoot) : KtBoard_Game3(services, uiRoot) {}
    void SetLevel(int level, bool survival)
    {
        mLevelNumber = level;
        mSurvival = survival;
    }
};

// Collects the board's play trace while it lives. The sink holds a pointer to this object, so the
// object must stay where it is, and its destructor puts the former sink back.
class TraceLines
{
public:
    TraceLines()
    {
        mPrevious = SetPlayTraceSink([this](std::string_view subject, std::string_view event) {
            if (subject == "board")
                lines.emplace_back(event);
        });
    }
    ~TraceLines() { SetPlayTraceSink(mPrevious); }
    // Counts whole lines that are equal, not lines that contain the text.
    int Count(const std::string& line) const { return int(std::count(lines.begin(), lines.end(), line)); }
    std::vector<std::string> lines;

private:
    PlayTraceSink mPrevious;
};

struct BoardRig
{
    BoardRig()
    {
        // The frame time is a global, so the old value is kept for the destructor. At 0.01 seconds
        // a frame, 100 frames make one second.
        savedFrameTime = frameTime;
        frameTime = 0.01f;
        ui = UiTest::Parse("<root>" + MiniGameTest::MiniGameXml(20, 20, 2, 1024) + "</root>");
        // The rush pays from the third quick action on and lapses after 6 seconds without one.
        config = UiTest::Parse(R"(<root><bonus_config rush_timeout="6" start_count="3"/></root>)");
        board = std::make_unique<WiredBoard>(&services.services, ui.child("root"));
        board->LoadConfig(config.child("root"));
    }
    ~BoardRig()
    {
        // The board goes first, while the frame time and the effect constants it ran with are
        // still in place.
        board.reset();
        frameTime = savedFrameTime;
        ResetEffectConstants();
    }

    // Plays the steps of a level start in order: number and mode, then the data, then
    // OnLevelStart. The parsed document is kept in a member, so nodes handed to the board stay
    // valid after the call. A second call starts another level on the same board.
    void StartLevel(const std::string& level, bool survival = false)
    {
        board->SetLevel(survival ? 1 : 3, survival);
        levelDocument = UiTest::Parse(level);
        board->LoadLevelData(XmlNode(), levelDocument.child("level"));
        board->OnLevelStart();
    }

    // Moves the mini-game and its named children on without updating the board. UpdateLevelRules
    // is not called here, so ticking does not use up the rush timeout.
    void Tick(int frames = 1)
    {
        KtMiniGame* game = board->GetMiniGame();
        for (int i = 0; i < frames; ++i) {
            game->Update();
            for (const auto& [name, child] : game->GetNamedChildren())
                child->Update();
        }
    }

    // The kinds in conveyor order, so a test can compare both what was added and in which order.
    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (const KtMiniGame::ConveyorToken& token : board->GetMiniGame()->GetConveyor())
            kinds.push_back(token.kind);
        return kinds;
    }

    UiTest::UiServicesFixture services{MiniGameTest::TokenPictureIds()};
    // Stands before the board in the member list, so the effects are loaded before the
    // constructor's body builds the board and are released after it.
    UiTest::EffectFile effects{MiniGameTest::kEffects};
    XmlDocument ui;
    XmlDocument config;
    XmlDocument levelDocument;
    std::unique_ptr<WiredBoard> board;
    float savedFrameTime = 0.0f;
};

// One coin chain completes the coin task. Coin is the one bonus given, which makes the random
// tokens predictable: they come out as coins. At this speed two ticks are enough for a chain to be
// found.
constexpr const char* kCoinLevel = R"(<level>
  <achparams coin="1" happy="0" clean="0" speed="0" ice="0"/>
  <partparams bonus_coin="1" speed="1000000"/>
</level>)";

TEST(KtBoard_Game3MiniGame, QuickWorkAddsTokensFromTheStartCountOn)
{
    BoardRig rig;
    rig.StartLevel(kCoinLevel);
    ASSERT_NE(rig.board->GetMiniGame(), nullptr);
    EXPECT_TRUE(rig.board->GetMiniGame()->mVisible);
    // The actions go in through the shared level rules and not the board, which checks that the
    // board has connected its rush counter to them.
    LevelRules& rules = GetLevelRules();
    rules.OnMaterialTaken();
    rules.OnMaterialTaken();
    EXPECT_TRUE(rig.Kinds().empty());
    rules.OnMaterialTaken();
    EXPECT_EQ(rig.Kinds(), std::vector<int>{kMiniGameCoin});
    rules.OnMaterialTaken();
    EXPECT_EQ(rig.Kinds().size(), 2u) << "every further action of the streak pays";
    // After a reset the count begins at 0 again: two more actions bring it to 2, one short of
    // paying, and the conveyor keeps its two tokens.
    rules.ResetRush();
    rules.OnMaterialTaken();
    rules.OnMaterialTaken();
    EXPECT_EQ(rig.Kinds().size(), 2u);

    // An idle player: the rush starts again after rush_timeout seconds.
    rules.OnMaterialTaken();
    EXPECT_EQ(rig.board->GetRushCounter().GetCount(), 3);
    // 601 updates of 0.01 seconds make 6.01 seconds, just past the timeout of 6. The extra update
    // leaves room for rounding in the sum.
    for (int i = 0; i < 601; ++i)
        rig.board->UpdateLevelRules();
    EXPECT_EQ(rig.board->GetRushCounter().GetCount(), 0);
}

// A tutorial script's forced kinds come first, disabled; once they are all out, quick work adds
// nothing more while the script runs (its belt holds its own tokens only); after it, random
// tokens come again. A tutorial that holds the conveyor back gets no token either.
TEST(KtBoard_Game3MiniGame, AScriptsForcedKindsComeFirstAndNothingElseWhileItRuns)
{
    BoardRig rig;
    rig.StartLevel(kCoinLevel);
    TutorialScript script;
    // The script waits for the hint button, so it keeps running until the test fires that event.
    script.rules = {TutorialRule(TutorialEventKey::HintButton)};
    script.forcedTokens = {kMiniGameIce, kMiniGameHappy};
    TutorialDirector& tutorial = rig.board->GetTutorial();
    tutorial.Start(script);
    ASSERT_TRUE(tutorial.IsRunning());
    RushCounter& rush = rig.board->GetRushCounter();
    // Actions 3 to 8 would pay six tokens. The two forced ones come out and the other four
    // payments add nothing.
    for (int i = 0; i < 8; ++i)
        rush.OnMaterialTaken();
    EXPECT_EQ(rig.Kinds(), (std::vector<int>{kMiniGameIce, kMiniGameHappy}));
    // A reference to the live conveyor, so index 2 further down finds the token added later.
    const auto& conveyor = rig.board->GetMiniGame()->GetConveyor();
    EXPECT_TRUE(conveyor[0].button->mDisabled);
    EXPECT_TRUE(conveyor[1].button->mDisabled);

    tutorial.FireEvent(TutorialEventKey::HintButton);
    ASSERT_FALSE(tutorial.IsRunning());
    // The streak was not broken by the script's end, so this ninth action pays at once, with an
    // ordinary token that can be clicked.
    rush.OnMaterialTaken();
    EXPECT_EQ(rig.Kinds(), (std::vector<int>{kMiniGameIce, kMiniGameHappy, kMiniGameCoin}));
    EXPECT_FALSE(conveyor[2].button->mDisabled);
    {
        // The gate holds for this block. The action inside it adds no token, and the token is not
        // saved up: the next action after the block brings one, not two.
        MiniGameTest::GateRules gate;
        gate.blocked = {6};
        rush.OnMaterialTaken();
        EXPECT_EQ(rig.Kinds().size(), 3u);
    }
    rush.OnMaterialTaken();
    EXPECT_EQ(rig.Kinds().size(), 4u);
}

TEST(KtBoard_Game3MiniGame, ChainsPayAndCountTheTaskDownOnce)
{
    BoardRig rig;
    TraceLines trace;
    rig.StartLevel(kCoinLevel);
    RushCounter& rush = rig.board->GetRushCounter();
    // The third, fourth and fifth actions pay a coin each, and three coins in a row make a chain
    // of strength 1.
    for (int i = 0; i < 5; ++i)
        rush.OnMaterialTaken();
    rig.Tick(2);
    EXPECT_EQ(trace.Count("chain bonus 0 strength 1"), 1);
    ASSERT_EQ(rig.board->GetMiniGame()->GetFlyingChains().size(), 1u);
    EXPECT_EQ(rig.board->GetTaskCounters().GetRemaining(kMiniGameCoin), 1) << "counted when it lands";
    // 110 ticks are 1.1 seconds, long enough for the flying chain to land. The landing is what
    // takes the counter from 1 to 0.
    rig.Tick(110);
    EXPECT_EQ(rig.board->GetTaskCounters().GetRemaining(kMiniGameCoin), 0);
    EXPECT_EQ(trace.Count("task complete"), 1);
    // The first coin chain of the run started the coin lesson, which holds the game; it is read.
    rig.board->GetTutorial().Skip();

    // The streak still runs, so all three actions pay and make a second chain. Its bonus is paid
    // again, but nothing flies off and the task is not reported a second time.
    for (int i = 0; i < 3; ++i)
        rush.OnMaterialTaken();
    rig.Tick(2);
    EXPECT_EQ(trace.Count("chain bonus 0 strength 1"), 2);
    EXPECT_TRUE(rig.board->GetMiniGame()->GetFlyingChains().empty()) << "a finished task collects no more";
    rig.Tick(110);
    EXPECT_EQ(trace.Count("task complete"), 1);
    EXPECT_TRUE(rig.board->GetTaskCounters().IsTaskDone(3, 0, 0));
}

TEST(KtBoard_Game3MiniGame, LevelStartResetsFlagsAndSurvivalKeepsTheCounters)
{
    BoardRig rig;
    rig.StartLevel(kCoinLevel);
    TaskCounters& tasks = rig.board->GetTaskCounters();
    EXPECT_TRUE(tasks.NoWalkout());
    // The failures are reported to the shared rules and read from the board's counters, which
    // shows that the two are connected.
    GetLevelRules().FailNoWalkouts();
    GetLevelRules().FailNoBreakdowns();
    EXPECT_FALSE(tasks.NoWalkout());
    EXPECT_FALSE(tasks.NoBreakdown());
    EXPECT_FALSE(tasks.IsTaskDone(4, 100, 0));

    // This level gives no task numbers. The failure flags are cleared all the same, while the coin
    // counter keeps the 1 from the level before.
    rig.StartLevel("<level><partparams bonus_happy=\"1\"/></level>", true);
    EXPECT_TRUE(tasks.NoWalkout());
    EXPECT_EQ(tasks.GetLoaded(kMiniGameCoin), 1) << "survival keeps the last career level's counters";
    EXPECT_EQ(rig.board->GetMiniGame()->GetRandomMode(), kMiniGameHappy);
    EXPECT_TRUE(rig.board->GetMiniGame()->GetConveyor().empty());
}

TEST(KtBoard_Game3MiniGame, DeveloperKeysAddATokenAndRestartTheTasks)
{
    DebugSettings::Hooks hooks;
    AddBoardDebugHooks(hooks);
    // No board exists yet, and both hooks must then simply return. They were filled in before the
    // rig was built and still work on its board later, so they look the board up when called.
    hooks.addMiniGameToken();
    hooks.restartTasks();
    BoardRig rig;
    rig.StartLevel(kCoinLevel);
    // The developer's token needs no streak: one call puts one on the conveyor.
    hooks.addMiniGameToken();
    EXPECT_EQ(rig.Kinds(), std::vector<int>{kMiniGameCoin});
    rig.board->GetTaskCounters().CountDown(kMiniGameCoin);
    EXPECT_EQ(rig.board->GetTaskCounters().GetRemaining(kMiniGameCoin), 0);
    // Restarting brings the counter back to the level's loaded value, here from 0 to 1.
    hooks.restartTasks();
    EXPECT_EQ(rig.board->GetTaskCounters().GetRemaining(kMiniGameCoin), 1);
}

TEST(KtBoard_Game3MiniGame, AUiDocumentWithoutTheDialogPlaysWithoutAMiniGame)
{
    // Set up before the board, so that messages from its construction are caught as well.
    UiTest::LogLines log;
    XmlDocument ui = UiTest::Parse("<root/>");
    WiredBoard board(nullptr, ui.child("root"));
    EXPECT_EQ(board.GetMiniGame(), nullptr);
    // Both ways of adding a token have to cope with a null mini-game.
    board.AddRushToken();
    board.AddDebugToken();
    // The HUD reports its missing parts (this bare board builds no panels around a level);
    // nothing is said of the mini-game.
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("minigame"), std::string::npos) << line;
}

} // namespace
