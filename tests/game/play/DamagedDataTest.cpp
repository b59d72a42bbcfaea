// The game on damaged files, driven like a player drives it: a profile file cut short keeps its
// whole players and tells the player once; a level whose documents do not load, or give a
// number that is not one or lies outside its range, or an id that names nothing, says so and
// leaves the player on the career map with the progress unchanged.
#include "engine/pak/PakInterface.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_LoadScreen.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/shell/ProfileStore.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// A player with this progress, current, in the session's profile file.
void CreatePlayer(PlayHarness& play, int progress)
{
    ProfileStore& profiles = play.Profiles();
    profiles.Load();
    profiles.CreateProfile(u"Zoe", [progress](PlayerProfile& profile) { profile.progress = progress; });
}

// The built archive's text of a document.
std::string BuiltDocument(const std::string& name)
{
    PakInterface pak;
    EXPECT_TRUE(pak.AddPakFile(std::string(PLAY_ARCHIVES_DIR) + "/data.pak"));
    PakFile* file = pak.OpenFile(name, "rb");
    EXPECT_NE(file, nullptr) << name;
    std::string text;
    char buffer[4096];
    for (size_t got; file && (got = pak.Read(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    if (file)
        pak.CloseFile(file);
    return text;
}

// The text with its first `from` replaced by `to` (which must be there).
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

struct DamagedDay
{
    const char* name;
    std::string document; // the archive path it stands in for
    std::string text;
    int progress;
    std::vector<std::string> named; // what the message names
};

// Settles the screens after a step: the menu's page turn ends, then a moment passes.
void Settle(PlayHarness& play)
{
    KtBoard_MainMenu& menu = *play.Engine().GetMainMenu();
    EXPECT_TRUE(play.Step());
    EXPECT_TRUE(play.StepUntil([&] { return !menu.IsTurning(); }, 300));
    EXPECT_TRUE(play.Steps(40));
}

// A session of a player with this progress, started, on the main menu.
std::unique_ptr<PlayHarness> StartOnTheMainMenu(const PlayOptions& options, int progress)
{
    auto play = std::make_unique<PlayHarness>(options);
    CreatePlayer(*play, progress);
    play->Start();
    EXPECT_TRUE(play->SkipSplash());
    Settle(*play);
    return play;
}

// From the main menu to the career map.
void OpenCareerMap(PlayHarness& play)
{
    ASSERT_TRUE(play.PressButton("main_menu", "career"));
    Settle(play);
    ASSERT_TRUE(play.Engine().GetCareerMap()->mVisible);
}

// On the career map the player chooses the day: one message, the damaged-data one, naming what
// is wrong; back on the career map, nothing played and nothing saved.
void ExpectDayRefused(PlayHarness& play, const DamagedDay& c)
{
    SCOPED_TRACE(c.name);
    KtEngine3& engine = play.Engine();
    KtBoard_Career& map = *engine.GetCareerMap();
    ASSERT_TRUE(map.mVisible);
    const size_t boxes = play.Fakes().boxes.shown.size();
    const std::vector<uint8_t> beforeDay = play.ReadPrefDat();

    ASSERT_TRUE(play.PressButton("career_map", "play_button"));
    KtBoard_Game3& board = *play.Board();
    // The click is taken in the next step; the load ends in a later one.
    ASSERT_TRUE(play.Step());
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading(); }, 3000));
    Settle(play);

    ASSERT_EQ(play.Fakes().boxes.shown.size(), boxes + 1);
    const std::string text = Narrow(play.Fakes().boxes.shown.back().text);
    EXPECT_NE(text.find("The game's data is damaged"), std::string::npos) << text;
    for (const std::string& named : c.named)
        EXPECT_NE(text.find(named), std::string::npos) << text;
    // Back on the career map; nothing plays and the load screen is gone.
    EXPECT_TRUE(map.mVisible);
    EXPECT_FALSE(board.IsPlaying());
    EXPECT_FALSE(board.mVisible);
    EXPECT_FALSE(engine.GetLoadScreen()->mVisible);
    EXPECT_EQ(board.GetLevel(), 0);
    EXPECT_EQ(engine.GetProfiles().GetProfile().progress, c.progress);
    // The player's file is as it was before the day was chosen.
    EXPECT_EQ(play.ReadPrefDat(), beforeDay);
    ProfileStore reread(std::make_unique<MemoryProfileStorage>());
    static_cast<MemoryProfileStorage&>(reread.GetStorage()).mBytes = play.ReadPrefDat();
    reread.Load();
    EXPECT_EQ(reread.GetProfile().progress, c.progress);
}

