// The first career level played with its tutorial through the harness.
#include "game/board/ClientFlow.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/board/TutorialDirector.h"
#include "game/board/TutorialScripts.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtMoveItem.h"
#include "game/floor/KtWorker.h"
#include "game/floor/LevelRules.h"
#include "game/shell/GameClock.h"
#include "game/shell/XmlHelpers.h"
#include "game/ui/CursorManager.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtUiServices.h"
#include "tests/game/play/harness/DayOneTutorial.h"
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/HintSteps.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/harness/TutorialBot.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

// The mini-game is the HUD's child "minigame"; the hint dialogs, raised when the board is built,
// draw over it, so the hint that points at a token is not hidden under the conveyor.
TEST(TutorialTrace, HintsDrawOverTheHudsMiniGame)
{
    PlayHarness play;
    play.Start();
    KtBoard_Game3& board = *play.Board();
    KBoard_Hud* hud = board.GetHudDialog();
    KtMiniGame* miniGame = board.GetMiniGame();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(miniGame, nullptr);
    EXPECT_EQ(hud->GetMiniGame(), miniGame);
    EXPECT_EQ(hud->GetChild("minigame"), miniGame);
    EXPECT_EQ(miniGame->GetCandyParent(), hud);
    EXPECT_EQ(miniGame->GetParent(), hud);
    EXPECT_EQ(board.GetChild("minigame"), nullptr);
    const auto& children = hud->GetChildren();
    const auto at = [&children](const Kesto::Widget* widget) {
        return std::distance(children.begin(), std::find(children.begin(), children.end(), widget));
    };
    const auto miniGamePlace = at(miniGame);
    ASSERT_LT(miniGamePlace, std::ssize(children));
    for (const char* name : {"tutorial1", "tutorial22", "tutorial_bonus_coin"}) {
        SCOPED_TRACE(name);
        const KtCandyWidget* hint = hud->GetHint(name);
        ASSERT_NE(hint, nullptr);
        ASSERT_EQ(hint->GetParent(), hud);
        EXPECT_GT(at(hint), miniGamePlace);
    }
}

