// The screens around a level on the sample data, driven like a player drives them: the pause
// menu (Escape, resume, restart, quit, settings, help), the survival chooser opened from the
// book, and the upgrade shop over a stand-in for the career's offers.
#include "engine/widgets/WidgetManager.h"
#include "game/app/KtConfirmBoxes.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtMiniGame.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Help.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_Options.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/screens/KtBoard_SurvivalChooser.h"
#include "game/shell/GameClock.h"
#include "game/shell/LocTable.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtText.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/PlayTestSupport.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace PlayTest;
using Kesto::Platform::VK_ESCAPE;

// A session past the splash with one player, standing still on the book.
class Session
{
public:
    explicit Session(int progress = 1)
    {
        ProfileStore& profiles = play.Profiles();
        profiles.Load();
        profiles.CreateProfile(u"Ann");
        profiles.GetProfile().progress = progress;
        profiles.Save();
        play.Start();
        EXPECT_TRUE(play.SkipSplash());
        Settle();
    }

    KtBoard_Game3& Board() { return *play.Board(); }
    KtBoard_EscapeMenu& Pause() { return *play.Engine().GetPauseMenu(); }
    KtBoard_Survival& Chooser() { return *play.Engine().GetSurvivalChooser(); }
    KtBoard_Upgrade& Shop() { return *play.Engine().GetUpgradeShop(); }
    KtBoard_MainMenu& MainMenu() { return *play.Engine().GetMainMenu(); }
    const Kesto::Widget* Focus() { return Kesto::WidgetManager::OfApp(&play.Engine())->mFocusWidget; }

    // Dispatches the queued input, then steps until no page turns and nothing is still
    // appearing.
    void Settle()
    {
        EXPECT_TRUE(play.Step());
        EXPECT_TRUE(play.StepUntil([&] { return !MainMenu().IsTurning(); }, 300));
        EXPECT_TRUE(play.Steps(40));
    }
    void Press(const std::string& screen, const std::string& path)
    {
        ASSERT_TRUE(play.PressButton(screen, path)) << screen << "/" << path;
        Settle();
    }
    void Key(int key)
    {
        play.PressKey(key);
        Settle();
    }
    // The level starts with the book closed, as the career map or the chooser leaves it.
    void StartLevel(int level, bool survival = false)
    {
        MainMenu().SetVisible(false);
        ASSERT_TRUE(play.StartLevel(level, survival));
        Settle();
        ASSERT_TRUE(Board().CanPlay());
    }
    // The trace line of an answered question, by its key.
    std::string Answer(const std::string& key, int answer)
    {
        const std::u16string text = play.Engine().GetLoc()->GetString("db01_text1_" + key);
        return "answer \"" + std::string(text.begin(), text.end()) + "\" " + std::to_string(answer);
    }
    size_t CountLines(const std::string& part)
    {
        const std::vector<std::string> lines = play.Trace().Lines();
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
    }

    PlayHarness play;
};

constexpr const char* kPausePage = "escape_dlg/right_page/";

// ---- Pause menu ----------------------------------------------------------------------------

TEST(KtBoard_EscapeMenu, EscapeOpensItAndStopsTheClockUntilEscapeOrResumeClosesIt)
{
    Session session;
    session.StartLevel(1);
    KtBoard_Game3& board = session.Board();
    KtBoard_EscapeMenu& menu = session.Pause();
    ASSERT_FALSE(menu.mVisible);

    for (const char* close : {"escape", "resume"}) {
        SCOPED_TRACE(close);
        session.Key(VK_ESCAPE);
        EXPECT_TRUE(menu.mVisible);
        EXPECT_EQ(board.GetPauseCount(), 1);
        EXPECT_FALSE(board.CanPlay());
        EXPECT_EQ(session.Focus(), &menu);
        const float stopped = gameTime;
        session.play.Steps(50);
        EXPECT_EQ(gameTime, stopped);

        if (std::string(close) == "escape")
            session.Key(VK_ESCAPE);
        else
            session.Press("pause_menu", std::string(kPausePage) + "resume");
        EXPECT_FALSE(menu.mVisible);
        EXPECT_EQ(board.GetPauseCount(), 0);
        EXPECT_EQ(session.Focus(), &board);
        EXPECT_TRUE(board.CanPlay());
        const float running = gameTime;
        session.play.Steps(10);
        EXPECT_GT(gameTime, running);
    }
}

