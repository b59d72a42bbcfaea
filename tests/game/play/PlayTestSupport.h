#pragma once
// Small helpers the play tests share.
#include "engine/diag/DebugSettings.h"
#include "engine/pak/PakInterface.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/ui/KtComix.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/harness/PlayerSteps.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace PlayTest {

// Sets developer values for one case and puts the old ones back.
class DeveloperValues
{
public:
    DeveloperValues() : mSaved(DebugSettings::Instance().GetValues()) {}
    ~DeveloperValues() { DebugSettings::Instance().GetValues() = mSaved; }
    DeveloperValues(const DeveloperValues&) = delete;
    DeveloperValues& operator=(const DeveloperValues&) = delete;
    DebugSettings::Values* operator->() { return &DebugSettings::Instance().GetValues(); }

private:
    DebugSettings::Values mSaved;
};

// A harness whose working folder holds the fixture levels of the play tests.
inline PlayOptions WithFixtureLevels()
{
    PlayOptions options;
    options.fixtures = {"play/levels"};
    return options;
}

// The built archive's text of a document (the play tests that change a document start from it).
inline std::string BuiltDocument(const std::string& name)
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

// The built career days 1 and 2 without their guests: each is over as soon as it plays.
inline PlayOptions GuestlessDays()
{
    PlayOptions options;
    for (const char* document : {"cfg\\l001.xml", "cfg\\l002.xml"}) {
        std::string day = BuiltDocument(document);
        EXPECT_TRUE(std::regex_search(day, std::regex("<events_queue>"))) << document;
        day = std::regex_replace(day, std::regex("<events_queue>[\\s\\S]*</events_queue>"), "");
        options.modDocuments.emplace_back(document, day);
    }
    return options;
}

// A guestless level just loaded: the money is put in while its briefing holds the board, then
// the briefing is started; steps until the level's end splash shows, and on for half a second
// as a person takes it in. The level is still over and not finished.
inline void PlayTheGuestlessLevelToItsSplash(PlayHarness& play, int money, const char* splashName)
{
    KtBoard_Game3& board = *play.Board();
    if (board.IsComixShown())
        board.GetCutscenePlayer()->Close();
    ASSERT_TRUE(play.StepUntil([&] { return board.GetBriefing()->mVisible; }, 300));
    ASSERT_TRUE(play.Steps(50));
    board.AddMoney(money);
    ASSERT_TRUE(play.PressButton("briefing", "start"));
    KtCandyWidget* splash = board.GetHudDialog()->GetChild(splashName);
    ASSERT_NE(splash, nullptr) << splashName;
    ASSERT_TRUE(play.StepUntil([&] { return splash->IsVisibleInTree(); }, 300));
    ASSERT_TRUE(play.Steps(50));
    ASSERT_TRUE(board.IsFinishPending() && board.IsPlaying()) << "the level finished under its splash";
}

// A player named Zoe, past the splash, on the title page.
inline void StartOnTheTitlePage(Player& player)
{
    PlayHarness& play = player.play;
    play.Profiles().Load();
    play.Profiles().CreateProfile(u"Zoe", nullptr);
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    player.Settle();
}

// The career's first day started from the title page's Career and the map's Play.
inline void StartDayOne(Player& player)
{
    player.Press("main_menu", "career");
    KtBoard_Game3& board = player.Board();
    board.SetSynchronousLoading(true);
    ASSERT_TRUE(player.play.PressButton("career_map", "play_button"));
    ASSERT_TRUE(player.play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 300));
    ASSERT_EQ(board.GetLevel(), 1);
}

// The path of the upgrade shop's button on the offer tray of that index (from 0).
inline std::string ShopTrayButton(int index)
{
    return "upgrade_dialog/upgrade_tray" + std::to_string(index + 1) + "/button";
}

} // namespace PlayTest