// Where the script keeps hints up together the player reads them side by side: along every way
// through the first level's script (a rush broken off at each of its steps and retried
// included), no two hints shown at once overlap on the screen where they draw (a hint's own
// picture, its note and its arrow; its box may reach round a place between its note and its
// arrow), and none stays up once the script has ended.
TEST(TutorialTrace, HintsShownTogetherNeverOverlapAndNoneOutlivesTheScript)
{
    PlayHarness play;
    play.Start();
    const KBoard_Hud* hud = play.Board()->GetHudDialog();
    ASSERT_NE(hud, nullptr);
    const auto drawn = [hud](const std::string& name) {
        const KtCandyWidget* hint = hud->GetHint(name);
        EXPECT_NE(hint, nullptr) << name;
        std::vector<Kesto::IntRect> rects;
        if (!hint)
            return rects;
        Kesto::IntRect rect = hint->GetStoredRect();
        rect.mX += hud->GetStoredRect().mX;
        rect.mY += hud->GetStoredRect().mY;
        if (hint->GetBackgroundTexture())
            rects.push_back(rect);
        for (const char* part : {"note", "arrow"})
            if (const KtCandyWidget* child = hint->GetChild(part)) {
                Kesto::IntRect piece = child->GetStoredRect();
                piece.mX += rect.mX;
                piece.mY += rect.mY;
                rects.push_back(piece);
            }
        EXPECT_FALSE(rects.empty()) << name << " draws nothing";
        return rects;
    };
    const auto overlap = [&drawn](const std::string& first, const std::string& second) {
        for (const Kesto::IntRect& a : drawn(first))
            for (const Kesto::IntRect& b : drawn(second))
                if (const Kesto::IntRect both = a.Intersection(b); both.mWidth > 0 && both.mHeight > 0)
                    return true;
        return false;
    };
    const std::vector<TutorialRule>& rules = MainTutorialScript().rules;
    using Shown = std::set<std::string>;
    std::set<std::pair<size_t, Shown>> seen;
    std::vector<std::pair<size_t, Shown>> todo{{0, {}}};
    std::set<std::string> problems;
    while (!todo.empty()) {
        const auto [index, shown] = todo.back();
        todo.pop_back();
        if (!seen.insert({index, shown}).second)
            continue;
        if (index >= rules.size()) {
            for (const std::string& name : shown)
                problems.insert(name + " stays up after the script");
            continue;
        }
        std::vector<const TutorialRule*> ways{&rules[index]};
        for (const TutorialRule& alternative : rules[index].alternatives)
            ways.push_back(&alternative);
        for (const TutorialRule* rule : ways) {
            Shown after = shown;
            for (std::string& name : SplitString(rule->showHints, ';'))
                after.insert(std::move(name));
            for (const std::string& name : SplitString(rule->hideHints, ';'))
                after.erase(name);
            for (auto first = after.begin(); first != after.end(); ++first)
                for (auto second = std::next(first); second != after.end(); ++second)
                    if (overlap(*first, *second))
                        problems.insert(*first + " overlaps " + *second + " after rule " + std::to_string(index));
            todo.emplace_back(rule->next < 0 ? index + 1 : size_t(rule->next), std::move(after));
        }
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// The cursor is the hand over any item of the floor the pointer rests on, also one the script
// still holds back, and the arrow over a bare spot; it changes when the pointer moves.
TEST(TutorialTrace, TheCursorIsTheHandOverEveryItemOfTheFloor)
{
    PlayHarness play(WithTutorial());
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    TutorialBot bot(play);
    const CursorManager& cursors = *play.Engine().GetCursors();
    ASSERT_TRUE(play.HoverItem("table01"));
    ASSERT_TRUE(play.Step());
    EXPECT_EQ(cursors.GetCurrentMode(), "active");
    ASSERT_TRUE(bot.WaitRule(2));
    ASSERT_TRUE(play.HoverItem("client_place01"));
    ASSERT_TRUE(play.Step());
    EXPECT_EQ(cursors.GetCurrentMode(), "active");
    // A spot of the top wall where nothing stands.
    play.MoveMouse(5, 5);
    ASSERT_TRUE(play.Step());
    EXPECT_EQ(cursors.GetCurrentMode(), "normal");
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
    // Rule 0 applied at the start; the first customer comes at her time (rule 1) and rule 2
    // waits for the click on her place.
    ASSERT_TRUE(TutorialBot(play).WaitRule(2, 500));
    EXPECT_FALSE(tutorial.IsEventAllowed(TutorialEventKey::ChainBonus));
    EXPECT_TRUE(GameClock::IsEventAllowed(TutorialEventKey::AllInput));
    auto* heroine = dynamic_cast<KtMoveItem*>(GetHeroine());
    ASSERT_NE(heroine, nullptr);
    for (const char* name : {"table01", "wash_stand", "trash_bin"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(play.ClickItem(name));
        play.Steps(5);
        EXPECT_TRUE(heroine->GetQueue().empty());
        EXPECT_FALSE(heroine->IsMoving());
    }
    const KtUiServices* services = play.Engine().GetUiServices();
    ASSERT_TRUE(services->tutorialButtonClicked);
    // The current rule waits for a click on her place: the button's event changes nothing.
    services->tutorialButtonClicked();
    EXPECT_EQ(tutorial.GetRuleIndex(), 2);
    SkipTutorial();
    EXPECT_FALSE(tutorial.IsRunning());
    ASSERT_TRUE(play.ClickItem("table01"));
    play.Steps(5);
    EXPECT_TRUE(heroine->IsMoving());
    play.Steps(20);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "l001_tutorial_skipped.trace"));
}

// The lessons of the first day hold the customers back, one lesson letting one in, but not the
// schedule: its clock runs on while a lesson waits for the player, so the customers due meanwhile
// are due when the lesson lets them in.
TEST(TutorialTrace, TheScheduleRunsOnWhileTheLessonsHoldTheCustomersBack)
{
    PlayHarness play(WithTutorial());
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    TutorialBot bot(play);
    ASSERT_TRUE(bot.WaitRule(2, 500));
    ClientFlow& flow = play.Board()->GetClientFlow();
    const float start = flow.GetClock();
    // The player reads the first lesson's note for 40 seconds.
    play.Steps(4000);
    EXPECT_NEAR(flow.GetClock(), start + 40.0f, 0.05f);
    EXPECT_EQ(bot.Rule(), 2);
    EXPECT_EQ(GetPresentClients().size(), 1u);
    ASSERT_NE(flow.PeekDueEvent(0), nullptr);
    ASSERT_NE(flow.PeekDueEvent(1), nullptr);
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

// The subjects of the tutorial's golden traces: the player's input, the script's rules, hints,
// curtain and tokens, the level rules' events and the rush, the conveyor and the board's story.
const std::vector<std::string> kTutorialSubjects = {"input", "tutorial", "rules", "minigame", "board"};

// Leaves the end of the trace in the test's output when the test fails, to show where the
// script stood.
class TraceTailOnFailure
{
public:
    explicit TraceTailOnFailure(PlayHarness& play) : mPlay(play) {}
    ~TraceTailOnFailure()
    {
        if (!::testing::Test::HasFailure())
            return;
        const std::vector<std::string> lines = mPlay.Trace().Lines();
        std::string tail;
        for (size_t i = lines.size() > 80 ? lines.size() - 80 : 0; i < lines.size(); ++i)
            tail += lines[i] + "\n";
        ADD_FAILURE() << "The trace ended with:\n" << tail;
    }

private:
    PlayHarness& mPlay;
};

// The customers the scene reset takes back to their first order.
const char* const kRetryCustomers[] = {"client01", "client02", "client03", "client_sit01", "client_sit02"};

// Each customer's wanted product and next order position ("client01 0600 1"), present or not.
std::string OrderState()
{
    std::string state;
    for (const char* name : kRetryCustomers)
        if (const auto* client = dynamic_cast<const KtClient*>(FindItem(name)))
            state += std::string(name) + " " + (client->GetProductCode().empty() ? "-" : client->GetProductCode()) +
                     " " + std::to_string(client->GetNextOrder()) + "\n";
    return state;
}

// Watches, for the scope, that the hints on the screen after every update are those the
// lesson's current step shows (HintSteps.h), and that it followed at least so many steps.
class HintStepsWatch
{
public:
    HintStepsWatch(PlayHarness& play, int leastSteps) : mPlay(play), mSteps(play), mLeastSteps(leastSteps)
    {
        mHook = play.AddUpdateHook([this] { mSteps.Check(); });
    }
    ~HintStepsWatch()
    {
        mPlay.RemoveUpdateHook(mHook);
        EXPECT_GE(mSteps.StepsSeen(), mLeastSteps);
        for (const std::string& finding : mSteps.Findings())
            ADD_FAILURE() << finding;
    }

private:
    PlayHarness& mPlay;
    HintSteps mSteps;
    int mLeastSteps;
    size_t mHook = 0;
};

// The whole first level's script with the real customers, cooks and conveyor, to its end; at
// every update the hints shown are those of the script's current step.
TEST(TutorialTrace, FirstLevelScriptPlayedToItsEnd)
{
    PlayHarness play(WithTutorial());
    play.Start();
    HintStepsWatch steps(play, 46);
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    TutorialBot bot(play);
    TraceTailOnFailure tail(play);
    ASSERT_NO_FATAL_FAILURE(PlayDayOneUpToTheRush(bot));
    ASSERT_NO_FATAL_FAILURE(PlayDayOneRushToTheEnd(play, bot));
    play.Steps(20);
    EXPECT_TRUE(MatchesGolden(play.Trace().LinesOf(kTutorialSubjects), "l001_tutorial_whole.trace"));
}

// A rush that stops after four objects times out (9): the current rule's alternative hides its
// hint and blocks its object, the scene is reset behind the curtain (the first customer, who
// gave her order during the failed rush, takes it again), and the retried rush hands out the
// same forced kinds and ends the script as before; afterwards she is served.
TEST(TutorialTrace, SlowRushIsRetriedBehindTheCurtain)
{
    PlayHarness play(WithTutorial());
    play.Start();
    HintStepsWatch steps(play, 55);
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    TutorialBot bot(play);
    TraceTailOnFailure tail(play);
    KBoard_Hud* hud = play.Board()->GetHudDialog();
    ASSERT_NE(hud, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayDayOneUpToTheRush(bot));
    int rule = 34;
    for (const char* item : {"table01", "table02", "table03", "client_place01"}) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(bot.ClickReleased(item, ++rule));
    }
    ASSERT_TRUE(play.StepUntil([&bot] { return bot.ConveyorKinds().size() >= 2; }, 3000));
    EXPECT_EQ(bot.ConveyorKinds().substr(0, 2), "02");
    // The first customer gives her order during the rush that then fails.
    auto* first = dynamic_cast<KtClient*>(FindItem("client01"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(play.StepUntil([first, &bot] { return !first->GetProductCode().empty() || bot.Rule() >= 42; }, 1200));
    ASSERT_FALSE(first->GetProductCode().empty());
    const std::string ordered = first->GetProductCode();
    EXPECT_EQ(first->GetNextOrder(), 1u);
    // Six idle seconds reset the rush: rule 38's alternative leads to the retry; the curtain
    // falls (42) and the scene is reset behind it (43), every customer back to its first order.
    ASSERT_TRUE(bot.WaitRule(44, 1200));
    EXPECT_EQ(OrderState(), "client01 - 0\nclient02 - 0\nclient03 - 0\nclient_sit01 - 0\nclient_sit02 - 0\n");
    EXPECT_FALSE(bot.Director().IsItemAllowed("client_place02"));
    EXPECT_FALSE(hud->GetHint("tutorial20a5")->mVisible);
    // Behind the curtain the scene was reset: nothing on the conveyor, the forced kinds anew.
    EXPECT_EQ(bot.ConveyorKinds(), "");
    EXPECT_EQ(bot.Director().GetForcedTokenIndex(), 0);
    auto* heroine = dynamic_cast<KtMoveItem*>(GetHeroine());
    ASSERT_NE(heroine, nullptr);
    EXPECT_EQ(heroine->GetCurrentPoint(), "client_place02");
    ASSERT_TRUE(bot.PressHint("tutorial21b"));
    ASSERT_EQ(bot.Rule(), 45);
    // The curtain fades out (45) and the rush starts again at rule 34.
    ASSERT_TRUE(bot.WaitRule(34, 300));
    EXPECT_TRUE(bot.Director().IsItemAllowed("table01"));
    ASSERT_NO_FATAL_FAILURE(PlayDayOneRushToTheEnd(play, bot));
    play.Steps(20);
    EXPECT_TRUE(MatchesGolden(play.Trace().LinesOf(kTutorialSubjects), "l001_tutorial_rush_retry.trace"));
    // The retry took her order again; once the script is over she is served the same dish.
    const std::string served = "client01 served " + ordered;
    const auto servedLines = [&play, &served] {
        const std::vector<std::string> lines = play.Trace().Lines();
        return std::count_if(lines.begin(), lines.end(), [&served](const std::string& line) {
            return line.find(served) != std::string::npos;
        });
    };
    // A chain her work forms meanwhile may start its bonus lesson, which holds the game until
    // its note's button is pressed.
    const auto before = servedLines();
    FloorBot floor(play);
    for (int update = 0; update < 6000 && servedLines() <= before; ++update) {
        if (bot.Director().IsRunning()) {
            for (const char* note :
                 {"tutorial_bonus_coin", "tutorial_bonus_happy", "tutorial_bonus_speed", "tutorial_bonus_ice"})
                if (hud->GetHint(note)->IsVisibleInTree()) {
                    ASSERT_TRUE(bot.PressHint(note)) << note;
                }
            ASSERT_TRUE(play.Step());
            continue;
        }
        ASSERT_TRUE(floor.ServeWaiting());
    }
    EXPECT_GT(servedLines(), before);
}

// A player who clicks the wash stand again while the heroine walks there has her take a second
// brush (the lesson of the first cook's table passes at the stand); she then scrubs the next two
// tables instead of taking their dishes and cannot serve the second customer, who keeps his
// place: the lessons let nobody serve him now, and he keeps his patience. The lesson that lets
// five customers in finds no place for the last of them and goes on as if they had come, and the
// rush is explained.
TEST(TutorialTrace, GuestsLessonGoesOnWhileAnUnservedCustomerHoldsAPlace)
{
    PlayHarness play(WithTutorial());
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    TutorialBot bot(play);
    TraceTailOnFailure tail(play);
    ASSERT_NO_FATAL_FAILURE(PlayDayOneFirstCustomer(bot));
    ASSERT_TRUE(bot.ClickQueued("wash_stand"));
    ASSERT_TRUE(bot.ClickQueued("wash_stand"));
    ASSERT_TRUE(bot.WaitRule(15, 1000));
    ASSERT_NO_FATAL_FAILURE(PlayDayOneSecondCustomer(bot));
    auto* second = dynamic_cast<KtClient*>(FindItem("client02"));
    ASSERT_NE(second, nullptr);
    // The five arrivals' lesson (23-31) ends, and the rush is explained (32, 33).
    ASSERT_TRUE(bot.WaitRule(33, 3000));
    const auto present = [](const KtClient* client) {
        const std::vector<KtClient*>& clients = GetPresentClients();
        return std::find(clients.begin(), clients.end(), client) != clients.end();
    };
    EXPECT_TRUE(present(second));
    EXPECT_EQ(second->GetProductCode(), "0807");
    EXPECT_EQ(GetPresentClients().size(), 5u);
    const std::vector<std::string> lines = play.Trace().LinesOf({"board"});
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) {
                               return line.ends_with("board lesson goes on: no place for the guest");
                           }),
              lines.end());
    ASSERT_TRUE(bot.PressHint("tutorial20"));
    ASSERT_EQ(bot.Rule(), 34);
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
// idle at the second bar place with nothing queued, the cooks are idle and tidy with empty hands,
// the customers want nothing and take their first order again.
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
    // The first customer comes in and gives her order.
    auto* client = dynamic_cast<KtClient*>(FindItem("client01"));
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(play.StepUntil([client] { return client->GetEvent() != nullptr; }, 3000));
    ASSERT_TRUE(client->TakeNextOrder(false));
    ASSERT_FALSE(client->GetProductCode().empty());
    ASSERT_TRUE(play.ClickItem("table01"));
    ASSERT_TRUE(play.ClickItem("table03"));
    play.Steps(5);
    ASSERT_TRUE(heroine->IsMoving());
    worker->SetProductCode("0200");
    worker->AddTidiness(-60.0f);
    TutorialCallbacks::ResetScene(tutorial);
    EXPECT_EQ(client->GetProductCode(), "");
    EXPECT_EQ(client->GetNextOrder(), 0u);
    EXPECT_FALSE(heroine->IsMoving());
    EXPECT_TRUE(heroine->GetQueue().empty());
    EXPECT_EQ(heroine->GetCurrentPoint(), "client_place02");
    EXPECT_EQ(worker->GetState(), KtWorker::kIdle);
    EXPECT_FLOAT_EQ(worker->GetTidiness(), 100.0f);
    EXPECT_EQ(worker->GetProductCode(), "");
    // The customer wants nothing yet and takes her first order again.
    EXPECT_EQ(client->GetProductCode(), "");
    EXPECT_EQ(client->GetNextOrder(), 0u);
    // She stays where she was put.
    play.Steps(50);
    EXPECT_FALSE(heroine->IsMoving());
    EXPECT_EQ(heroine->GetCurrentPoint(), "client_place02");
}

} // namespace