TEST(KtBoard_EscapeMenu, RestartAndQuitActOnlyOnYes)
{
    struct Case
    {
        const char* button;
        const char* key;
        int answer;
    };
    const Case cases[] = {
        {"restart", "restlvl", 0},
        {"restart", "restlvl", 1},
        {"quit", "exitmenu", 0},
        {"quit", "exitmenu", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.answer));
        Session session;
        session.StartLevel(1);
        KtBoard_Game3& board = session.Board();
        KtBoard_EscapeMenu& menu = session.Pause();
        session.Key(VK_ESCAPE);
        ASSERT_TRUE(menu.mVisible);

        session.play.AnswerBoxes({c.answer});
        session.Press("pause_menu", std::string(kPausePage) + c.button);
        EXPECT_EQ(session.play.PendingAnswers(), 0u);
        EXPECT_EQ(session.CountLines(session.Answer(c.key, c.answer)), 1u);
        if (c.answer == 0) {
            // A no leaves the menu open over the paused level.
            EXPECT_TRUE(menu.mVisible);
            EXPECT_EQ(board.GetPauseCount(), 1);
            EXPECT_TRUE(board.IsPlaying());
            EXPECT_EQ(session.CountLines("level loaded"), 1u);
            continue;
        }
        EXPECT_FALSE(menu.mVisible);
        if (std::string(c.button) == "restart") {
            // The same level loads again and plays from its start, after its briefing.
            session.play.StepUntil([&] { return board.IsPlaying(); }, 20);
            ASSERT_TRUE(session.play.EnterLevel());
            EXPECT_EQ(board.GetPauseCount(), 0);
            EXPECT_EQ(session.CountLines("level loaded"), 2u);
            EXPECT_EQ(board.GetLevel(), 1);
            EXPECT_TRUE(board.CanPlay());
            EXPECT_FALSE(session.MainMenu().mVisible);
        } else {
            EXPECT_EQ(board.GetPauseCount(), 0);
            // The book comes back: the main menu ends visible although it was shown while the
            // level still played.
            EXPECT_FALSE(board.IsPlaying());
            EXPECT_FALSE(board.mVisible);
            EXPECT_TRUE(board.IsLevelAbandoned());
            EXPECT_TRUE(session.MainMenu().mVisible);
            EXPECT_TRUE(session.play.Engine().GetMenu()->mVisible);
            EXPECT_EQ(session.CountLines("level loaded"), 1u);
        }
    }
}

// A token the player clicks while the pause menu is open stays on the conveyor; once the menu
// is closed the same click takes it.
TEST(KtBoard_EscapeMenu, TokensTakeNoClickWhileItIsOpen)
{
    Session session;
    session.StartLevel(1);
    KtBoard_Game3& board = session.Board();
    KtMiniGame& miniGame = *board.GetMiniGame();
    miniGame.AddToken(0, true, true);
    ASSERT_EQ(miniGame.GetConveyor().size(), 1u);
    KtButton* token = miniGame.GetConveyor().front().button;
    ASSERT_NE(token, nullptr);
    ASSERT_TRUE(session.play.StepUntil([&] { return token->IsVisibleInTree() && !token->mDisabled; }, 300));

    session.Key(VK_ESCAPE);
    ASSERT_TRUE(session.Pause().mVisible);
    // The button's press as it reaches the conveyor.
    miniGame.OnButton(token->GetId());
    session.play.Steps(5);
    EXPECT_EQ(miniGame.GetConveyor().size(), 1u);
    EXPECT_EQ(session.CountLines("minigame_hit"), 0u);

    session.Key(VK_ESCAPE);
    ASSERT_FALSE(session.Pause().mVisible);
    miniGame.OnButton(token->GetId());
    session.play.Steps(5);
    EXPECT_TRUE(miniGame.GetConveyor().empty());
}

// The menu fades out for a moment after resume and holds the screen until it has gone: a click
// on the floor while it still fades is not taken, one after it has gone is.
TEST(KtBoard_EscapeMenu, TheFadingMenuHoldsTheScreenUntilItHasGone)
{
    struct Case
    {
        int wait;
        bool taken;
    };
    for (const Case c : {Case{0, false}, Case{3, false}, Case{30, true}}) {
        SCOPED_TRACE(c.wait);
        Session session;
        session.StartLevel(2);
        session.Key(VK_ESCAPE);
        ASSERT_TRUE(session.Pause().mVisible);
        ASSERT_TRUE(session.play.PressButton("pause_menu", std::string(kPausePage) + "resume"));
        ASSERT_TRUE(session.play.Steps(1 + c.wait));
        ASSERT_TRUE(session.Board().CanPlay());
        EXPECT_EQ(session.Pause().mVisible, !c.taken) << "the menu fades for 0.15 s";
        const size_t before = session.CountLines("click queued table01");
        ASSERT_TRUE(session.play.ClickItem("table01"));
        ASSERT_TRUE(session.play.Steps(2));
        EXPECT_EQ(session.CountLines("click queued table01"), before + (c.taken ? 1 : 0));
    }
}

