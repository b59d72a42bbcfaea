// The drawing order of every sample scene as the board solves it when a level of that cafe
// loads, compared with golden lists (one "item:part" line per drawn entry, in drawing order).
#include "game/board/KtBoard_Game3.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtItem.h"
#include "game/floor/KtItemPart.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

TEST(DrawOrder, SampleScenesMatchTheirGoldenDrawLists)
{
    struct Case
    {
        int level;
        const char* golden;
    };
    const Case cases[] = {
        {1, "draw_order_cafe1.txt"},
        {16, "draw_order_cafe2.txt"},
        {36, "draw_order_cafe3.txt"},
    };
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        ASSERT_TRUE(play.StartLevel(c.level));
        std::vector<std::string> lines;
        for (const ZOrderPart* entry : play.Board()->GetZOrderSolver().GetDrawList(true))
            lines.push_back(entry->part->GetOwner()->GetName() + ":" + entry->part->GetName());
        EXPECT_TRUE(MatchesGolden(lines, c.golden));
    }
}

// With both hands full the four held parts follow her body in the draw list, hand 1 first,
// whatever the depth of the parts around her.
TEST(DrawOrder, HeldItemsAreDrawnRightAfterTheHeroine)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    auto* boss = dynamic_cast<KtBoss*>(GetHeroine());
    ASSERT_NE(boss, nullptr);
    boss->SetHands("0706", "0100");
    ASSERT_TRUE(play.Step());
    EXPECT_TRUE(play.Board()->IsZOrderDirty());
    std::vector<std::string> lines;
    for (const ZOrderPart* entry : play.Board()->GetZOrderSolver().GetDrawList(true)) {
        const KtItemPart* part = entry->part;
        lines.push_back(part->GetOwner()->GetName() + ":" + part->GetName() +
                        (part->IsOwnVisible() ? "" : " (hidden)"));
    }
    EXPECT_TRUE(MatchesGolden(lines, "draw_order_l001_hands_full.txt"));
    // Emptied hands hide the held parts; they keep their place after her.
    boss->SetHands("", "");
    ASSERT_TRUE(play.Step());
    for (int slot = 0; slot < KtBoss::kHeldSlots; ++slot)
        EXPECT_FALSE(boss->GetHeldPart(slot)->IsOwnVisible()) << slot;
}

} // namespace
