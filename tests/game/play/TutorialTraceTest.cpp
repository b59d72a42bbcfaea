// The first career level played with its tutorial through the harness.
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/board/TutorialDirector.h"
#include "game/board/TutorialScripts.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtMoveItem.h"
#include "game/floor/KtWorker.h"
#include "game/floor/LevelRules.h"
#include "game/shell/GameClock.h"
#include "game/shell/XmlHelpers.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtUiServices.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using namespace PlayTest;

PlayOptions WithTutorial()
{
    PlayOptions options;
    options.tutorial = true;
    return options;
}

void CollectNames(XmlNode element, std::set<std::string>& hints, std::set<std::string>& all)
{
    for (XmlNode child : element.children("element")) {
        all.insert(child.attribute("name").value());
        if (std::string(child.attribute("type").value()) == "kttutorial")
            hints.insert(child.attribute("name").value());
        CollectNames(child, hints, all);
    }
}

void AddHintNames(const TutorialRule& rule, std::set<std::string>& names)
{
    for (std::string_view list : {rule.showHints, rule.hideHints})
        for (std::string& name : SplitString(list, ';'))
            names.insert(std::move(name));
    for (const TutorialRule& alternative : rule.alternatives)
        AddHintNames(alternative, names);
}

// A hint name the HUD lacks would silently do nothing: every name the scripts show or hide is a
// tutorial dialog of the sample HUD, beside its panel with the skip button and its curtain.
TEST(TutorialTrace, SampleHudHasEveryHintTheScriptsUse)
{
    PlayHarness play;
    play.Start();
    const std::unique_ptr<XmlDocument> ui = XmlOpen("cfg\\ui.xml");
    ASSERT_TRUE(ui);
    XmlNode hud = ui->child("root").find_child_by_attribute("element", "name", "hud");
    ASSERT_TRUE(hud);
    std::set<std::string> hints;
    std::set<std::string> all;
    CollectNames(hud, hints, all);
    std::set<std::string> used;
    for (const TutorialScript* script :
         {&MainTutorialScript(), &BonusTutorialScript(0), &BonusTutorialScript(1), &BonusTutorialScript(3),
          &BonusTutorialScript(4)})
        for (const TutorialRule& rule : script->rules)
            AddHintNames(rule, used);
    EXPECT_EQ(used.size(), 38u);
    for (const std::string& name : used)
        EXPECT_TRUE(hints.contains(name)) << name;
    for (const char* name : {"skip_tutorial_dlg", "skip", "tutor_reset_widget"})
        EXPECT_TRUE(all.contains(name)) << name;
}

// The script holds the floor from the start: the tables, the customer places, the trash bin
// and the wash stand take no click until a rule releases them; a hint dialog's button reaches
// the director through the widgets' hook; skipping lets every click through.
TEST(TutorialTrace, FirstLevelHoldsTheFloorUntilSkipped)
{
    PlayHarness play(WithTutorial());
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    KtBoard_Game3& board = *play.Board();
    TutorialDirector& tutorial = board.GetTutorial();
    ASSERT_TRUE(tutorial.IsRunning());
    // Rule 0 applied at the start; rule 1 waits for the first customer.
    EXPECT_EQ(tutorial.GetRuleIndex(), 1);
    EXPECT_FALSE(tutorial.IsEventAllowed(TutorialEventKey::ChainBonus));
    EXPECT_TRUE(GameClock::IsEventAllowed(TutorialEventKey::AllInput));
    auto* heroine = dynamic_cast<KtMoveItem*>(GetHeroine());
    ASSERT_NE(heroine, nullptr);
    for (const char* name : {"table01", "wash_stand", "client_place01", "trash_bin"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(play.ClickItem(name));
        play.Steps(5);
        EXPECT_TRUE(heroine->GetQueue().empty());
        EXPECT_FALSE(heroine->IsMoving());
    }
    const KtUiServices* services = play.Engine().GetUiServices();
    ASSERT_TRUE(services->tutorialButtonClicked);
    // The current rule waits for a customer: the button's event changes nothing.
    services->tutorialButtonClicked();
    EXPECT_EQ(tutorial.GetRuleIndex(), 1);
    SkipTutorial();
    EXPECT_FALSE(tutorial.IsRunning());
    ASSERT_TRUE(play.ClickItem("table01"));
    play.Steps(5);
    EXPECT_TRUE(heroine->IsMoving());
    play.Steps(20);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "l001_tutorial_skipped.trace"));
}

