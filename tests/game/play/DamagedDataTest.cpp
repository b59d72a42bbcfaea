// The game on damaged files, driven like a player drives it: a profile file cut short keeps its
// whole players and tells the player once; a level whose documents do not load says so and
// leaves the player on the career map with the progress unchanged.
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

TEST(DamagedData, ALevelThatDoesNotLoadLeavesThePlayerOnTheCareerMap)
{
    const struct
    {
        const char* name;
        std::string document;
        int progress;
        const char* named; // what the message names
    } cases[] = {
        // The day's own document: once it played with a goal of $0, won at once and saved 31.
        {"level document", "cfg\\l030.xml", 30, "cfg\\l030.xml"},
        // The second cafe's scene: once it stood on the load screen for ever.
        {"scene document", "levels\\cafe2.xml", 20, "levels\\cafe2.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayOptions options;
        // Cut short inside its first element.
        options.modDocuments = {{c.document, "<?xml version=\"1.0\"?><level doc=\"levels\\cafe2.xml\""}};
        PlayHarness play(options);
        CreatePlayer(play, c.progress);
        play.Start();
        ASSERT_TRUE(play.SkipSplash());
        KtEngine3& engine = play.Engine();
        KtBoard_MainMenu& menu = *engine.GetMainMenu();
        auto settle = [&] {
            EXPECT_TRUE(play.Step());
            EXPECT_TRUE(play.StepUntil([&] { return !menu.IsTurning(); }, 300));
            EXPECT_TRUE(play.Steps(40));
        };
        settle();
        ASSERT_TRUE(play.PressButton("main_menu", "career"));
        settle();
        KtBoard_Career& map = *engine.GetCareerMap();
        ASSERT_TRUE(map.mVisible);
        const size_t boxes = play.Fakes().boxes.shown.size();

        ASSERT_TRUE(play.PressButton("career_map", "play_button"));
        KtBoard_Game3& board = *play.Board();
        ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading(); }, 300));
        settle();

        // One message, the damaged-data one, naming the document.
        ASSERT_EQ(play.Fakes().boxes.shown.size(), boxes + 1);
        const std::string text = Narrow(play.Fakes().boxes.shown.back().text);
        EXPECT_NE(text.find("The game's data is damaged"), std::string::npos) << text;
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
        // Back on the career map; nothing plays and the load screen is gone.
        EXPECT_TRUE(map.mVisible);
        EXPECT_FALSE(board.IsPlaying());
        EXPECT_FALSE(board.mVisible);
        EXPECT_FALSE(engine.GetLoadScreen()->mVisible);
        EXPECT_EQ(board.GetLevel(), 0);
        EXPECT_EQ(engine.GetProfiles().GetProfile().progress, c.progress);
        ProfileStore reread(std::make_unique<MemoryProfileStorage>());
        static_cast<MemoryProfileStorage&>(reread.GetStorage()).mBytes = play.ReadPrefDat();
        reread.Load();
        EXPECT_EQ(reread.GetProfile().progress, c.progress);

        // The map still works: another day can be chosen and played.
        EXPECT_TRUE(play.PressButton("career_map", "back_button"));
        settle();
        EXPECT_FALSE(map.mVisible);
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
