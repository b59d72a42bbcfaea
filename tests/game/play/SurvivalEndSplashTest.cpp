// The end of a survival run as the player sees it: nobody is served, the fourth guest who walks
// out ends the run, and the HUD stamps its survival splash onto the floor: the burst, the ribbon
// with the title, and under it the second line on a plate of its own.
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "tests/game/play/EndSplashLook.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

TEST(KBoard_Hud, TheSurvivalRunEndsWithItsSplashStampedOnTheFloor)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1, true));
    KBoard_Hud* hud = play.Board()->GetHudDialog();
    ASSERT_NE(hud, nullptr);
    KtCandyWidget* splash = hud->GetChild("surv_end_splash");
    ASSERT_NE(splash, nullptr) << "the HUD has no survival end splash";

    // Nobody is served: the guests walk out one after another until the run ends.
    ASSERT_TRUE(play.StepUntil([splash] { return splash->IsVisibleInTree(); }, 60000))
        << "no splash after ten minutes of unserved guests";
    EXPECT_EQ(play.Board()->GetSurvivalLives(), -1);
    // It stamps on in a third of a second.
    LookAtTheStampedSplash(play, *splash, {0xD9C8F0, 0x8E6FC0, 0xD9C8F0}, 35, "survival_end_splash.png");
}

} // namespace