// The first bonus lesson holds the whole game while its hint shows: the clock's pausable
// timeouts and every click wait for the hint's button.
TEST(TutorialTrace, BonusLessonHoldsTheGameUntilItsButton)
{
    PlayHarness play(WithTutorial());
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    KtBoard_Game3& board = *play.Board();
    TutorialDirector& tutorial = board.GetTutorial();
    board.GetTutorial().Skip();
    tutorial.StartBonus(1);
    play.Steps(2);
    EXPECT_FALSE(GameClock::IsEventAllowed(TutorialEventKey::AllInput));
    auto* heroine = dynamic_cast<KtMoveItem*>(GetHeroine());
    ASSERT_NE(heroine, nullptr);
    ASSERT_TRUE(play.ClickItem("table01"));
    play.Steps(5);
    EXPECT_FALSE(heroine->IsMoving());
    play.Engine().GetUiServices()->tutorialButtonClicked();
    EXPECT_FALSE(tutorial.IsRunning());
    EXPECT_TRUE(GameClock::IsEventAllowed(TutorialEventKey::AllInput));
    // The hint plays its closing effect before the floor takes clicks again.
    KBoard_Hud* hud = board.GetHudDialog();
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(play.StepUntil([hud] { return !hud->GetHint("tutorial_bonus_happy")->mVisible; }, 200));
    ASSERT_TRUE(play.ClickItem("table01"));
    play.Steps(5);
    EXPECT_TRUE(heroine->IsMoving());
}

// The opening of the first level's script with the floor's own events: the test reports the
// customer's arrival and order (keys 1 and 4, which the customers report in the game), clicks
// what each rule releases, and waits for the rules the cooks' work applies.
// Disabled: written for a floor without customers; now that the first customer really arrives
// and orders, the script is to be played from the customers' own events.
TEST(TutorialTrace, DISABLED_FirstLevelOpeningStepsByTheFloorsEvents)
{
    PlayHarness play(WithTutorial());
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    TutorialDirector& tutorial = play.Board()->GetTutorial();
    const auto atRule = [&tutorial](int index) {
        return [&tutorial, index] { return tutorial.GetRuleIndex() == index; };
    };
    ASSERT_EQ(tutorial.GetRuleIndex(), 1);
    GetLevelRules().FireTutorialEvent(TutorialEventKey::ClientArrived);
    ASSERT_TRUE(play.ClickItem("client_place01"));
    ASSERT_TRUE(play.StepUntil(atRule(3), 5));
    // No customer stands there in this build of the floor: she walks over and is refused.
    auto* heroine = dynamic_cast<KtMoveItem*>(GetHeroine());
    ASSERT_NE(heroine, nullptr);
    ASSERT_TRUE(
        play.StepUntil([heroine] { return heroine->GetQueue().empty() && !heroine->IsBusy(); }, 1000));
    GetLevelRules().FireTutorialEvent(TutorialEventKey::ReadyToOrder);
    // Half a second later the first cook's table is released.
    ASSERT_TRUE(play.StepUntil(atRule(5), 60));
    for (const char* table : {"table01", "table02", "table03"}) {
        SCOPED_TRACE(table);
        const int rule = tutorial.GetRuleIndex();
        ASSERT_TRUE(play.ClickItem(table));
        ASSERT_TRUE(play.StepUntil(atRule(rule + 1), 60));
    }
    // The heroine starts the three cooks; the first finished product applies rule 8.
    ASSERT_TRUE(play.StepUntil(atRule(9), 3000));
    ASSERT_TRUE(play.ClickItem("table01"));
    ASSERT_TRUE(play.StepUntil(atRule(10), 5));
    play.Steps(100);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "l001_tutorial_opening.trace"));
}