// A question box answers a click on its button from the first update it shows in, while it is
// still growing and fading in.
TEST(KtBoard_EscapeMenu, ItsQuestionBoxTakesAClickWhileItStillAppears)
{
    for (int wait : {0, 2, 10}) {
        SCOPED_TRACE(wait);
        Session session;
        session.StartLevel(2);
        session.Key(VK_ESCAPE);
        int shownFor = 0;
        bool clicked = false;
        session.play.AddUpdateHook([&] {
            KtQuestionBox* box = GetConfirmBox();
            if (clicked || !box || !box->mVisible || box->result != kNoAnswer)
                return;
            if (shownFor++ < wait)
                return;
            // Where the no button stands once the box has grown: the box's place plus the
            // button's.
            const Kesto::IntRect place = box->GetStoredRect();
            const Kesto::IntRect button = box->noButton->GetStoredRect();
            session.play.Click(place.mX + button.mX + button.mWidth / 2, place.mY + button.mY + button.mHeight / 2);
            clicked = true;
        });
        ASSERT_TRUE(session.play.PressButton("pause_menu", std::string(kPausePage) + "restart"));
        ASSERT_TRUE(session.play.StepUntil([&] { return clicked && !session.play.Engine().boxRunning; }, 100));
        EXPECT_EQ(GetConfirmBox()->result, 0);
        EXPECT_TRUE(session.Pause().mVisible);
    }
}

// A question answered without moving the mouse afterwards: the cursor is drawn where the
// answer's click left the pointer, and the button that asked is not lit under a pointer that
// has left it.
TEST(KtBoard_EscapeMenu, AfterItsQuestionThePointerStaysWhereTheAnswerLeftIt)
{
    struct Case
    {
        const char* button;
        int answer;
    };
    for (const Case c : {Case{"restart", 0}, Case{"quit", 1}}) {
        SCOPED_TRACE(c.button);
        Session session;
        session.StartLevel(2);
        session.Key(VK_ESCAPE);
        auto* asking =
            dynamic_cast<KtButton*>(session.play.FindPart("pause_menu", std::string(kPausePage) + c.button));
        ASSERT_NE(asking, nullptr);
        session.play.AnswerBoxes({c.answer});
        session.Press("pause_menu", std::string(kPausePage) + c.button);
        ASSERT_EQ(session.play.PendingAnswers(), 0u);
        EXPECT_EQ(session.Pause().mVisible, c.answer == 0);

        KtQuestionBox* box = GetConfirmBox();
        const Kesto::IntRect answered =
            (c.answer == 1 ? box->yesButton : box->noButton)->ComputeBoundingRect();
        const Kesto::WidgetManager& manager = *Kesto::WidgetManager::OfApp(&session.play.Engine());
        EXPECT_EQ(manager.mLastMouseX, answered.mX + answered.mWidth / 2);
        EXPECT_EQ(manager.mLastMouseY, answered.mY + answered.mHeight / 2);
        EXPECT_FALSE(asking->mIsOver);
        EXPECT_NE(manager.mOverWidget, asking);
    }
}

TEST(KtBoard_EscapeMenu, SettingsAndHelpOpenAboveItAndComeBackToIt)
{
    Session session;
    session.StartLevel(1);
    KtBoard_Game3& board = session.Board();
    KtBoard_EscapeMenu& menu = session.Pause();
    KtBoard_Options& options = *session.play.Engine().GetOptions();
    KtBoard_Help& help = *session.play.Engine().GetHelp();
    session.Key(VK_ESCAPE);

    session.Press("pause_menu", std::string(kPausePage) + "settings");
    EXPECT_TRUE(options.mVisible);
    EXPECT_TRUE(menu.mVisible);
    EXPECT_EQ(board.GetPauseCount(), 1);
    session.Press("options", "cancel");
    EXPECT_FALSE(options.mVisible);
    EXPECT_TRUE(menu.mVisible);
    EXPECT_EQ(session.Focus(), &board);
    EXPECT_EQ(board.GetPauseCount(), 1);

    session.Press("pause_menu", std::string(kPausePage) + "help");
    EXPECT_TRUE(help.mVisible);
    EXPECT_EQ(help.GetPageIndex(), 0);
    session.Press("help", "close");
    EXPECT_FALSE(help.mVisible);
    EXPECT_TRUE(menu.mVisible);
    EXPECT_TRUE(menu.GetPage()->mVisible);
    EXPECT_FALSE(session.MainMenu().mVisible);
    EXPECT_EQ(board.GetPauseCount(), 1);

    // The menu has the focus again: Escape closes it.
    EXPECT_EQ(session.Focus(), &menu);
    session.Key(VK_ESCAPE);
    EXPECT_FALSE(menu.mVisible);
    EXPECT_EQ(board.GetPauseCount(), 0);
}