// The map still works after the refusals: its back button leads to the main menu.
void ExpectMapLeadsBack(PlayHarness& play)
{
    EXPECT_TRUE(play.PressButton("career_map", "back_button"));
    Settle(play);
    EXPECT_FALSE(play.Engine().GetCareerMap()->mVisible);
    EXPECT_TRUE(play.Engine().GetMainMenu()->mVisible);
}

TEST(DamagedData, ALevelThatDoesNotLoadLeavesThePlayerOnTheCareerMap)
{
    const DamagedDay cases[] = {
        // The day's own document: once it played with a goal of $0, won at once and saved 31.
        {"level document",
         "cfg\\l030.xml",
         "<?xml version=\"1.0\"?><level doc=\"levels\\cafe2.xml\"",
         30,
         {"cfg\\l030.xml"}},
        // The second cafe's scene: once it stood on the load screen for ever.
        {"scene document",
         "levels\\cafe2.xml",
         "<?xml version=\"1.0\"?><level doc=\"levels\\cafe2.xml\"",
         20,
         {"levels\\cafe2.xml"}},
    };
    for (const DamagedDay& c : cases) {
        PlayOptions options;
        options.modDocuments = {{c.document, c.text}};
        std::unique_ptr<PlayHarness> play = StartOnTheMainMenu(options, c.progress);
        OpenCareerMap(*play);
        ExpectDayRefused(*play, c);
        ExpectMapLeadsBack(*play);
    }
}

