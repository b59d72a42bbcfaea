// A career day lost as the player sees it: nobody is served, and the day ends short of its goal,
// or at once when a very important guest walks out unhappy. The HUD stamps its failure splash
// onto the floor: the burst, the ribbon with the title, and under it the cause on a plate of its
// own.
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "tests/game/play/EndSplashLook.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using namespace PlayTest;

struct LostDay
{
    const char* name;
    int level;
    // The day ends because a very important guest left unhappy, not on the clock.
    bool vipLost;
};

void PrintTo(const LostDay& day, std::ostream* out)
{
    *out << day.name;
}

class CareerFailSplash : public testing::TestWithParam<LostDay>
{};

TEST_P(CareerFailSplash, IsStampedOnTheFloorWithItsCauseOnAPlate)
{
    const LostDay& day = GetParam();
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(day.level));
    KBoard_Hud* hud = play.Board()->GetHudDialog();
    ASSERT_NE(hud, nullptr);
    KtCandyWidget* splash = hud->GetChild("fail_splash");
    ASSERT_NE(splash, nullptr) << "the HUD has no failure splash";

    // Nobody is served: the guests walk out one after another until the day is over.
    ASSERT_TRUE(play.StepUntil([splash] { return splash->IsVisibleInTree(); }, 60000))
        << "no failure splash after ten minutes of unserved guests";
    EXPECT_EQ(play.Board()->IsVipLost(), day.vipLost);
    // It stamps on in a second.
    LookAtTheStampedSplash(play, *splash, {0xC9D3DC, 0x6A7A8A, 0xC9D3DC}, 105,
                           std::string("fail_splash_") + day.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(KBoard_Hud, CareerFailSplash,
                         testing::Values(LostDay{"ShortOfTheGoal", 1, false}, LostDay{"VipLeftUnhappy", 8, true}),
                         [](const testing::TestParamInfo<LostDay>& info) { return std::string(info.param.name); });

} // namespace