// The board's own targets reach its mini-game and rush counter: a rule's token becomes
// clickable, the script's end releases every token, the callback clears the rush timer and the
// scene reset empties the conveyor.
TEST(TutorialTrace, RulesReachTheBoardsConveyorAndRushCounter)
{
    PlayHarness play(WithTutorial());
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    KtBoard_Game3& board = *play.Board();
    KtMiniGame* miniGame = board.GetMiniGame();
    ASSERT_NE(miniGame, nullptr);
    TutorialDirector& tutorial = board.GetTutorial();
    tutorial.Skip();
    for (int kind : {0, 2, 2, 1, 2})
        miniGame->AddToken(kind, false, false);
    ASSERT_EQ(miniGame->GetConveyor().size(), 5u);
    const auto disabled = [miniGame] {
        std::string flags;
        for (const auto& token : miniGame->GetConveyor())
            flags += token.button && token.button->mDisabled ? '1' : '0';
        return flags;
    };
    EXPECT_EQ(disabled(), "11111");
    RushCounter& rush = board.GetRushCounter();
    rush.OnMaterialTaken();
    rush.Update(1.0f);
    ASSERT_GT(rush.GetTimer(), 0.0f);
    TutorialScript script;
    script.rules = {TutorialRule().Token(4).Call(TutorialCallbacks::ClearRushTimer),
                    TutorialRule(TutorialEventKey::HintButton)};
    tutorial.Start(script);
    EXPECT_EQ(disabled(), "11101");
    EXPECT_EQ(rush.GetTimer(), 0.0f);
    EXPECT_EQ(rush.GetCount(), 1);
    tutorial.FireEvent(TutorialEventKey::HintButton);
    EXPECT_EQ(disabled(), "00000");
    TutorialCallbacks::ResetScene(tutorial);
    EXPECT_TRUE(miniGame->GetConveyor().empty());
}

// The retry of the rush puts the first level's floor back behind the curtain: the heroine stands
// idle at the second bar place with nothing queued, the cooks are idle and tidy with empty hands.
TEST(TutorialTrace, ResetSceneTakesTheFloorBackForARetry)
{
    PlayHarness play(WithTutorial());
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    TutorialDirector& tutorial = play.Board()->GetTutorial();
    tutorial.Skip();
    auto* heroine = dynamic_cast<KtMoveItem*>(GetHeroine());
    auto* worker = dynamic_cast<KtWorker*>(FindItem("worker02"));
    ASSERT_NE(heroine, nullptr);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(play.ClickItem("table01"));
    ASSERT_TRUE(play.ClickItem("table03"));
    play.Steps(5);
    ASSERT_TRUE(heroine->IsMoving());
    worker->SetProductCode("0200");
    worker->AddTidiness(-60.0f);
    TutorialCallbacks::ResetScene(tutorial);
    EXPECT_FALSE(heroine->IsMoving());
    EXPECT_TRUE(heroine->GetQueue().empty());
    EXPECT_EQ(heroine->GetCurrentPoint(), "client_place02");
    EXPECT_EQ(worker->GetState(), KtWorker::kIdle);
    EXPECT_FLOAT_EQ(worker->GetTidiness(), 100.0f);
    EXPECT_EQ(worker->GetProductCode(), "");
    // She stays where she was put.
    play.Steps(50);
    EXPECT_FALSE(heroine->IsMoving());
    EXPECT_EQ(heroine->GetCurrentPoint(), "client_place02");
}

} // namespace
