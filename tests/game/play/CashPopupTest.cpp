// The cash pop-ups of a running level as the board draws them: a payment and a penalty shown at
// a customer appear on the floor picture, and are gone once their effect has hidden them.
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelFileWriters.h"
#include "game/board/KtBoard_Game3.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItemBonus.h"
#include "game/floor/KtItemPart.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace PlayTest;

std::vector<uint32_t> Picture(PlayHarness& play)
{
    Kesto::MemoryImage& screen = play.DrawFrame();
    const uint32_t* pixels = screen.GetPixels();
    return {pixels, pixels + size_t(screen.GetWidth()) * screen.GetHeight()};
}

// Pixels that differ between two pictures of the same size.
int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return count;
}

TEST(KtItemBonus, APopupIsDrawnOnTheFloorUntilItsEffectHidesIt)
{
    struct Case
    {
        const char* name;
        int amount;
        const char* file; // the picture written for review
    };
    const Case cases[] = {
        {"payment", 15, "cash_popup_gain.png"},
        {"penalty", -10, "cash_popup_loss.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayHarness play;
        play.Start();
        ASSERT_TRUE(play.SkipSplash());
        ASSERT_TRUE(play.StartLevel(1));
        play.Steps(10);
        KtItemBonus* popups = GetCashPopups();
        ASSERT_NE(popups, nullptr) << "the cafe has no bonus item";
        KtItem* customer = FindItem("client01");
        ASSERT_NE(customer, nullptr);
        ASSERT_NE(customer->FindPart("cash"), nullptr);
        popups->ShowCash(customer, c.amount);
        KtItemPart* shown = popups->FindPart("cash");
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->IsVisible());
        // Past the swelling of the first 0.3 s, before the fading.
        play.Steps(50);
        ASSERT_TRUE(shown->IsVisible());
        const std::vector<uint32_t> during = Picture(play);
        const std::string path = ReviewPath(c.file);
        ImageLib::WritePngPixels(path, play.Screen()->GetWidth(), play.Screen()->GetHeight(), during.data());
        // The same moment without the pop-up: what differs is the pop-up's text, a few glyphs
        // in its 204 x 30 box.
        shown->SetVisible(false);
        const std::vector<uint32_t> without = Picture(play);
        shown->SetVisible(true);
        const int drawn = Differences(without, during);
        EXPECT_GT(drawn, 100) << "see " << path;
        EXPECT_LE(drawn, 204 * 30 * 2) << "see " << path;

        play.Steps(200);
        EXPECT_FALSE(shown->IsVisible()) << "the effect frees the part at its end";
    }
}

} // namespace