// The help opened from the pause menu turns over the menu's spread like a page of the same book:
// once the turn is over nothing of the menu's spread shows beside the help's.
TEST(KtBoard_EscapeMenu, HelpOpenedFromItLeavesNoneOfItsSpreadShowing)
{
    Session session;
    session.StartLevel(1);
    session.Key(VK_ESCAPE);
    KtBoard_EscapeMenu& menu = session.Pause();
    session.Press("pause_menu", std::string(kPausePage) + "help");
    ASSERT_TRUE(session.play.Engine().GetHelp()->mVisible);
    ASSERT_TRUE(menu.GetPage()->mVisible);

    Kesto::MemoryImage& screen = session.play.DrawFrame();
    const std::vector<uint32_t> with(screen.GetPixels(), screen.GetPixels() + 1024 * 768);
    menu.GetPage()->SetVisible(false);
    session.play.DrawFrame();
    menu.GetPage()->SetVisible(true);
    const uint32_t* without = screen.GetPixels();
    // The help's spread: 950 x 727 at 37, 20.
    int showing = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            if ((x < 37 || x >= 987 || y < 20 || y >= 747) && with[size_t(y) * 1024 + x] != without[y * 1024 + x])
                ++showing;
    EXPECT_EQ(showing, 0) << "pixels of the pause menu's spread beside the help";
}

// ---- A day played again ---------------------------------------------------------------------

// A day started from the book as a player starts it: the career map's play button on the newest
// day, or the survival chooser's; then its briefing's start button.
void PlayTheDayFromTheBook(Session& session, bool survival)
{
    session.Board().SetSynchronousLoading(true);
    if (survival) {
        session.Press("main_menu", "main_menu_dlg/right_page/survival");
        session.Press("survival", "survival_dlg/right_page/play_button");
    } else {
        session.Press("main_menu", "main_menu_dlg/right_page/career");
        session.Press("career_map", "play_button");
    }
}

// The loaded day's briefing, started with its button.
void StartTheDaysBriefing(Session& session)
{
    KtBoard_Game3& board = session.Board();
    ASSERT_TRUE(session.play.StepUntil([&] { return !board.IsLoading() && board.GetBriefing()->mVisible; }, 600));
    ASSERT_FALSE(board.IsComixShown());
    session.Settle();
    session.Press("briefing", "start");
    ASSERT_TRUE(session.play.StepUntil([&] { return board.CanPlay(); }, 300));
}

// The floor as a player finds it working: a click on a cook's table walks the heroine there, and
// the HUD's menu button opens the pause menu, whose resume closes it again.
void ExpectTheFloorTakesClicks(Session& session, const std::string& table)
{
    SCOPED_TRACE(table);
    KBoard_Hud* hud = session.Board().GetHudDialog();
    ASSERT_NE(hud, nullptr);
    const KtBoss* boss = dynamic_cast<KtBoss*>(GetHeroine());
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(boss->GetCurrentPoint(), table);
    ASSERT_TRUE(session.play.ClickItem(table));
    EXPECT_TRUE(session.play.StepUntil([&] { return boss->GetCurrentPoint() == table && !boss->IsMoving(); }, 1000))
        << "the heroine is not sent to the cook";

    ASSERT_TRUE(session.play.PressWidget("hud/menu_btn", hud->GetChild("menu_btn")));
    session.Settle();
    EXPECT_TRUE(session.Pause().mVisible) << "the HUD's menu button does nothing";
    if (session.Pause().mVisible) {
        session.Press("pause_menu", std::string(kPausePage) + "resume");
        EXPECT_FALSE(session.Pause().mVisible);
    }
}

