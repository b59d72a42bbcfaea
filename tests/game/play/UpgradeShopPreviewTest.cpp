// The upgrade shop over a won day 2 of the sample career, a day that offers cafe 1's looks: the
// look the shop highlights (its first offer, the floor's "tiles", on opening) is on the floor
// while the shop is open and stays there under the result screen after it. The floor is compared
// with pictures of day 2 drawn by the game with and without that look bought.
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelFileWriters.h"
#include "game/app/KtEngine3.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/ui/KtButton.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayerSteps.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;

constexpr int kDay = 2;
constexpr int kPixels = 1024 * 768;

using ScreenPixels = std::vector<uint32_t>;

PlayOptions Drawing()
{
    PlayOptions options;
    options.drawScreen = true;
    return options;
}

// The frame the game drew last.
ScreenPixels Frame(PlayHarness& play)
{
    const uint32_t* pixels = play.Screen()->GetPixels();
    return ScreenPixels(pixels, pixels + kPixels);
}

// The floor's bottom-left corner: no cook, table or guest stands there, and neither the shop's
// panel nor the debriefing covers it.
constexpr int kCornerX = 0;
constexpr int kCornerY = 600;
constexpr int kCornerWidth = 200;
constexpr int kCornerHeight = 168;

void WriteReview(const std::string& name, const uint32_t* pixels)
{
    const std::string path = ReviewPath(name);
    if (ImageLib::WritePngPixels(path, 1024, 768, pixels))
        std::printf("%s\n", path.c_str());
}

// A player whose newest day is day 2 chooses it on the career map and starts it from the
// briefing; with the look given (object, name) already bought.
void StartDayTwo(Player& player, const char* object = nullptr, const char* name = nullptr)
{
    PlayHarness& play = player.play;
    ProfileStore& profiles = play.Profiles();
    profiles.Load();
    profiles.CreateProfile(u"Zoe", [](PlayerProfile& profile) { profile.progress = kDay; });
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    player.Settle();
    if (object) {
        const UpgradeInfo* look = player.Board().GetUpgradeCatalogue().Find(object, name);
        ASSERT_NE(look, nullptr);
        play.Engine().GetProfiles().GetProfile().upgrades[size_t(look->slot)] = 1;
    }
    player.Press("main_menu", "career");
    ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, kDay));
}

// Day 2 a moment after it starts, with and without the floor's tiles bought.
struct References
{
    ScreenPixels plain;
    ScreenPixels tiles;
};

const References& DayTwoPictures()
{
    static const References pictures = [] {
        References made;
        for (bool tiles : {false, true}) {
            Player player(Drawing());
            StartDayTwo(player, tiles ? "floor" : nullptr, "tiles");
            EXPECT_TRUE(player.play.Steps(20));
            (tiles ? made.tiles : made.plain) = Frame(player.play);
        }
        return made;
    }();
    return pictures;
}

bool Close(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8)
            return false;
    return true;
}

// Of the floor corner's pixels that the tiles change in day 2's frame (the new look as it shows),
// the share that the picture has as day 2's frame with the tiles has them.
double TilesShown(const ScreenPixels& picture)
{
    const References& day = DayTwoPictures();
    size_t changed = 0;
    size_t shown = 0;
    for (int y = kCornerY; y < kCornerY + kCornerHeight; ++y)
        for (int x = kCornerX; x < kCornerX + kCornerWidth; ++x) {
            const size_t i = size_t(y) * 1024 + size_t(x);
            if (Close(day.plain[i], day.tiles[i]))
                continue;
            ++changed;
            shown += Close(picture[i], day.tiles[i]);
        }
    EXPECT_GT(changed, size_t(kCornerWidth * kCornerHeight) / 4) << "the tiles change little of the corner";
    return changed ? double(shown) / double(changed) : 0.0;
}

