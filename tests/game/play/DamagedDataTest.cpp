// The game on damaged files, driven like a player drives it: a profile file cut short keeps its
// whole players and tells the player once; a level whose documents do not load, or give a
// number as text with no leading number or past 32 bits, or lack what they must hold, or
// override a record that does not exist, says so and leaves the player on the career map with
// the progress unchanged. A value read keeps its meaning, whatever it is (a number with a tail
// reads as its leading number), and a reader's own failure rule (log and leave out, play without
// pictures) lets the day play.
#include "engine/pak/PakInterface.h"
#include "game/board/KtBoard_Game3.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtPickItem.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_LoadScreen.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_SurvivalChooser.h"
#include "game/shell/ProfileStore.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/harness/PlayerSteps.h"
#include "tests/game/play/PlayTestSupport.h"

#include <algorithm>
#include <functional>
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

// Each number a level or its scene gives begins its text and lies within 32 bits, what the
// documents must hold is there, and an override names a record; anything else is damaged data.
// Once a goal of "abc" read as $0 and the day was won with no guest served (and saved), 2^31
// showed "Goal: $-2147483648" and 99999999999999 "$276447231".
TEST(DamagedData, ALevelWithABadNumberOrAnIdThatNamesNothingIsNotPlayed)
{
    const std::string levelName = "cfg\\l030.xml";
    const std::string sceneName = "levels\\cafe2.xml";
    const std::string level = BuiltDocument(levelName);
    const std::string scene = BuiltDocument(sceneName);
    ASSERT_NE(level.find("<params normal=\""), std::string::npos);
    const std::string goal = level.substr(level.find("<params normal=\""), 16);
    auto inLevel = [&](const char* name, const std::string& from, const std::string& to, std::string named) {
        return DamagedDay{name, levelName, Replaced(level, from, to), 30, {levelName, named}};
    };
    auto inScene = [&](const char* name, const std::string& from, const std::string& to, std::string named) {
        return DamagedDay{name, sceneName, Replaced(scene, from, to), 30, {sceneName, named}};
    };
    const DamagedDay cases[] = {
        inLevel("goal not a number", goal, "<params normal=\"abc\" x=\"", "normal=\"abc\""),
        inLevel("goal of 2^31", goal, "<params normal=\"2147483648\" x=\"", "normal=\"2147483648\""),
        inLevel("goal of fourteen digits", goal, "<params normal=\"99999999999999\" x=\"",
                "normal=\"99999999999999\""),
        inLevel("arrival time not a number", "time=\"", "time=\"soon", "time=\"soon"),
        inLevel("VIP flag not a number", "isVip=\"0\"", "isVip=\"yes\"", "isVip=\"yes\""),
        inLevel("VIP flag past 32 bits", "isVip=\"0\"", "isVip=\"4294967296\"", "isVip=\"4294967296\""),
        inLevel("stop flag past 32 bits", "<object name=\"decor01\" skin=\"c2\"",
                "<object name=\"decor01\" skin=\"c2\" stop=\"4294967296\"", "stop=\"4294967296\""),
        inLevel("goal after a space", goal, "<params normal=\" 187\" x=\"", "normal=\" 187\""),
        inLevel("worker override that names nothing", "<override_clients>",
                "<override_workers><worker name=\"nobody\" work_time=\"3\" /></override_workers>"
                "<override_clients>",
                "worker name=\"nobody\" names no worker"),
        inLevel("customer override that names nothing", "<override_clients>",
                "<override_clients><client name=\"ghost\" client_patience_speed=\"1\" />",
                "client name=\"ghost\" names no customer"),
        inLevel("goals missing", goal, "<paramz normal=\"", "level has no element \"params\""),
        inLevel("expert goal missing", " expert=\"", " x=\"", "params has no \"expert\""),
        inScene("scene position not a number", "offs_x=\"", "offs_x=\"x", "offs_x=\"x"),
        inScene("scene skins missing", "<param upgrade_skin=\"c2u\"", "<param",
                "param has no \"upgrade_skin\""),
        inScene("region not numbers", "rgn=\"", "rgn=\"68 225 x ", "rgn=\"68 225 x "),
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

struct PlayingDay
{
    const char* name;
    std::string document; // the archive path it stands in for
    std::string text;
    bool survival; // a run of the first cafe; else the player's career day
    // What the day plays with: the board, and the trace lines since the day was chosen.
    std::function<void(KtBoard_Game3& board, const std::vector<std::string>& traced)> check;
    // What the player then does on the floor, when the row asks for more than a look.
    std::function<void(Player& player)> use = nullptr;
};

// Whether a traced line holds the text.
bool Traced(const std::vector<std::string>& traced, const std::string& text)
{
    return std::any_of(traced.begin(), traced.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// From the main menu the player starts the day (or the survival run): no message, the day
// plays; then the pause menu's quit leads back to the main menu.
void ExpectDayPlays(Player& player, const PlayingDay& c)
{
    SCOPED_TRACE(c.name);
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    ASSERT_TRUE(player.Menu().mVisible);
    const size_t boxes = play.Fakes().boxes.shown.size();
    const size_t traced = play.Trace().Lines().size();

    if (c.survival) {
        player.Press("main_menu", "main_menu_dlg/right_page/survival");
        ASSERT_TRUE(play.Engine().GetSurvivalChooser()->mVisible);
        ASSERT_TRUE(play.PressButton("survival", "survival_dlg/right_page/play_button"));
    } else {
        player.Press("main_menu", "career");
        ASSERT_TRUE(play.Engine().GetCareerMap()->mVisible);
        ASSERT_TRUE(play.PressButton("career_map", "play_button"));
    }
    ASSERT_TRUE(play.Step());
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 3000));
    EXPECT_EQ(board.IsSurvival(), c.survival);
    EXPECT_EQ(board.GetLevel(), c.survival ? 1 : 30);
    ASSERT_NO_FATAL_FAILURE(EnterTheLevel(player));
    EXPECT_EQ(play.Fakes().boxes.shown.size(), boxes) << Narrow(play.Fakes().boxes.shown.back().text);
    EXPECT_TRUE(board.CanPlay());
    c.check(board, play.Trace().LinesFrom(traced));
    if (c.use) {
        ASSERT_NO_FATAL_FAILURE(c.use(player));
    }

    player.Key(Kesto::Platform::VK_ESCAPE);
    ASSERT_TRUE(play.Engine().GetPauseMenu()->mVisible);
    play.AnswerBoxes({1});
    player.Press("pause_menu", "escape_dlg/right_page/quit");
    EXPECT_EQ(play.PendingAnswers(), 0u);
    EXPECT_FALSE(board.IsPlaying());
    EXPECT_TRUE(player.Menu().mVisible);
}

// What the documents give as a value the readers take keeps its meaning, with no range of its
// own: a stop flag of "false" or "no" leaves the object on the floor, any VIP flag but 0 is a
// VIP (one of 32 bits with the highest bit set too), a goal of $0 is a day like any other, a hit
// region may reach past the board's edge, and a number with a tail ("187 ", "187.0" for an
// integer, "187 dollars", a stop flag of "1 ", a hit region's last value) is its leading
// number. Where a reader has its own failure rule, the day plays by it: a survival stage object
// that names nothing is logged and left out of its stage, an arrival whose customer has no record
// is logged and left out, an order is kept as it is written, and an object whose skin no part
// has pictures for is logged and plays without them, not drawn yet at work (a store still hands
// out its product where it stands). Each of these was once the damaged-data message.
TEST(DamagedData, ALevelWhoseValuesTheReadersTakePlays)
{
    const std::string levelName = "cfg\\l030.xml";
    const std::string sceneName = "levels\\cafe2.xml";
    const std::string runName = "cfg\\e001.xml";
    const std::string level = BuiltDocument(levelName);
    const std::string scene = BuiltDocument(sceneName);
    const std::string run = BuiltDocument(runName);
    auto inLevel = [&](const char* name, const std::string& from, const std::string& to, auto check) {
        return PlayingDay{name, levelName, Replaced(level, from, to), false, check};
    };
    auto shown = [](const char* name) {
        return [name](KtBoard_Game3&, const std::vector<std::string>&) {
            const KtItem* item = FindItem(name);
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->IsEnabled());
            EXPECT_TRUE(item->IsVisible());
        };
    };
    auto goal = [](int normal) {
        return [normal](KtBoard_Game3& board, const std::vector<std::string>&) {
            EXPECT_EQ(board.GetGoals().normalGoal, normal);
        };
    };
    // The object is on the floor, at work, though none of its parts has pictures for its skin:
    // the log says so once.
    auto withoutPictures = [](const char* name, std::string warning) {
        return [name, warning](KtBoard_Game3&, const std::vector<std::string>& traced) {
            const KtItem* item = FindItem(name);
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->IsEnabled());
            EXPECT_TRUE(item->IsVisible());
            EXPECT_EQ(std::count_if(
                          traced.begin(), traced.end(),
                          [&](const std::string& line) { return line.find(warning) != std::string::npos; }),
                      1)
                << "no line " << warning;
        };
    };
    const PlayingDay cases[] = {
        inLevel("stop flag false", "<object name=\"decor01\" skin=\"c2\"",
                "<object name=\"decor01\" skin=\"c2\" stop=\"false\"", shown("decor01")),
        inLevel("stop flag no", "<object name=\"decor02\" skin=\"c2\"",
                "<object name=\"decor02\" skin=\"c2\" stop=\"no\"", shown("decor02")),
        inLevel("VIP flag 2", "isVip=\"0\"", "isVip=\"2\"",
                [](KtBoard_Game3& board, const std::vector<std::string>&) {
                    const ClientFlow& flow = board.GetClientFlow();
                    ASSERT_GT(flow.GetQueueSize(0), 0);
                    EXPECT_TRUE(flow.GetQueue(0)[0]->vip);
                }),
        inLevel("VIP flag of 2^32-1", "isVip=\"0\"", "isVip=\"4294967295\"",
                [](KtBoard_Game3& board, const std::vector<std::string>&) {
                    const ClientFlow& flow = board.GetClientFlow();
                    ASSERT_GT(flow.GetQueueSize(0), 0);
                    EXPECT_TRUE(flow.GetQueue(0)[0]->vip);
                }),
        inLevel("goal of $0", "<params normal=\"187\"", "<params normal=\"0\"", goal(0)),
        inLevel("goal with a trailing space", "<params normal=\"187\"", "<params normal=\"187 \"", goal(187)),
        inLevel("goal written as a decimal", "<params normal=\"187\"", "<params normal=\"187.0\"", goal(187)),
        inLevel("goal with a tail", "<params normal=\"187\"", "<params normal=\"187 dollars\"", goal(187)),
        inLevel("stop flag with a trailing space", "<object name=\"decor01\" skin=\"c2\"",
                "<object name=\"decor01\" skin=\"c2\" stop=\"1 \"",
                [](KtBoard_Game3&, const std::vector<std::string>&) {
                    const KtItem* item = FindItem("decor01");
                    ASSERT_NE(item, nullptr);
                    EXPECT_FALSE(item->IsEnabled());
                    EXPECT_FALSE(item->IsVisible());
                }),
        inLevel("skin that no part has pictures for", "<object name=\"floor\" skin=\"c2\"",
                "<object name=\"floor\" skin=\"c9\"",
                withoutPictures("floor", "WARNING: object \"floor\" skin=\"c9\" names no picture")),
        PlayingDay{
            "ingredient that no part has pictures for", levelName,
            Replaced(level, "<object name=\"material01\" skin=\"0400\"",
                     "<object name=\"material01\" skin=\"0499\""),
            false,
            withoutPictures("material01", "WARNING: object \"material01\" skin=\"0499\" names no picture"),
            [](Player& player) {
                // The player clicks where the store stands: the heroine walks there and
                // takes what it holds, as from a store that shows.
                auto* boss = dynamic_cast<KtBoss*>(GetHeroine());
                ASSERT_NE(boss, nullptr);
                ASSERT_EQ(boss->GetHand1(), "");
                ASSERT_TRUE(player.play.ClickItem("material01"));
                EXPECT_TRUE(player.play.StepUntil([&] { return boss->GetHand1() == "0400"; }, 1500));
            }},
        inLevel("customer that has no record", "person1=\"biz1\"", "person1=\"ghost\"",
                [](KtBoard_Game3& board, const std::vector<std::string>& traced) {
                    EXPECT_TRUE(Traced(traced, "ERROR: Undefined client skin name: 'ghost'"));
                    const ClientFlow& flow = board.GetClientFlow();
                    ASSERT_GT(flow.GetQueueSize(0), 0);
                    EXPECT_EQ(flow.GetQueue(0)[0]->persons[0], "kid2");
                }),
        inLevel("order of products the cafe does not make", "<param name=\"0906\"", "<param name=\"0599\"",
                [](KtBoard_Game3& board, const std::vector<std::string>&) {
                    const ClientFlow& flow = board.GetClientFlow();
                    ASSERT_GT(flow.GetQueueSize(0), 0);
                    EXPECT_EQ(flow.GetQueue(0)[0]->orders, (std::vector<std::string>{"9905", "0601"}));
                }),
        PlayingDay{"hit region past the board's edge", sceneName,
                   Replaced(scene, "rgn=\"933 256 997 256 997 334 933 334\"",
                            "rgn=\"933 256 1100 256 1100 334 933 334\""),
                   false,
                   [](KtBoard_Game3&, const std::vector<std::string>&) {
                       const KtPickItem* bin = FindPickItem("trash_bin");
                       ASSERT_NE(bin, nullptr);
                       EXPECT_TRUE(bin->HitTest(965, 300));
                       EXPECT_TRUE(bin->HitTest(1050, 300));
                       EXPECT_FALSE(bin->HitTest(1150, 300));
                   }},
        // The reading stops at ".5"; the 5 after the tail would have been an unpaired last value.
        PlayingDay{"hit region with a tail and a value after its last point", sceneName,
                   Replaced(scene, "rgn=\"933 256 997 256 997 334 933 334\"",
                            "rgn=\"933 256 997 256 997 334 933 334.5 px 5\""),
                   false,
                   [](KtBoard_Game3&, const std::vector<std::string>&) {
                       const KtPickItem* bin = FindPickItem("trash_bin");
                       ASSERT_NE(bin, nullptr);
                       EXPECT_TRUE(bin->HitTest(965, 300));
                       EXPECT_FALSE(bin->HitTest(965, 340));
                   }},
        PlayingDay{
            "survival stage object that names nothing", runName,
            Replaced(run, "<stage num=\"3\" />", "<stage num=\"3\"><object name=\"no_such_item\" /></stage>"),
            true,
            [](KtBoard_Game3& board, const std::vector<std::string>& traced) {
                EXPECT_TRUE(Traced(traced, "ERROR: Item 'no_such_item' not found"));
                const std::vector<SurvivalStage>& stages = board.GetSurvivalStages();
                ASSERT_GT(stages.size(), 1u);
                EXPECT_EQ(stages[1].number, 3);
                EXPECT_TRUE(stages[1].items.empty());
            }},
    };
    PlayOptions options;
    options.shareDecodedImages = true;
    Player player(options);
    CreatePlayer(player.play, 30);
    player.play.Start();
    ASSERT_TRUE(player.play.SkipSplash());
    player.Settle();
    player.inputOnly = true;
    for (const PlayingDay& c : cases) {
        // The row's document with the built text of the others, so no earlier row's change stays.
        std::vector<std::pair<std::string, std::string>> documents = {
            {levelName, level}, {sceneName, scene}, {runName, run}};
        for (auto& [name, text] : documents)
            if (name == c.document)
                text = c.text;
        player.play.MountDocuments(documents);
        ExpectDayPlays(player, c);
    }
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
