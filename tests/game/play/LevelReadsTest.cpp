// What a level reads while it plays: every picture it shows (the HUD's clock frames, the tokens
// of the conveyor, the customers' pictures) was loaded with the level and stays held, so play
// itself opens no picture file from the archives.
#include "engine/pak/PakFile.h"
#include "game/board/ClientFlow.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClient.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;

// Records the files opened while it lives, with the update that opened them.
class OpenedFiles
{
public:
    explicit OpenedFiles(PlayHarness& play)
    {
        SetPakOpenObserver([this, &play](const std::string& path, const std::string&) {
            std::lock_guard lock(mMutex);
            mPaths.push_back(std::to_string(play.Updates()) + " " + path);
        });
    }
    ~OpenedFiles() { SetPakOpenObserver(nullptr); }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    std::vector<std::string> Paths()
    {
        std::lock_guard lock(mMutex);
        return mPaths;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mPaths;
};

// The first level played for at least forty seconds without its tutorial: customers arrive and are
// taken to their orders, the heroine's quick work fills the conveyor and the day clock moves
// on; no file is opened meanwhile.
TEST(LevelPlay, NoFileIsReadWhileALevelPlays)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    KtBoard_Game3& board = *play.Board();
    KBoard_Hud* hud = board.GetHudDialog();
    KtMiniGame* miniGame = board.GetMiniGame();
    auto* boss = dynamic_cast<KtBoss*>(GetHeroine());
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(miniGame, nullptr);
    ASSERT_NE(boss, nullptr);
    const int firstFrame = hud->GetLastClockFrame();
    std::set<std::string> present;

    OpenedFiles opened(play);
    const auto idle = [boss] { return boss->GetQueue().empty() && !boss->IsBusy(); };
    size_t mostTokens = 0;
    // Rounds until the third customer of the day has come (at 36 s of its schedule).
    for (int round = 0; round < 12 && (round < 6 || board.GetClientFlow().GetClock() < 40.0f); ++round) {
        // Three cooks started and every customer place visited, as quickly as she can.
        for (const char* item : {"table01", "table02", "table03", "client_place01", "client_place02",
                                 "client_place03", "client_sit_place01", "client_sit_place02"})
            ASSERT_TRUE(play.ClickItem(item));
        ASSERT_TRUE(play.StepUntil(idle, 3000));
        mostTokens = std::max(mostTokens, miniGame->GetConveyor().size());
        for (const char* name : {"client01", "client02", "client03", "client_sit01", "client_sit02"})
            if (KtClient* client = FindClientByName(name); client && client->GetState() != KtClient::kAbsent)
                present.insert(name);
        play.Steps(200);
    }
    EXPECT_GE(mostTokens, 3u);
    EXPECT_GE(present.size(), 3u);
    EXPECT_GT(hud->GetLastClockFrame(), firstFrame + 1);
    // One line per file asked for (the image loader also tries other extensions and alpha files).
    std::vector<std::string> files;
    for (const std::string& path : opened.Paths()) {
        const std::string file = path.substr(0, path.rfind('.'));
        if (files.empty() || files.back() != file)
            files.push_back(file);
    }
    EXPECT_EQ(files, std::vector<std::string>{});
}

} // namespace
