// The menu book on the sample data, driven like a player drives it: the first start's name
// prompt, creating, choosing and deleting players, the page turns between the book's screens,
// the options' preview and cancel, the help's pages and the hi-score tables.
#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/PartialRepaints.h"
#include "engine/widgets/WidgetManager.h"
#include "game/app/KtConfirmBoxes.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Help.h"
#include "game/screens/KtBoard_HiScores.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_Options.h"
#include "game/shell/KtMusic.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/LocTable.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtCheckBox.h"
#include "game/ui/KtEditWidget.h"
#include "game/ui/KtList.h"
#include "game/ui/KtSlider.h"
#include "game/ui/KtText.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using namespace PlayTest;
using Kesto::Platform::VK_ESCAPE;
using Kesto::Platform::VK_RETURN;

// A session past the splash with the book open and standing still. players: the names of a
// profile file prepared before the start (the last one current); none: a first start.
// beforeStart: changes to the fake system (the desktop's size) before the program starts.
class Book
{
public:
    explicit Book(std::vector<std::u16string> players = {},
                  const std::function<void(KestoTest::FakeServices&)>& beforeStart = nullptr)
    {
        if (beforeStart)
            beforeStart(play.Fakes());
        if (!players.empty()) {
            ProfileStore& profiles = play.Profiles();
            profiles.Load();
            for (const std::u16string& name : players)
                profiles.CreateProfile(name);
        }
        play.Start();
        EXPECT_TRUE(play.SkipSplash());
        Settle();
    }

    KtBoard_MainMenu& Menu() { return *play.Engine().GetMainMenu(); }
    ProfileStore& Profiles() { return play.Profiles(); }