// Day 2 played to its end with its goal reached: the "upgrade" notice is answered and the shop
// opens with its first offer, the floor's tiles, selected.
void WinDayTwoToTheShop(Player& player, KtBoard_Upgrade*& shop)
{
    ASSERT_NO_FATAL_FAILURE(StartDayTwo(player));
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    ASSERT_TRUE(play.Steps(100));
    board.AddMoney(board.GetGoals().normalGoal);
    play.AnswerBoxes({1});
    board.FinishLevel();
    shop = play.Engine().GetUpgradeShop();
    ASSERT_TRUE(play.StepUntil([&] { return shop->mVisible; }, 3000));
    ASSERT_GE(shop->GetOfferCount(), 1);
    EXPECT_EQ(shop->GetOffers()[0].object, "floor");
    EXPECT_EQ(shop->GetOffers()[0].name, "tiles");
    EXPECT_EQ(shop->GetSelectedIndex(), 0);
}

// The player looks at the open shop for a second and a half: the floor wears the tiles it
// offers, whole, beside the shop's panel.
TEST(KtBoard_Upgrade, TheHighlightedLookIsOnTheFloorWhileTheShopIsOpen)
{
    Player player(Drawing());
    KtBoard_Upgrade* shop = nullptr;
    ASSERT_NO_FATAL_FAILURE(WinDayTwoToTheShop(player, shop));
    ASSERT_TRUE(player.play.Steps(150));
    ASSERT_TRUE(shop->mVisible);
    WriteReview("shop_day2_tiles.png", player.play.Screen()->GetPixels());
    EXPECT_GT(TilesShown(Frame(player.play)), 0.95);
}

// The player confirms the first offer as soon as the shop shows, while the floor is still
// blinking into its new look: under the debriefing that follows the floor settles on the tiles.
TEST(KtBoard_Upgrade, AQuicklyConfirmedLookSettlesOnTheFloorUnderTheResult)
{
    Player player(Drawing());
    KtBoard_Upgrade* shop = nullptr;
    ASSERT_NO_FATAL_FAILURE(WinDayTwoToTheShop(player, shop));
    PlayHarness& play = player.play;
    ASSERT_TRUE(play.Steps(30));
    ASSERT_TRUE(play.PressWidget("confirm", shop->GetConfirm()));
    KtBoard_Game3& board = player.Board();
    ASSERT_TRUE(play.StepUntil([&] { return board.GetDebriefing()->mVisible; }, 1000));
    ASSERT_TRUE(play.Steps(150));
    EXPECT_FALSE(shop->mVisible);
    EXPECT_TRUE(board.HasUpgrade("floor", "tiles"));
    WriteReview("result_day2_tiles.png", play.Screen()->GetPixels());
    EXPECT_GT(TilesShown(Frame(play)), 0.95);
}

// The player tries each look the shop offers in turn, the screen drawn all along, then goes back
// to the first: every offer re-skins its objects while the floor is being drawn, and the floor
// ends wearing the tiles again.
TEST(KtBoard_Upgrade, EveryOfferTriedInTurnDrawsAndTheFirstComesBack)
{
    Player player(Drawing());
    KtBoard_Upgrade* shop = nullptr;
    ASSERT_NO_FATAL_FAILURE(WinDayTwoToTheShop(player, shop));
    PlayHarness& play = player.play;
    ASSERT_TRUE(play.Steps(30));
    const std::vector<KtButton*>& buttons = shop->GetOfferButtons();
    ASSERT_GE(buttons.size(), size_t(shop->GetOfferCount()));
    for (int i = 0; i < shop->GetOfferCount(); ++i) {
        ASSERT_TRUE(play.PressWidget("offer " + std::to_string(i + 1), buttons[size_t(i)]));
        ASSERT_TRUE(play.Steps(30));
        EXPECT_EQ(shop->GetSelectedIndex(), i);
    }
    ASSERT_TRUE(play.PressWidget("offer 1", buttons[0]));
    ASSERT_TRUE(play.Steps(150));
    ASSERT_TRUE(shop->mVisible);
    EXPECT_EQ(shop->GetSelectedIndex(), 0);
    EXPECT_GT(TilesShown(Frame(play)), 0.95);
}

} // namespace
