/*
 * Checks how a nudger finds, moves, hides and describes one widget at a time. Update and StepIndex
 * bring in the target through the finder the fixture supplies, OnKey then changes that target, and
 * Update returns the title for the result. Both tests share the fixture's starting position and
 * build on the state left by earlier steps, so the order of calls matters.
 */
#include "game/ui/WidgetNudger.h"

#include "game/ui/KtCandyWidget.h"

#include <gtest/gtest.h>

namespace {

// Windows virtual-key codes.
constexpr int kVkSpace = 0x20;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;

class NamedWidget : public KtCandyWidget
{
public:
    explicit NamedWidget(const char* name) : KtCandyWidget(nullptr) { mName = name; }
};

// A nudger of its own over two icons, numbered 1 and 2.
class Nudger : public testing::Test
{
protected:
    void SetUp() override
    {
        first.Move(100, 200);
        // Any index but 1 and 2 has no widget, which lets a test step past the end.
        nudger.SetTargetFinder([this](int index) -> KtCandyWidget* {
            return index == 1 ? &first : index == 2 ? &second : nullptr;
        });
    }

    NamedWidget first{"achievment_1"};
    NamedWidget second{"achievment_2"};
    // Declared after the widgets, so it is destroyed before the targets it points to.
    WidgetNudger nudger;
};

} // namespace

TEST_F(Nudger, ArrowsMoveTheTargetByTheModifiersStep)
{
    nudger.SetActive(true);
    nudger.Update();
    ASSERT_EQ(nudger.GetTarget(), &first);
    struct Case
    {
        int key;
        bool ctrl;
        bool shift;
        int x;
        int y;
    };
    // Positions accumulate from (100, 200). The step is 1 plain, 10 with ctrl, 100 with shift and
    // 1000 with both: 210 - 1000 gives -790.
    const Case cases[] = {
        {kVkRight, false, false, 101, 200},
        {kVkDown, true, false, 101, 210},
        {kVkLeft, false, true, 1, 210},
        {kVkUp, true, true, 1, -790},
    };
    for (const Case& c : cases) {
        nudger.OnKey(c.key, c.ctrl, c.shift);
        EXPECT_EQ(first.mX, c.x) << c.key << c.ctrl << c.shift;
        EXPECT_EQ(first.mY, c.y) << c.key << c.ctrl << c.shift;
    }
    const bool visible = first.mVisible;
    nudger.OnKey(kVkSpace, false, false);
    EXPECT_NE(first.mVisible, visible);
    EXPECT_EQ(nudger.Update(), "1. achievment_1 (1,-790) KEYS: num-plus, num-minus, space, arrows");
}

TEST_F(Nudger, IndexStepsPickTheTargetAndInactiveNudgerMovesNothing)
{
    nudger.Update();
    EXPECT_EQ(nudger.GetTarget(), &first) << "the target is looked up even while inactive";
    // A target is already set here, so only the inactive state can keep x at 100.
    nudger.OnKey(kVkRight, false, false);
    nudger.StepIndex(1);
    EXPECT_EQ(first.mX, 100);
    EXPECT_EQ(nudger.GetIndex(), 1);
    EXPECT_EQ(nudger.Update(), "") << "no title while inactive";

    nudger.SetActive(true);
    nudger.StepIndex(1);
    EXPECT_EQ(nudger.GetTarget(), &second);
    // Index 3 is accepted though the finder returns null for it; the title is then the bare
    // number.
    nudger.StepIndex(1);
    EXPECT_EQ(nudger.GetTarget(), nullptr);
    nudger.OnKey(kVkRight, false, false); // no target: ignored
    EXPECT_EQ(nudger.Update(), "3");
}