// A day restarted through the pause menu plays as the day started from the book did: its
// question box, still fading out when the day's briefing comes up, leaves nothing that holds the
// floor, the HUD or the book back. Kept playing instead, the day goes on the same way.
TEST(KtBoard_EscapeMenu, ADayPlayedAgainTakesClicksAsWhenTheBookStartedIt)
{
    struct Case
    {
        const char* name;
        bool survival;
        int answer;
    };
    const Case cases[] = {
        {"career day 3 restarted", false, 1},
        {"survival run restarted", true, 1},
        {"career day 3 kept playing", false, 0},
        {"survival run kept playing", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(3);
        KtBoard_Game3& board = session.Board();
        ASSERT_NO_FATAL_FAILURE(PlayTheDayFromTheBook(session, c.survival));
        ASSERT_NO_FATAL_FAILURE(StartTheDaysBriefing(session));
        ASSERT_EQ(board.GetLevel(), c.survival ? 1 : 3);
        ASSERT_EQ(board.IsSurvival(), c.survival);
        ASSERT_NO_FATAL_FAILURE(ExpectTheFloorTakesClicks(session, "table01"));

        session.Key(VK_ESCAPE);
        ASSERT_TRUE(session.Pause().mVisible);
        session.play.AnswerBoxes({c.answer});
        session.Press("pause_menu", std::string(kPausePage) + "restart");
        EXPECT_EQ(session.play.PendingAnswers(), 0u);
        if (c.answer == 1) {
            ASSERT_NO_FATAL_FAILURE(StartTheDaysBriefing(session));
            EXPECT_EQ(session.CountLines("level loaded"), 2u);
        } else {
            ASSERT_TRUE(session.Pause().mVisible);
            session.Press("pause_menu", std::string(kPausePage) + "resume");
            ASSERT_TRUE(board.CanPlay());
        }
        ASSERT_NO_FATAL_FAILURE(ExpectTheFloorTakesClicks(session, "table02"));

        // Left for the book, the day leaves a title spread that answers.
        session.Key(VK_ESCAPE);
        session.play.AnswerBoxes({1});
        session.Press("pause_menu", std::string(kPausePage) + "quit");
        ASSERT_TRUE(session.MainMenu().mVisible);
        session.Press("main_menu", "main_menu_dlg/right_page/career");
        EXPECT_TRUE(session.play.Engine().GetCareerMap()->mVisible);
    }
}

// ---- Upgrade shop --------------------------------------------------------------------------

// The career's offers as the shop sees them: bought flags per offer, the calls in order, and
// survival's pending offers taken one set per opening.
class FakeOffers : public KtShopSource
{
public:
    std::vector<ShopOffer> GetUpgradeOffers() override
    {
        if (pending.empty())
            return {};
        shown = pending.front();
        pending.erase(pending.begin());
        bought.assign(shown.size(), 0);
        return shown;
    }
    void ApplyVisualUpgrade(int index, int flag) override
    {
        bought.at(size_t(index)) = flag;
        calls.push_back(shown.at(size_t(index)).name + (flag ? " on" : " off"));
    }
    void ShowLevelResult() override { ++results; }

    std::vector<std::vector<ShopOffer>> pending;
    std::vector<ShopOffer> shown;
    std::vector<int> bought;
    std::vector<std::string> calls;
    int results = 0;
};

const std::vector<ShopOffer> kThreeDecors = {{"floor", "tiles"}, {"bar", "marble"}, {"decor", "plants"}};

std::vector<int> VisibleTrays(KtBoard_Upgrade& shop)
{
    std::vector<int> visible;
    for (size_t i = 0; i < shop.GetTrays().size(); ++i)
        if (shop.GetTrays()[i]->mVisible)
            visible.push_back(int(i));
    return visible;
}

TEST(KtBoard_Upgrade, OpeningBuysTheFirstOfferAndPickingMovesTheOneBoughtFlag)
{
    struct Case
    {
        const char* name;
        std::vector<int> picks;
        int selected;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"opened", {}, 0, {"tiles on"}},
        {"third", {2}, 2, {"tiles on", "tiles off", "plants on"}},
        {"the selected again", {0}, 0, {"tiles on", "tiles off", "tiles on"}},
        {"second then third", {1, 2}, 2, {"tiles on", "tiles off", "marble on", "marble off", "plants on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        session.StartLevel(1);
        KtBoard_Upgrade& shop = session.Shop();
        FakeOffers offers;
        offers.pending = {kThreeDecors};
        shop.SetSource(&offers);
        shop.Show();
        session.Settle();
        EXPECT_EQ(VisibleTrays(shop), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(session.Board().GetPauseCount(), 1);

        for (int pick : c.picks)
            session.Press("shop", ShopTrayButton(pick));
        EXPECT_EQ(shop.GetSelectedIndex(), c.selected);
        EXPECT_EQ(offers.calls, c.calls);
        std::vector<int> expected(3, 0);
        expected[size_t(c.selected)] = 1;
        EXPECT_EQ(offers.bought, expected);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shop.GetSelectMarks()[size_t(i)]->mVisible, i == c.selected) << i;
        const ShopOffer& chosen = kThreeDecors[size_t(c.selected)];
        EXPECT_EQ(
            shop.GetDescription()->GetShownText(),
            session.play.Engine().GetLoc()->GetString("mn09_desc_" + chosen.object + "_" + chosen.name));

        // Confirming keeps the choice, resumes play and hands on to the level's result.
        session.Press("shop", "upgrade_dialog/upgrade");
        EXPECT_FALSE(shop.mVisible);
        EXPECT_EQ(offers.bought, expected);
        EXPECT_EQ(offers.calls, c.calls);
        EXPECT_EQ(session.Board().GetPauseCount(), 0);
        EXPECT_EQ(offers.results, 1);
    }
}

TEST(KtBoard_Upgrade, EscapeLeavesItOpenAndOpensNoPauseMenu)
{
    Session session;
    session.StartLevel(1);
    KtBoard_Upgrade& shop = session.Shop();
    FakeOffers offers;
    offers.pending = {kThreeDecors};
    shop.SetSource(&offers);
    shop.Show();
    session.Settle();

    session.Key(VK_ESCAPE);
    EXPECT_TRUE(shop.mVisible);
    EXPECT_FALSE(session.Pause().mVisible);
    EXPECT_EQ(session.Board().GetPauseCount(), 1);
    EXPECT_EQ(offers.results, 0);
}

TEST(KtBoard_Upgrade, SurvivalShowsEachPendingSetInTurnThenNothing)
{
    Session session;
    session.StartLevel(1, true);
    KtBoard_Upgrade& shop = session.Shop();
    FakeOffers offers;
    const std::vector<ShopOffer> functional = {{"boss", "speed"}, {"bonus", "money"}};
    offers.pending = {functional, kThreeDecors};
    shop.SetSource(&offers);

    struct Opening
    {
        std::vector<int> trays;
        std::vector<int> bought;
    };
    const Opening openings[] = {{{0, 1}, {1, 0}}, {{0, 1, 2}, {1, 0, 0}}, {{}, {}}};
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.trays.size());
        offers.bought.clear();
        shop.Show();
        session.Settle();
        EXPECT_EQ(VisibleTrays(shop), opening.trays);
        EXPECT_EQ(offers.bought, opening.bought);
        EXPECT_EQ(shop.GetSelectedIndex(), opening.trays.empty() ? -1 : 0);
        EXPECT_EQ(session.Board().GetPauseCount(), 1);
        session.Press("shop", "upgrade_dialog/upgrade");
        EXPECT_FALSE(shop.mVisible);
        EXPECT_EQ(session.Board().GetPauseCount(), 0);
        EXPECT_TRUE(session.Board().CanPlay());
    }
    // Survival only resumes play.
    EXPECT_EQ(offers.results, 0);
}