// Each number a level or its scene gives is read whole and within its range, each id names
// something, and what the documents must hold is there; anything else is damaged data. Once a
// goal of "abc" read as $0 and the day was won with no guest served (and saved), 2^31 showed
// "Goal: $-2147483648", -5 "$-5" and 99999999999999 "$276447231"; a store whose ingredient, a
// floor whose skin or an arrival whose customer named nothing was left off the floor without a
// word.
TEST(DamagedData, ALevelWithABadNumberOrAnIdThatNamesNothingIsNotPlayed)
{
    const std::string levelName = "cfg\\l030.xml";
    const std::string sceneName = "levels\\cafe2.xml";
    const std::string level = BuiltDocument(levelName);
    const std::string scene = BuiltDocument(sceneName);
    ASSERT_NE(level.find("<params normal=\""), std::string::npos);
    const std::string goal = level.substr(level.find("<params normal=\""), 16);
    ASSERT_NE(level.find("<param name=\""), std::string::npos);
    const std::string order = level.substr(level.find("<param name=\""), 18);
    auto inLevel = [&](const char* name, const std::string& from, const std::string& to, std::string named) {
        return DamagedDay{name, levelName, Replaced(level, from, to), 30, {levelName, named}};
    };
    auto inScene = [&](const char* name, const std::string& from, const std::string& to, std::string named) {
        return DamagedDay{name, sceneName, Replaced(scene, from, to), 30, {sceneName, named}};
    };
    const DamagedDay cases[] = {
        inLevel("goal not a number", goal, "<params normal=\"abc\" x=\"", "normal=\"abc\""),
        inLevel("goal of 2^31", goal, "<params normal=\"2147483648\" x=\"", "normal=\"2147483648\""),
        inLevel("goal below zero", goal, "<params normal=\"-5\" x=\"", "normal=\"-5\""),
        inLevel("goal of fourteen digits", goal, "<params normal=\"99999999999999\" x=\"",
                "normal=\"99999999999999\""),
        inLevel("goal with a tail", goal, "<params normal=\"187 dollars\" x=\"", "normal=\"187 dollars\""),
        inLevel("arrival time not a number", "time=\"", "time=\"soon", "time=\"soon"),
        inLevel("VIP flag out of range", "isVip=\"0\"", "isVip=\"7\"", "isVip=\"7\""),
        inLevel("loss below zero", "client_losses_money=\"", "client_losses_money=\"-",
                "client_losses_money=\"-"),
        inLevel("ingredient that names nothing", "<object name=\"material01\" skin=\"0400\"",
                "<object name=\"material01\" skin=\"0499\"", "skin=\"0499\""),
        inLevel("skin that names nothing", "<object name=\"floor\" skin=\"c2\"",
                "<object name=\"floor\" skin=\"c9\"", "skin=\"c9\""),
        inLevel("customer that names nothing", "person1=\"", "person1=\"ghost", "person1=\"ghost"),
        inLevel("order that names no product", order, "<param name=\"0599\"", "param name=\"0599\""),
        inLevel("goals missing", goal, "<paramz normal=\"", "level has no element \"params\""),
        inLevel("expert goal missing", " expert=\"", " x=\"", "params has no \"expert\""),
        inScene("scene position not a number", "offs_x=\"", "offs_x=\"x", "offs_x=\"x"),
        inScene("scene skins missing", "<param upgrade_skin=\"c2u\"", "<param",
                "param has no \"upgrade_skin\""),
        inScene("region not numbers", "rgn=\"", "rgn=\"68 225 x ", "rgn=\"68 225 x "),
        inScene("region off the board", "rgn=\"", "rgn=\"2000 225 ", "outside the board"),
    };
    // One session serves every row, the player staying on the career map from row to row (a
    // session of its own for each row cost seconds each under the sanitizer). Each row mounts its
    // document over the archives together with the built text of the other document, so no
    // earlier row's damage remains.
    PlayOptions options;
    options.shareDecodedImages = true;
    std::unique_ptr<PlayHarness> play = StartOnTheMainMenu(options, 30);
    OpenCareerMap(*play);
    for (const DamagedDay& c : cases) {
        const bool inLevelDocument = c.document == levelName;
        play->MountDocuments({{c.document, c.text},
                              inLevelDocument ? std::pair{sceneName, scene} : std::pair{levelName, level}});
        ExpectDayRefused(*play, c);
    }
    ExpectMapLeadsBack(*play);
}

TEST(DamagedData, AProfileFileCutShortKeepsItsWholePlayersAndTellsThePlayerOnce)
{
    PlayHarness play;
    ProfileStore& profiles = play.Profiles();
    profiles.Load();
    profiles.CreateProfile(u"Ann", [](PlayerProfile& profile) { profile.progress = 12; });
    profiles.CreateProfile(u"Ben", [](PlayerProfile& profile) { profile.progress = 7; });
    auto& storage = static_cast<MemoryProfileStorage&>(profiles.GetStorage());
    // One byte missing at the end: Ben, the current player, is cut.
    std::vector<uint8_t> cut = *storage.mBytes;
    cut.pop_back();
    storage.mBytes = cut;

    play.Start();
    // Told once, in the engine's box, before anything else is shown.
    ASSERT_EQ(play.Fakes().boxes.shown.size(), 1u);
    const std::string text = Narrow(play.Fakes().boxes.shown[0].text);
    EXPECT_NE(text.find("damaged"), std::string::npos) << text;
    EXPECT_NE(text.find("pref.dat.bad"), std::string::npos) << text;
    // The damaged bytes are kept whole; the file keeps Ann.
    ASSERT_EQ(storage.mMovedAside.size(), 1u);
    EXPECT_EQ(storage.mMovedAside[0], cut);
    std::vector<PlayerProfile> players;
    profiles.ListProfiles(players);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].GetName(), u"Ann");
    EXPECT_EQ(players[0].progress, 12);

    ASSERT_TRUE(play.SkipSplash());
    EXPECT_TRUE(play.Steps(100));
    EXPECT_EQ(play.Fakes().boxes.shown.size(), 1u);
}

} // namespace
