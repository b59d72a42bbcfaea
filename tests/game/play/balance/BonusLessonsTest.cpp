// A bonus lesson comes in whichever cafe a kind's first chain is made, and holds the game while
// its note shows: in each cafe, played by the floor player who clicks away the token that joins
// a chain (not of sparkles, which have no lesson), every lesson that comes covers no character,
// bubble, patience or tidiness meter (HintCoverage.h), and the hints shown are those of the
// lesson's step (HintSteps.h). Each lesson is read for three seconds, then its button pressed.
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/board/ChainBonus.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtCandyWidget.h"
#include "tests/game/play/harness/ChainTokens.h"
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/HintCoverage.h"
#include "tests/game/play/harness/HintSteps.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/harness/ScreenView.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

using namespace PlayTest;

constexpr int kReadUpdates = 300;
constexpr int kMaxUpdates = 40000;
constexpr uint32_t kSeeds = 4;

// The bonus lesson's hint on the screen, or null.
KtCandyWidget* ShownLesson(KtBoard_Game3& board)
{
    KBoard_Hud* hud = board.GetHudDialog();
    if (!hud)
        return nullptr;
    for (KtCandyWidget* hint : hud->GetHints())
        if (hint && hint->GetName().rfind("tutorial_bonus_", 0) == 0 && hint->IsVisibleInTree() &&
            !hint->IsHideRunning())
            return hint;
    return nullptr;
}

// Plays the day with one seed until two lessons have come or the day is over; adds the lessons
// seen and what was found.
void PlayTheDay(int level, uint32_t seed, std::set<std::string>& lessons, std::vector<std::string>& findings)
{
    // Each day is played as by a program just started, which has explained no bonus yet (the
    // program remembers the bonuses it explained for as long as it runs).
    ForgetExplainedBonuses();
    PlayOptions options;
    options.tutorial = true;
    options.seed = seed;
    options.traceScreens = false;
    options.shareDecodedImages = true;
    PlayHarness play(options);
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(level));
    play.AnswerBoxes({1});
    if (level == 1) {
        const ScreenView view = LookAtScreen(play);
        ASSERT_NE(view.skipButton, nullptr);
        ASSERT_TRUE(play.PressWidget("skip tutorial", view.skipButton));
    }
    KtBoard_Game3& board = *play.Board();
    KtMiniGame* miniGame = board.GetMiniGame();
    ASSERT_NE(miniGame, nullptr);
    HintCoverage coverage(play);
    HintSteps steps(play);
    const size_t hook = play.AddUpdateHook([&coverage, &steps] {
        coverage.Check();
        steps.Check();
    });
    FloorBot bot(play);
    int seen = 0;
    int wait = 0;
    for (int i = 0; i < kMaxUpdates && seen < 2 && board.IsPlaying(); ++i) {
        if (KtCandyWidget* lesson = ShownLesson(board)) {
            lessons.insert(lesson->GetName());
            ++seen;
            ASSERT_TRUE(play.Steps(kReadUpdates));
            ASSERT_TRUE(play.PressWidget(lesson->GetName() + " ok", lesson->GetChild("ok")));
            ASSERT_TRUE(play.Steps(50));
            continue;
        }
        // A click away lets the tokens slide together before the next one.
        if (wait > 0) {
            --wait;
        } else if (const int token = TokenThatMakesAChain(*miniGame); token != 0) {
            ASSERT_TRUE(play.PressWidget("token " + std::to_string(token),
                                         miniGame->GetConveyor()[size_t(token - 1)].button));
            wait = 100;
        }
        ASSERT_TRUE(bot.ServeWaiting());
    }
    play.RemoveUpdateHook(hook);
    const std::string day = "day " + std::to_string(level) + " seed " + std::to_string(seed) + ": ";
    for (const std::string& finding : coverage.Findings())
        findings.push_back(day + finding);
    for (const std::string& finding : steps.Findings())
        findings.push_back(day + finding);
}

class BonusLessonsInACafe : public testing::TestWithParam<int>
{};

TEST_P(BonusLessonsInACafe, HideNothingWhileTheyHoldTheGame)
{
    const int level = GetParam();
    std::set<std::string> lessons;
    std::vector<std::string> findings;
    // Chains come as the belt deals its tokens: a seed whose day brings none gives way to the next.
    for (uint32_t seed = 1; seed <= kSeeds && lessons.size() < 2; ++seed)
        ASSERT_NO_FATAL_FAILURE(PlayTheDay(level, seed, lessons, findings));
    EXPECT_GE(lessons.size(), 2u) << "day " << level << ": " << testing::PrintToString(lessons);
    for (const std::string& finding : findings)
        ADD_FAILURE() << finding;
}

// The first day of each cafe (the first with its tutorial skipped).
INSTANTIATE_TEST_SUITE_P(BonusLessons, BonusLessonsInACafe, testing::Values(1, 16, 36),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Cafe" + std::to_string(info.param == 1 ? 1 : info.param == 16 ? 2 : 3);
                         });

} // namespace