TEST(KtBoard_Upgrade, ShowsAtMostSixOffersAndNoneWithoutASource)
{
    Session session;
    session.StartLevel(1);
    KtBoard_Upgrade& shop = session.Shop();
    const std::u16string pick = session.play.Engine().GetLoc()->GetString("mn09_pick");

    // Without offers nothing is selected and the description keeps its text.
    KtShopSource none;
    shop.SetSource(&none);
    shop.Show();
    session.Settle();
    EXPECT_TRUE(VisibleTrays(shop).empty());
    EXPECT_EQ(shop.GetSelectedIndex(), -1);
    EXPECT_EQ(shop.GetDescription()->GetShownText(), pick);
    session.Press("shop", "upgrade_dialog/upgrade");
    EXPECT_EQ(session.Board().GetPauseCount(), 0);

    FakeOffers offers;
    std::vector<ShopOffer> seven;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"})
        seven.push_back({"decor", name});
    offers.pending = {seven};
    shop.SetSource(&offers);
    shop.Show();
    session.Settle();
    EXPECT_EQ(shop.GetOfferCount(), 6);
    EXPECT_EQ(VisibleTrays(shop), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(offers.calls, std::vector<std::string>{"a on"});
}

TEST(KtBoard_Upgrade, TheBoardAfterARestartFromThePauseMenuHasNoShopAndPlays)
{
    // The pause menu restarts the level while the shop is open: the shop goes with the abandoned
    // attempt, shows no result, and the new attempt is not left paused.
    Session session;
    session.StartLevel(1);
    KtBoard_Upgrade& shop = session.Shop();
    FakeOffers offers;
    offers.pending = {kThreeDecors};
    shop.SetSource(&offers);
    shop.Show();
    session.Settle();
    session.Pause().Show();
    session.Settle();
    EXPECT_EQ(session.Board().GetPauseCount(), 2);

    session.play.AnswerBoxes({1});
    session.Press("pause_menu", std::string(kPausePage) + "restart");
    session.play.StepUntil([&] { return session.Board().IsPlaying(); }, 20);
    ASSERT_TRUE(session.play.EnterLevel());
    session.Settle();
    EXPECT_FALSE(shop.mVisible);
    EXPECT_EQ(offers.results, 0);
    EXPECT_EQ(session.Board().GetPauseCount(), 0);
    EXPECT_TRUE(session.Board().CanPlay());
}

// ---- Survival chooser ----------------------------------------------------------------------

TEST(KtBoard_Survival, CafesOpenWithTheCareerAndADisallowedChoiceFallsBackToCafeOne)
{
    struct Case
    {
        int progress;
        int chosenBefore;
        int chosen;
        bool cafe2Open;
        bool cafe3Open;
    };
    const Case cases[] = {
        {1, 1, 1, false, false}, {15, 2, 1, false, false}, {16, 2, 2, true, false},
        {35, 3, 1, true, false}, {36, 3, 3, true, true},   {60, 2, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("progress " + std::to_string(c.progress) + " chosen " + std::to_string(c.chosenBefore));
        Session session(c.progress);
        KtBoard_Survival& chooser = session.Chooser();
        chooser.SetChosenCafe(c.chosenBefore);
        session.Press("main_menu", "main_menu_dlg/right_page/survival");
        ASSERT_TRUE(chooser.mVisible);
        EXPECT_FALSE(session.MainMenu().mVisible);
        EXPECT_EQ(chooser.GetChosenCafe(), c.chosen);

        const bool open[] = {true, c.cafe2Open, c.cafe3Open};
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(n);
            const bool chosen = n == c.chosen;
            // The chosen cafe shows its title tab, photo, head and description; the others a
            // tab button, enabled when the career opened it.
            EXPECT_EQ(chooser.GetCafeButton(n)->mVisible, !chosen);
            EXPECT_EQ(chooser.GetCafeButton(n)->mDisabled, !open[n - 1]);
            EXPECT_EQ(chooser.GetSmallPhoto(n)->mVisible, open[n - 1]);
            EXPECT_EQ(chooser.GetSmallPhoto(n)->mDisabled, !open[n - 1]);
            EXPECT_EQ(chooser.GetCafeText(n)->mVisible, chosen);
            EXPECT_EQ(chooser.GetPhoto(n)->mVisible, chosen);
            EXPECT_EQ(chooser.GetHead(n)->mVisible, chosen);
            EXPECT_EQ(chooser.GetDescription(n)->mVisible, chosen);
        }
    }
}

TEST(KtBoard_Survival, TabsChooseThePlayStartsTheRunAndCancelTurnsBack)
{
    Session session(40);
    KtBoard_Survival& chooser = session.Chooser();
    session.Press("main_menu", "main_menu_dlg/right_page/survival");
    ASSERT_TRUE(chooser.mVisible);
    session.Press("survival", "survival_dlg/left_page/cafe3_button");
    EXPECT_EQ(chooser.GetChosenCafe(), 3);
    EXPECT_TRUE(chooser.GetPhoto(3)->mVisible);
    session.Press("survival", "survival_dlg/left_page/cafe2_small_photo");
    EXPECT_EQ(chooser.GetChosenCafe(), 2);
    EXPECT_FALSE(chooser.GetPhoto(3)->mVisible);

    session.Press("survival", "survival_dlg/right_page/cancel_button");
    EXPECT_FALSE(chooser.mVisible);
    EXPECT_TRUE(session.MainMenu().mVisible);

    session.Press("main_menu", "main_menu_dlg/right_page/survival");
    EXPECT_EQ(chooser.GetChosenCafe(), 2);
    KtBoard_Game3& board = session.Board();
    board.SetSynchronousLoading(true);
    session.Press("survival", "survival_dlg/right_page/play_button");
    ASSERT_TRUE(session.play.StepUntil([&] { return board.IsPlaying(); }, 20));
    EXPECT_FALSE(chooser.mVisible);
    EXPECT_TRUE(board.IsSurvival());
    EXPECT_EQ(board.GetLevel(), 2);
}

// A survival run started from the chooser and left through the pause menu ends on the title
// spread, whose buttons answer: the chooser the run came from stays closed.
TEST(KtBoard_Survival, ARunLeftThroughThePauseMenuEndsOnAWorkingTitleSpread)
{
    Session session;
    KtBoard_Survival& chooser = session.Chooser();
    KtBoard_Game3& board = session.Board();
    board.SetSynchronousLoading(true);
    session.Press("main_menu", "main_menu_dlg/right_page/survival");
    session.Press("survival", "survival_dlg/right_page/play_button");
    ASSERT_TRUE(session.play.StepUntil([&] { return board.IsPlaying(); }, 20));
    ASSERT_TRUE(session.play.EnterLevel());
    ASSERT_TRUE(board.CanPlay());
    session.play.Steps(300);

    session.Key(VK_ESCAPE);
    ASSERT_TRUE(session.Pause().mVisible);
    session.play.AnswerBoxes({1});
    session.Press("pause_menu", std::string(kPausePage) + "quit");
    session.play.Steps(300);
    EXPECT_FALSE(board.IsPlaying());
    EXPECT_FALSE(chooser.mVisible);
    EXPECT_TRUE(session.MainMenu().mVisible);

    session.Press("main_menu", "main_menu_dlg/right_page/career");
    EXPECT_TRUE(session.play.Engine().GetCareerMap()->mVisible);
}

// A day left for the book leaves the board hidden: Escape on a screen of the book, the title
// spread itself or one opened from it, opens no pause menu and leaves the book as it is. A day's
// result closes after the board has gone and hands the keyboard back to the hidden board.
TEST(KtBoard_Game3, EscapeOnTheBookAfterAPlayedDayOpensNoPauseMenu)
{
    struct Case
    {
        const char* name;
        bool survival;
        // Left through its result's menu button (the day runs out), else the pause menu's quit.
        bool throughTheResult;
        const char* opened;
        const char* screen;
    };
    const Case cases[] = {
        {"career day lost, then the chooser", false, true, "main_menu_dlg/right_page/survival", "survival"},
        {"career day lost, then the title spread", false, true, nullptr, "main_menu"},
        {"survival run quit, then the chooser", true, false, "main_menu_dlg/right_page/survival", "survival"},
        {"career day quit, then the career map", false, false, "main_menu_dlg/right_page/career", "career_map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(3);
        KtBoard_Game3& board = session.Board();
        ASSERT_NO_FATAL_FAILURE(PlayTheDayFromTheBook(session, c.survival));
        ASSERT_NO_FATAL_FAILURE(StartTheDaysBriefing(session));
        if (c.throughTheResult) {
            // Nobody is served: the day runs out and is lost.
            KtCandyWidget* result = board.GetFailureDebriefing();
            ASSERT_TRUE(session.play.StepUntil([&] { return result->mVisible; }, 60000));
            session.Settle();
            session.Press("debriefing_fail", "menu");
        } else {
            session.play.Steps(100);
            session.Key(VK_ESCAPE);
            session.play.AnswerBoxes({1});
            session.Press("pause_menu", std::string(kPausePage) + "quit");
        }
        ASSERT_TRUE(session.MainMenu().mVisible);
        if (c.opened)
            session.Press("main_menu", c.opened);
        const std::vector<std::string> shown = session.play.VisibleScreens();
        ASSERT_NE(std::find(shown.begin(), shown.end(), c.screen), shown.end());

        session.Key(VK_ESCAPE);
        EXPECT_FALSE(session.Pause().mVisible);
        EXPECT_FALSE(board.mVisible);
        EXPECT_EQ(board.GetPauseCount(), 0);
        EXPECT_EQ(session.play.VisibleScreens(), shown);
    }
}

// Escape pressed on the keyboard while the briefing is up reaches the briefing, which holds the
// focus, and it hands the key on to the board: the briefing closes as its start button closes
// it, the day plays, and no pause menu opens until the next Escape.
TEST(KtBoard_Briefing, EscapeOnTheKeyboardClosesItAndTheDayPlays)
{
    Session session(3);
    KtBoard_Game3& board = session.Board();
    ASSERT_NO_FATAL_FAILURE(PlayTheDayFromTheBook(session, false));
    KtCandyWidget& briefing = *board.GetBriefing();
    ASSERT_TRUE(session.play.StepUntil([&] { return !board.IsLoading() && briefing.mVisible; }, 600));
    session.Settle();
    ASSERT_EQ(session.Focus(), &briefing);
    ASSERT_FALSE(board.CanPlay());

    session.Key(VK_ESCAPE);
    EXPECT_FALSE(briefing.mVisible);
    EXPECT_FALSE(session.Pause().mVisible);
    EXPECT_EQ(board.GetPauseCount(), 0);
    EXPECT_TRUE(board.CanPlay());
    EXPECT_EQ(session.Focus(), &board);

    session.Key(VK_ESCAPE);
    EXPECT_TRUE(session.Pause().mVisible);
}

// Survival cafe 2's briefing names cafe 2 and day 2: both come from the level number, not from
// the run's stage.
TEST(KtBoard_Briefing, SurvivalCafeTwoShowsCafeTwoAndDayTwo)
{
    Session session(40);
    KtBoard_Game3& board = session.Board();
    KtBoard_Briefing& briefing = *session.play.Engine().GetBriefing();
    session.MainMenu().SetVisible(false);
    board.SetSynchronousLoading(true);
    board.StartLevel(2, true);
    ASSERT_TRUE(session.play.StepUntil([&] { return briefing.mVisible; }, 300));
    ASSERT_TRUE(board.IsSurvival());
    TextVarTable& vars = *session.play.Engine().GetTextVars();
    EXPECT_EQ(vars.Get("currentcafe"), u"2");
    EXPECT_EQ(vars.Get("cafe"), u"2");
    EXPECT_EQ(vars.Get("currentday"), u"2");
    EXPECT_EQ(vars.Get("day"), u"2");
}

} // namespace