    // Dispatches the queued input, then steps until no page turns and no box or screen is still
    // appearing.
    void Settle()
    {
        EXPECT_TRUE(play.Step());
        EXPECT_TRUE(play.StepUntil([&] { return !Menu().IsTurning(); }, 300));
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
    void Type(const std::u16string& text)
    {
        play.TypeText(text);
        Settle();
    }
    std::vector<std::u16string> Names()
    {
        std::vector<PlayerProfile> records;
        Profiles().ListProfiles(records);
        std::vector<std::u16string> names;
        for (const PlayerProfile& record : records)
            names.push_back(record.GetName());
        return names;
    }
    bool TabsEnabled() { return !Menu().GetProfileOpen()->mDisabled && !Menu().GetProfileClose()->mDisabled; }

    PlayHarness play;
};

using Names = std::vector<std::u16string>;

TEST(KtBoard_MainMenu, AFirstStartAsksForANameThatEnterCommits)
{
    Book book;
    KtBoard_MainMenu& menu = book.Menu();
    ASSERT_TRUE(menu.mVisible);
    ASSERT_TRUE(menu.GetNamePanel()->mVisible);
    EXPECT_TRUE(menu.GetCancel()->mDisabled);
    EXPECT_FALSE(book.TabsEnabled());
    // Escape does nothing while cancel is disabled; letters only type.
    book.Key(VK_ESCAPE);
    book.Type(u"Ann");
    EXPECT_TRUE(menu.GetNamePanel()->mVisible);
    EXPECT_TRUE(book.Names().empty());
    EXPECT_EQ(menu.GetNameField()->GetText(), u"Ann");

    book.Key(VK_RETURN);
    EXPECT_FALSE(menu.GetNamePanel()->mVisible);
    EXPECT_EQ(book.Names(), Names{u"Ann"});
    EXPECT_TRUE(book.Profiles().HasProfile());
    EXPECT_TRUE(book.TabsEnabled());
    EXPECT_TRUE(menu.GetBook()->mVisible);
    EXPECT_EQ(book.play.Engine().GetTextVars()->Get("profile_name"), u"Ann");
    // The file holds the new player.
    ProfileStore reread(std::make_unique<MemoryProfileStorage>());
    static_cast<MemoryProfileStorage&>(reread.GetStorage()).mBytes = book.play.ReadPrefDat();
    reread.Load();
    EXPECT_EQ(reread.GetProfile().GetName(), u"Ann");
}

TEST(KtBoard_MainMenu, TheNamePanelCreatesOnlyFreeNames)
{
    struct Case
    {
        const char* name;
        std::u16string typed;
        std::vector<int> answers;
        // Enter, or the panel's create button.
        bool enter;
        Names players;
        bool panelOpen;
        bool tabsEnabled;
    };
    const Case cases[] = {
        {"a new name", u"Bo", {}, true, {u"Ann", u"Bo"}, false, true},
        {"the create button", u"Bo", {}, false, {u"Ann", u"Bo"}, false, true},
        {"a name differing in case", u"ann", {}, true, {u"Ann", u"ann"}, false, true},
        // The create button asks about a taken name or an empty field.
        {"a taken name, change it", u"Ann", {1}, false, {u"Ann"}, true, false},
        {"a taken name, give up", u"Ann", {0}, false, {u"Ann"}, false, true},
        {"no name, change it", u"", {1}, false, {u"Ann"}, true, false},
        {"no name, give up", u"", {0}, false, {u"Ann"}, true, true},
        // Enter asks nothing: a taken name is dropped and the panel closes; with no name the
        // panel stays open, and the tabs are enabled either way.
        {"a taken name with enter", u"Ann", {}, true, {u"Ann"}, false, true},
        {"no name with enter", u"", {}, true, {u"Ann"}, true, true},
        {"the name field takes 12 characters",
         u"Abcdefghijklmnop",
         {},
         true,
         {u"Ann", u"Abcdefghijkl"},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Book book({u"Ann"});
        KtBoard_MainMenu& menu = book.Menu();
        int forgotten = 0;
        menu.Seam().forgetCareerDay = [&] { ++forgotten; };
        ASSERT_FALSE(menu.GetNamePanel()->mVisible);
        book.Press("main_menu", "profile_open");
        EXPECT_TRUE(menu.GetProfilePanel()->mVisible);
        book.Press("main_menu", "select_profile/left_page/create");
        ASSERT_TRUE(menu.GetNamePanel()->mVisible);
        EXPECT_FALSE(menu.GetCancel()->mDisabled);
        book.Type(c.typed);
        for (int answer : c.answers)
            book.play.AnswerBoxes({answer});
        if (c.enter)
            book.Key(VK_RETURN);
        else
            book.Press("main_menu", "create_profile/create_profile2/create");
        EXPECT_EQ(book.play.PendingAnswers(), 0u);
        EXPECT_EQ(book.Names(), c.players);
        EXPECT_EQ(menu.GetNamePanel()->mVisible, c.panelOpen);
        EXPECT_EQ(book.TabsEnabled(), c.tabsEnabled);
        const bool created = c.players.size() == 2;
        EXPECT_EQ(forgotten, created ? 1 : 0);
        if (created) {
            EXPECT_EQ(book.Profiles().GetProfile().GetName(), c.players[1]);
        }
    }
}

TEST(KtBoard_MainMenu, EscapeCancelsTheNamePanel)
{
    Book book({u"Ann"});
    book.Press("main_menu", "profile_open");
    book.Press("main_menu", "select_profile/left_page/create");
    book.Type(u"Bo");
    book.Key(VK_ESCAPE);
    EXPECT_FALSE(book.Menu().GetNamePanel()->mVisible);
    EXPECT_EQ(book.Names(), Names{u"Ann"});
    EXPECT_TRUE(book.TabsEnabled());
}

// Every letter of Latin-1 and Latin Extended-A, which players' names are written with
// ("Ángela", "Jürgen", "Søren", "Łukasz"): ª, µ, º, U+00C0..U+00FF but × and ÷, U+0100..U+017F.
std::u16string NameLetters()
{
    std::u16string letters = u"\u00AA\u00B5\u00BA";
    for (char16_t c = 0xC0; c <= 0x17F; ++c)
        if (c != 0xD7 && c != 0xF7)
            letters += c;
    return letters;
}

// Whether the font draws any ink for the character alone.
bool DrawsInk(Kesto::Font& font, char16_t c)
{
    Kesto::MemoryImage image;
    image.Create(3 * font.GetHeight(), 3 * font.GetHeight());
    image.ClearAll();
    Kesto::Graphics g(&image);
    g.SetFont(&font);
    g.SetColor(Kesto::ColorRgba(255, 255, 255, 255));
    g.DrawString(std::u16string(1, c), font.GetHeight(), font.GetHeight() + font.GetAscent());
    const uint32_t* pixels = image.GetPixels();
    return std::any_of(pixels, pixels + size_t(image.GetWidth()) * size_t(image.GetHeight()),
                       [](uint32_t pixel) { return (pixel >> 24) != 0; });
}

// A name keeps every letter it is typed with and shows each: the name field takes every letter of
// Latin-1 and Latin Extended-A (it takes only what its font draws), and the fonts of the name
// field, the greeting, the players list and both hi-score tables draw each, with an advance.
TEST(KtBoard_MainMenu, EveryLatinLetterOfANameIsTakenAndDrawn)
{
    Book book;
    KtBoard_MainMenu& menu = book.Menu();
    ASSERT_TRUE(menu.GetNamePanel()->mVisible);
    const std::u16string letters = NameLetters();
    constexpr int kNormalText = 2; // the "normal" text attribute of a text and a list
    const auto textFont = [&](const std::string& screen, const std::string& name) -> Kesto::Font* {
        const auto* text = dynamic_cast<KtText*>(book.play.FindPart(screen, name));
        return text ? text->GetTextAttr(kNormalText).font : nullptr;
    };
    struct Case
    {
        const char* where;
        Kesto::Font* font;
    };
    const Case cases[] = {
        {"the name field", menu.GetNameField()->GetAttrFont(KtEditWidget::kNormalAttr)},
        {"the greeting", textFont("main_menu", "player")},
        {"the players list", menu.GetProfileList()->GetTextAttr(kNormalText).font},
        {"the career hi-scores", textFont("hiscores", "line00")},
        {"the survival hi-scores", textFont("hiscores", "line10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_NE(c.font, nullptr);
        std::string missing;
        for (char16_t letter : letters)
            if (c.font->CharWidth(letter) <= 0 || !DrawsInk(*c.font, letter)) {
                char code[12];
                std::snprintf(code, sizeof code, " U+%04X", unsigned(letter));
                missing += code;
            }
        EXPECT_TRUE(missing.empty()) << "not drawn:" << missing;
    }

    // Typed into the field, a name's longest at a time, each run is kept whole.
    KtEditWidget& field = *menu.GetNameField();
    const size_t longest = size_t(field.GetModel().GetMaxLength());
    ASSERT_GT(longest, 0u);
    for (size_t from = 0; from < letters.size(); from += longest) {
        const std::u16string run = letters.substr(from, longest);
        book.Type(run);
        EXPECT_EQ(field.GetText(), run);
        for (size_t i = 0; i < longest; ++i)
            book.play.PressKey(Kesto::Platform::VK_BACK);
        book.Settle();
        ASSERT_EQ(field.GetText(), u"");
    }
}

// Once its panel is closed the name field takes no more keys: letters and Enter typed later on
// the title page or on the career map make no player and change none, and the map's play then
// starts the current player's chosen day.
TEST(KtBoard_MainMenu, AClosedNamePanelTakesNoMoreKeys)
{
    struct Case
    {
        const char* name;
        Names players; // before the start; none: a first start
        std::function<void(Book&)> path;
    };
    // The players page's New player, with a name typed into its panel.
    const auto typeNewPlayer = [](Book& book, const char16_t* name) {
        book.Press("main_menu", "profile_open");
        book.Press("main_menu", "select_profile/left_page/create");
        book.Type(name);
    };
    const Case cases[] = {
        {"after the first name",
         {},
         [](Book& book) {
             book.Type(u"Ann");
             book.Key(VK_RETURN);
         }},
        {"after New player, a name and cancel",
         {u"Ann"},
         [&](Book& book) {
             typeNewPlayer(book, u"Bob");
             book.Press("main_menu", "create_profile/create_profile2/cancel");
             book.Press("main_menu", "profile_close");
         }},
        {"after a player made and deleted",
         {u"Ann"},
         [&](Book& book) {
             typeNewPlayer(book, u"Cy");
             book.Key(VK_RETURN);
             book.play.AnswerBoxes({1});
             book.Press("main_menu", "select_profile/left_page/delete");
             book.Key(VK_ESCAPE);
             book.Press("main_menu", "profile_close");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Book book(c.players);
        c.path(book);
        EXPECT_EQ(book.play.PendingAnswers(), 0u);
        ASSERT_EQ(book.Names(), Names{u"Ann"});
        ASSERT_TRUE(book.Menu().GetBook()->IsVisibleInTree());
        const std::vector<uint8_t> file = book.play.ReadPrefDat();
        book.Type(u"zz");
        book.Key(VK_RETURN);
        EXPECT_EQ(book.Names(), Names{u"Ann"}) << "on the title page";
        book.Press("main_menu", "career");
        ASSERT_TRUE(book.play.Engine().GetCareerMap()->mVisible);
        book.Type(u"zz");
        book.Key(VK_RETURN);
        EXPECT_EQ(book.Names(), Names{u"Ann"}) << "on the career map";
        EXPECT_EQ(book.Profiles().GetProfile().GetName(), u"Ann");
        EXPECT_TRUE(book.play.ReadPrefDat() == file) << "the players file was written";
        KtBoard_Game3& board = *book.play.Board();
        ASSERT_TRUE(book.play.PressButton("career_map", "play_button"));
        ASSERT_TRUE(book.play.StepUntil([&] { return board.IsPlaying() && !board.IsLoading(); }, 300));
        EXPECT_EQ(board.GetLevel(), 1);
    }
}

TEST(KtBoard_MainMenu, DeletingAskesAndNeedsTwoPlayers)
{
    {
        Book book({u"Ann"});
        book.Press("main_menu", "profile_open");
        EXPECT_TRUE(book.Menu().GetDelete()->mDisabled);
    }
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        Book book({u"Ann", u"Bo", u"Cy"});
        KtBoard_MainMenu& menu = book.Menu();
        int forgotten = 0;
        menu.Seam().forgetCareerDay = [&] { ++forgotten; };
        book.Press("main_menu", "profile_open");
        ASSERT_FALSE(menu.GetDelete()->mDisabled);
        // The current player (the last one created) is checked and selected.
        EXPECT_EQ(menu.GetProfileList()->GetCheckedLine(), 2);
        EXPECT_EQ(menu.GetProfileList()->GetSelected(), 2);
        book.play.AnswerBoxes({answer});
        book.Press("main_menu", "select_profile/left_page/delete");
        EXPECT_EQ(book.play.PendingAnswers(), 0u);
        if (answer == 1) {
            EXPECT_EQ(book.Names(), (Names{u"Ann", u"Bo"}));
            // The first remaining player becomes current, and the list follows.
            EXPECT_EQ(book.Profiles().GetProfile().GetName(), u"Ann");
            EXPECT_EQ(menu.GetProfileList()->GetLines(), (Names{u"Ann", u"Bo"}));
            EXPECT_EQ(menu.GetProfileList()->GetCheckedLine(), 0);
            EXPECT_EQ(forgotten, 1);
        } else {
            EXPECT_EQ(book.Names(), (Names{u"Ann", u"Bo", u"Cy"}));
            EXPECT_EQ(forgotten, 0);
        }
    }
}

TEST(KtBoard_MainMenu, ChoosingAPlayerSavesFirstThenTurnsBackToTheTitle)
{
    Book book({u"Ann", u"Bo"});
    KtBoard_MainMenu& menu = book.Menu();
    int forgotten = 0;
    menu.Seam().forgetCareerDay = [&] { ++forgotten; };
    // An unsaved change of the current player reaches the file before the other player loads.
    book.Profiles().GetProfile().upgrades[0] = 1;
    book.Press("main_menu", "profile_open");
    menu.GetProfileList()->SetSelected(0);
    book.Press("main_menu", "select_profile/left_page/select");
    EXPECT_EQ(book.Profiles().GetProfile().GetName(), u"Ann");
    EXPECT_EQ(forgotten, 1);
    // The title spread turns over the panel.
    EXPECT_TRUE(menu.GetBook()->mVisible);
    EXPECT_TRUE(menu.IsBelow(menu.GetProfilePanel(), menu.GetBook()));
    EXPECT_TRUE(menu.GetProfileOpen()->mVisible);
    EXPECT_FALSE(menu.GetProfileClose()->mVisible);
    ASSERT_TRUE(book.Profiles().ReadProfile(1));
    EXPECT_EQ(book.Profiles().GetProfile().upgrades[0], 1);
}

TEST(KtBoard_MainMenu, ATurnKeepsItsTargetVisibleAtTheEnd)
{
    Book book({u"Ann"});
    KtBoard_MainMenu& menu = book.Menu();
    KtEngine3& engine = book.play.Engine();
    struct Case
    {
        const char* name;
        std::function<void()> open;
        Kesto::Widget* screen;
    };
    const Case cases[] = {
        {"hi-scores", [&] { book.play.PressButton("main_menu", "scores"); }, engine.GetHiScores()},
        {"help", [&] { book.play.PressButton("main_menu", "help"); }, engine.GetHelp()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_TRUE(book.play.Step());
        EXPECT_TRUE(menu.IsTurning());
        // During the turn both the main menu and the new screen show.
        EXPECT_TRUE(menu.mVisible);
        EXPECT_TRUE(c.screen->mVisible);
        book.Settle();
        EXPECT_FALSE(menu.mVisible);
        EXPECT_TRUE(c.screen->mVisible);
        // Both halves of the new page end at full size and unshifted.
        KtDialog* page = menu.GetTurnPage();
        EXPECT_EQ(page->GetChild("left_page")->GetStoredRect(), Kesto::IntRect(0, 0, 475, 727));
        EXPECT_EQ(page->GetChild("right_page")->GetStoredRect(), Kesto::IntRect(475, 0, 475, 727));
        EXPECT_FALSE(page->GetCandyParent()->GetChild("f_pages")->mVisible);
        EXPECT_FALSE(page->GetCandyParent()->GetChild("f_cover")->mVisible);

        book.Press(c.screen == engine.GetHelp() ? "help" : "hiscores", "close");
        EXPECT_TRUE(menu.mVisible);
        EXPECT_FALSE(c.screen->mVisible);
        EXPECT_TRUE(engine.GetMenu()->mVisible);
        EXPECT_EQ(menu.GetTurnPage(), menu.GetBook());
    }
}

// The career map's cafe tabs come with the turn's end: while the page still turns over the
// title spread none of them shows on it, on the first visit as on every later one. "Latest day"
// and "Reset" keep what the map's last showing left them (on a later visit they show over the
// turning page) and show at the end.
TEST(KtBoard_MainMenu, TheCareerMapsCafeTabsComeWithTheEndOfItsTurn)
{
    Book book({u"Ann"});
    KtBoard_MainMenu& menu = book.Menu();
    KtBoard_Career& map = *book.play.Engine().GetCareerMap();
    // What of the map shows besides its page, the book's edge, the turn's sheet and cover and
    // the two buttons under the left page.
    const auto shownBeside = [&] {
        std::vector<std::string> names;
        for (Kesto::Widget* child : map.GetChildren()) {
            auto* part = dynamic_cast<KtCandyWidget*>(child);
            const std::string name = part ? part->GetName() : "";
            if (part && part->IsVisibleInTree() && name != "career_dlg" && name != "pages" &&
                name != "f_pages" && name != "f_cover" && name != "current_day" && name != "reset_button")
                names.push_back(name);
        }
        return names;
    };
    for (int visit = 1; visit <= 3; ++visit) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(book.play.PressButton("main_menu", "career"));
        ASSERT_TRUE(book.play.Step());
        ASSERT_TRUE(menu.IsTurning());
        while (menu.IsTurning()) {
            EXPECT_EQ(shownBeside(), std::vector<std::string>{});
            ASSERT_TRUE(book.play.Step());
        }
        book.Settle();
        const std::vector<std::string> shown = shownBeside();
        EXPECT_NE(std::find(shown.begin(), shown.end(), "cafe1_text_big"), shown.end());
        for (const char* name : {"current_day", "reset_button"})
            EXPECT_TRUE(map.GetChild(name)->IsVisibleInTree()) << name;
        book.Press("career_map", "back_button");
        ASSERT_TRUE(menu.mVisible);
    }
}

// A turn brings its page to the front of the screen it belongs to, over the screen's other
// parts; what must show over a page (the heroine) stands on the page, and what must show beside
// one (the hi-scores' close button) lies outside it.
TEST(KtBoard_MainMenu, ATurnRaisesItsPageOverTheRestOfItsScreen)
{
    Book book({u"Ann"});
    KtBoard_MainMenu& menu = book.Menu();
    KtEngine3& engine = book.play.Engine();
    // The parts of a screen drawn after its page, the turn's own sheet and cover left out.
    const auto above = [](KtCandyWidget& screen, Kesto::Widget* page) {
        std::vector<std::string> names;
        const auto& children = screen.GetChildren();
        const auto at = std::find(children.begin(), children.end(), page);
        EXPECT_NE(at, children.end());
        for (auto it = at == children.end() ? at : std::next(at); it != children.end(); ++it) {
            auto* part = dynamic_cast<KtCandyWidget*>(*it);
            if (part && part->GetName() != "f_pages" && part->GetName() != "f_cover")
                names.push_back(part->GetName());
        }
        return names;
    };
    book.Press("main_menu", "scores");
    KtCandyWidget& scores = *engine.GetHiScores();
    KtCandyWidget* page = scores.GetChild("hiscores_dlg");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(above(scores, page), std::vector<std::string>{});
    KtCandyWidget* close = scores.GetChild("close");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->IsVisibleInTree());
    EXPECT_TRUE(page->ComputeBoundingRect().Intersection(close->ComputeBoundingRect()).IsEmpty())
        << "the close button lies outside the page";

    book.Press("hiscores", "close");
    ASSERT_TRUE(menu.mVisible);
    // Over the book only the profile tabs, which the title raises again.
    EXPECT_EQ(above(menu, menu.GetBook()), (std::vector<std::string>{"profile_close", "profile_open"}));
    KtCandyWidget* heroine = menu.GetBook()->GetChild("left_page")->GetChild("girl_front");
    ASSERT_NE(heroine, nullptr);
    EXPECT_TRUE(heroine->IsVisibleInTree());
}

TEST(KtBoard_Options, CancelRestoresTheSettingsAndLeavesTheFileAlone)
{
    Book book({u"Ann"});
    KtBoard_Options& options = *book.play.Engine().GetOptions();
    const std::vector<uint8_t> before = book.play.ReadPrefDat();
    const ProfileHeader header = book.Profiles().GetHeader();
    book.Press("main_menu", "settings");
    ASSERT_TRUE(options.mVisible);
    EXPECT_EQ(options.GetMusicSlider()->GetValue(), header.musicVolume);

    // The music is heard at the slider's new value at once.
    options.GetMusicSlider()->SetValue(90);
    book.play.Step();
    EXPECT_EQ(KtMusic::GetVolume(), 90);
    EXPECT_EQ(book.Profiles().GetHeader().musicVolume, 90);
    // Muted, the sliders are stored but stay silent.
    options.GetMuteBox()->SetChecked(true);
    options.GetSoundSlider()->SetValue(10);
    book.play.Step();
    EXPECT_EQ(KtMusic::GetVolume(), 0);
    EXPECT_EQ(book.play.Engine().GetSounds()->GetVolume(), 0);
    EXPECT_EQ(book.Profiles().GetHeader().soundVolume, 10);
    options.GetFullScreenBox()->SetChecked(!options.GetFullScreenBox()->IsChecked());

    book.Press("options", "cancel");
    EXPECT_FALSE(options.mVisible);
    EXPECT_EQ(book.play.ReadPrefDat(), before);
    EXPECT_EQ(book.Profiles().GetHeader().musicVolume, header.musicVolume);
    EXPECT_EQ(book.Profiles().GetHeader().soundVolume, header.soundVolume);
    EXPECT_EQ(book.Profiles().GetHeader().muted, header.muted);
    EXPECT_EQ(KtMusic::GetVolume(), header.muted ? 0 : header.musicVolume);
    EXPECT_EQ(book.play.Engine().mWindowed, header.windowed != 0);
}

TEST(KtBoard_Options, ApplyKeepsTheSettingsAndSavesThem)
{
    Book book({u"Ann"});
    KtBoard_Options& options = *book.play.Engine().GetOptions();
    book.Press("main_menu", "settings");
    options.GetMusicSlider()->SetValue(70);
    options.GetSoundSlider()->SetValue(20);
    options.GetMuteBox()->SetChecked(false);
    book.Press("options", "apply");
    EXPECT_FALSE(options.mVisible);
    ProfileStore reread(std::make_unique<MemoryProfileStorage>());
    static_cast<MemoryProfileStorage&>(reread.GetStorage()).mBytes = book.play.ReadPrefDat();
    reread.Load();
    EXPECT_EQ(reread.GetHeader().musicVolume, 70);
    EXPECT_EQ(reread.GetHeader().soundVolume, 20);
    EXPECT_EQ(KtMusic::GetVolume(), 70);
    EXPECT_EQ(book.play.Engine().GetSounds()->GetVolume(), 20);
}

// "Full screen" switched off and applied stays off: in the file, in the box when the options
// are opened again (also after a cancel), and in the next start's window. On a desktop no larger
// than the window, full screen is forced for the run, but the player's choice is still kept.
TEST(KtBoard_Options, TheFullScreenChoiceSticksAfterApplyAndReopening)
{
    struct Case
    {
        const char* name;
        int desktopWidth;
        int desktopHeight;
        bool forced;
    };
    const Case cases[] = {{"a desktop with room for the window", 1920, 1080, false},
                          {"a desktop of the window's size", 1024, 768, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto desktop = [&](KestoTest::FakeServices& fakes) {
            fakes.video.desktopWidth = c.desktopWidth;
            fakes.video.desktopHeight = c.desktopHeight;
        };
        std::vector<uint8_t> saved;
        {
            Book book({u"Ann"}, desktop);
            KtEngine3& engine = book.play.Engine();
            KtBoard_Options& options = *engine.GetOptions();
            ASSERT_EQ(engine.mFullScreenForced, c.forced);
            book.Press("main_menu", "settings");
            ASSERT_TRUE(options.mVisible);
            EXPECT_TRUE(options.GetFullScreenBox()->IsChecked());

            ASSERT_TRUE(book.play.PressWidget("fullscreen", options.GetFullScreenBox()));
            book.Settle();
            EXPECT_FALSE(options.GetFullScreenBox()->IsChecked());
            book.Press("options", "apply");
            EXPECT_FALSE(options.mVisible);
            EXPECT_EQ(engine.mWindowed, !c.forced);
            ProfileStore reread(std::make_unique<MemoryProfileStorage>());
            static_cast<MemoryProfileStorage&>(reread.GetStorage()).mBytes = book.play.ReadPrefDat();
            reread.Load();
            EXPECT_EQ(reread.GetHeader().windowed, 1);

            for (const char* close : {"cancel", "apply"}) {
                book.Press("main_menu", "settings");
                ASSERT_TRUE(options.mVisible);
                EXPECT_FALSE(options.GetFullScreenBox()->IsChecked()) << "reopened after " << close;
                book.Press("options", close);
                EXPECT_EQ(book.Profiles().GetHeader().windowed, 1) << close;
            }
            saved = book.play.ReadPrefDat();
        }
        // The next start reads the choice from the file.
        PlayHarness next;
        desktop(next.Fakes());
        static_cast<MemoryProfileStorage&>(next.Profiles().GetStorage()).mBytes = saved;
        next.Start();
        EXPECT_EQ(next.Engine().mWindowed, !c.forced);
        EXPECT_EQ(next.Profiles().GetHeader().windowed, 1);
    }
}

TEST(KtBoard_HiScores, ThePlayersRowsStandOutAndEmptyRowsStayEmpty)
{
    Book book({u"Ann"});
    ProfileStore& profiles = book.Profiles();
    profiles.InsertHiScore(true, u"ann", 900000);
    profiles.InsertHiScore(true, u"Ann", 800000);
    profiles.InsertHiScore(false, u"Ann", 700000);
    book.Press("main_menu", "scores");
    KtBoard_HiScores& scores = *book.play.Engine().GetHiScores();
    ASSERT_TRUE(scores.mVisible);
    auto row = [&](bool survival, const char* what, int r) {
        KtCandyWidget* page = survival ? scores.GetRightPage() : scores.GetLeftPage();
        return dynamic_cast<KtText*>(
            page->GetChild(what + std::string(survival ? "1" : "0") + std::to_string(r)));
    };
    const HiScoreTable& survival = profiles.GetHiScoreTable(true);
    const HiScoreTable& career = profiles.GetHiScoreTable(false);
    for (int r = 0; r < 14; ++r) {
        SCOPED_TRACE(r);
        for (const auto& [isSurvival, table] : {std::pair{true, &survival}, std::pair{false, &career}}) {
            KtText* line = row(isSurvival, "line", r);
            KtText* score = row(isSurvival, "score", r);
            ASSERT_NE(line, nullptr);
            ASSERT_NE(score, nullptr);
            const std::u16string name = NameToString((*table)[size_t(r)].name);
            EXPECT_EQ(line->GetSourceText(), name);
            EXPECT_EQ(line->mDisabled, name != u"Ann");
            const std::string digits = std::to_string((*table)[size_t(r)].score);
            EXPECT_EQ(score->GetSourceText(),
                      name.empty() ? u"" : std::u16string(digits.begin(), digits.end()));
        }
    }
    EXPECT_EQ(row(true, "line", 0)->GetSourceText(), u"ann");
    EXPECT_TRUE(row(true, "line", 0)->mDisabled);
    EXPECT_FALSE(row(true, "line", 1)->mDisabled);

    // An empty row shows neither a name nor a score.
    std::vector<PlayerProfile> none;
    HiScoreTable& mutableCareer = const_cast<HiScoreTable&>(career);
    mutableCareer[13] = HiScoreRow{};
    scores.FillTables();
    EXPECT_EQ(row(false, "line", 13)->GetSourceText(), u"");
    EXPECT_EQ(row(false, "score", 13)->GetSourceText(), u"");
}

TEST(KtBoard_Help, ArrowsWorkByPageAndPagingBackTurnsBackward)
{
    Book book({u"Ann"});
    KtBoard_MainMenu& menu = book.Menu();
    KtBoard_Help& help = *book.play.Engine().GetHelp();
    book.Press("main_menu", "help");
    ASSERT_TRUE(help.mVisible);
    const int pages = int(help.GetPages().size());
    ASSERT_GE(pages, 2);
    for (int page = 0; page < pages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(help.GetPageIndex(), page);
        EXPECT_EQ(help.GetPrevious()->mDisabled, page == 0);
        EXPECT_EQ(help.GetNext()->mDisabled, page == pages - 1);
        EXPECT_TRUE(help.GetPrevious()->mVisible);
        EXPECT_TRUE(help.GetPages()[size_t(page)]->mVisible);
        if (page + 1 < pages) {
            book.Press("help", "next_btn");
            EXPECT_FALSE(menu.GetTurn().backward);
        }
    }
    book.Press("help", "prev_btn");
    EXPECT_TRUE(menu.GetTurn().backward);
    EXPECT_EQ(help.GetPageIndex(), pages - 2);
    book.Press("help", "close");
    EXPECT_FALSE(help.mVisible);
    EXPECT_TRUE(menu.mVisible);
}

// The first screens as a player meets them, as a golden trace: the splash, the name prompt of a
// first start, the title spread, options opened and cancelled, help, hi-scores, then quit
// answered no and then yes.
TEST(MenuBook, FirstScreensSessionMatchesItsGoldenFile)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    KtBoard_MainMenu& menu = *play.Engine().GetMainMenu();
    auto settle = [&] {
        EXPECT_TRUE(play.Step());
        EXPECT_TRUE(play.StepUntil([&] { return !menu.IsTurning(); }, 300));
        EXPECT_TRUE(play.Steps(40));
    };
    settle();
    ASSERT_TRUE(menu.GetNamePanel()->mVisible);
    play.TypeText(u"Zoe");
    settle();
    play.PressKey(VK_RETURN);
    settle();
    ASSERT_FALSE(menu.GetNamePanel()->mVisible);
    const std::vector<uint8_t> afterCreate = play.ReadPrefDat();
    for (const auto& [screen, button] :
         {std::pair{"main_menu", "settings"}, std::pair{"options", "cancel"}, std::pair{"main_menu", "help"},
          std::pair{"help", "close"}, std::pair{"main_menu", "scores"}, std::pair{"hiscores", "close"}}) {
        ASSERT_TRUE(play.PressButton(screen, button)) << screen << "/" << button;
        settle();
    }
    EXPECT_EQ(play.ReadPrefDat(), afterCreate);
    play.AnswerBoxes({0});
    ASSERT_TRUE(play.PressButton("main_menu", "quit"));
    settle();
    EXPECT_FALSE(play.Engine().IsShutdownSet());
    play.AnswerBoxes({1});
    ASSERT_TRUE(play.PressButton("main_menu", "quit"));
    for (int i = 0; i < 200 && play.Step(); ++i) {
    }
    EXPECT_TRUE(play.Engine().IsShutdownSet());
    EXPECT_EQ(play.PendingAnswers(), 0u);
    // The file after quitting: the one player, current.
    ProfileStore reread(std::make_unique<MemoryProfileStorage>());
    static_cast<MemoryProfileStorage&>(reread.GetStorage()).mBytes = play.ReadPrefDat();
    reread.Load();
    EXPECT_EQ(reread.GetProfile().GetName(), u"Zoe");
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "first_screens.trace"));
}

} // namespace

namespace {

// Paints rows 100-109 of the memory screen with a colour no widget draws; a repaint covers them.
constexpr uint32_t kMark = 0x12345678u;

void MarkScreen(Kesto::MemoryImage& screen)
{
    uint32_t* pixels = screen.GetPixels();
    std::fill(pixels + 100 * screen.GetWidth(), pixels + 110 * screen.GetWidth(), kMark);
    screen.MarkBitsChanged();
}

bool ScreenMarked(Kesto::MemoryImage& screen)
{
    return screen.GetPixels()[105 * screen.GetWidth() + 512] == kMark;
}

} // namespace

TEST(KtBoard_MainMenu, AStillMenuIsNotDrawnAgainUntilTheCursorMoves)
{
    // Dirty widgets are drawn whole here, so that any repaint of the book covers the marked
    // rows (partial repaints would paint only where the cursor was and is).
    const bool previousPartial = Kesto::PartialRepaintsOn();
    Kesto::SetPartialRepaints(false);
    PlayOptions options;
    options.drawScreen = true;
    PlayHarness play(options);
    play.Profiles().Load();
    play.Profiles().CreateProfile(u"Ann");
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.Steps(300));
    Kesto::MemoryImage* screen = play.Screen();
    ASSERT_NE(screen, nullptr);

    MarkScreen(*screen);
    ASSERT_TRUE(play.Steps(300));
    EXPECT_TRUE(ScreenMarked(*screen)) << "the menu's pixels did not change, yet it was drawn again";

    // The game draws its own cursor into the picture: where it was must be drawn again.
    play.MoveMouse(300, 640);
    ASSERT_TRUE(play.Steps(5));
    EXPECT_FALSE(ScreenMarked(*screen)) << "the cursor moved, the screen was not drawn";

    // A page turn animates the whole book.
    MarkScreen(*screen);
    ASSERT_TRUE(play.PressButton("main_menu", "scores"));
    ASSERT_TRUE(play.Steps(3));
    EXPECT_FALSE(ScreenMarked(*screen));
    Kesto::SetPartialRepaints(previousPartial);
}
