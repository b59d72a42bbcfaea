// The task panel: which sheet cells the icons show as chains arrive, and how the icons of the
// counted kinds are packed to the right.
#include "game/board/TaskPanel.h"

#include "game/board/TaskCounters.h"
#include "game/ui/KtTexture.h"
#include "tests/game/board/MiniGameTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The kind picks the column and the share of chains still to make picks the row, from 7 for all
// down to 2 for none. The expected rows fit 2 + 5 * remaining / loaded, rounded: 2 of 3 gives
// 3.33, so row 5, and 1 of 3 gives 1.67, so row 4.
TEST(TaskPanel, ProgressAndNumberCells)
{
    struct Case
    {
        int kind;
        int loaded;
        int remaining;
        int row;
    };
    // The last cases leave the normal range. More remaining than loaded counts as full, a negative
    // remainder as finished, and a loaded count of 0 or less gives row 2 instead of a division by
    // zero.
    const Case progress[] = {
        {0, 3, 3, 7}, {0, 3, 2, 5}, {0, 3, 1, 4}, {0, 3, 0, 2},  {1, 2, 1, 5}, // 2.5 rounds up
        {4, 1, 1, 7}, {3, 5, 9, 7}, {2, 0, 0, 2}, {2, -1, 0, 2}, {3, 4, -2, 2},
    };
    for (const Case& c : progress)
        EXPECT_EQ(TaskPanel::ProgressCellRect(c.kind, c.loaded, c.remaining),
                  Kesto::IntRect(60 * c.kind, 90 * c.row, 60, 90))
            << c.kind << " " << c.loaded << " " << c.remaining;

    // A number n sits in row 1 at column n - 1, so 3 is at x = 120. Zero and below use the first
    // cell of row 8, at y = 720. A sheet with no full column still gives a valid cell, the first
    // one.
    struct Number
    {
        int remaining;
        int columns;
        Kesto::IntRect cell;
    };
    const Number numbers[] = {
        {1, 9, {0, 90, 60, 90}},    {3, 9, {120, 90, 60, 90}}, {9, 9, {480, 90, 60, 90}},
        {12, 9, {480, 90, 60, 90}}, // beyond the row: its last cell
        {0, 9, {0, 720, 60, 90}},   {-1, 9, {0, 720, 60, 90}}, {5, 0, {0, 90, 60, 90}},
    };
    for (const Number& n : numbers)
        EXPECT_EQ(TaskPanel::NumberCellRect(n.remaining, n.columns), n.cell)
            << n.remaining << " " << n.columns;
}

// The visible icons keep their order and fill the last slots. The first one gets slot 5 minus the
// number visible: with three visible, kinds 0, 2 and 4 go to slots 2, 3 and 4. A hidden kind gets
// -1.
TEST(TaskPanel, VisibleIconsArePackedToTheRight)
{
    using Visible = std::array<bool, kMiniGameKindCount>;
    using Slots = std::array<int, kMiniGameKindCount>;
    struct Case
    {
        Visible visible;
        Slots slots;
    };
    const Case cases[] = {
        {{true, true, true, true, true}, {0, 1, 2, 3, 4}},
        {{true, false, false, false, false}, {4, -1, -1, -1, -1}},
        {{true, false, true, false, true}, {2, -1, 3, -1, 4}},
        {{true, true, false, false, false}, {3, 4, -1, -1, -1}},
        {{false, true, true, false, true}, {-1, 2, 3, -1, 4}},
        {{true, true, true, true, false}, {1, 2, 3, 4, -1}},
        {{false, false, false, false, false}, {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TaskPanel::PackSlots(c.visible), c.slots) << ::testing::PrintToString(c.visible);
}

// The panel of the mini-game rig's HUD over a sheet of 540 x 810 pixels (9 x 9 cells).
struct PanelRig
{
    PanelRig() : sheet(rig.ui.textures.library.GetHandle("achievment")) {}
    ~PanelRig() { sheet.Release(); }

    KtCandyWidget& Panel() { return *rig.hud->GetChild("achievments"); }
    // Widget names count from 1 while kinds count from 0, so kind 0 is "achiev_1". The rectangle
    // is read from the widget's texture, which checks what the panel would really draw.
    Kesto::IntRect Cell(int kind, const char* part, bool ghost = false)
    {
        const std::string name = "achiev_" + std::to_string(kind + 1) + (ghost ? "_ghost" : "");
        return Panel().GetChild(name)->GetChild(part)->GetTexture(0)->GetSourceRect();
    }

    // Declared before the sheet because the sheet's handle is fetched from this rig's library
    // while the members are being built.
    MiniGameTest::Rig rig;
    KtImageHandle sheet;
};

TEST(TaskPanel, ResetShowsCountedKindsAndEachChainMovesTheirCells)
{
    // The rig's sheet is 4 x 3 pixels: fewer columns than one, so every number shows cell 0.
    PanelRig panel;
    TaskCounters tasks;
    XmlDocument level =
        UiTest::Parse(R"(<level><achparams coin="3" happy="0" clean="1" speed="0" ice="2"/></level>)");
    tasks.Load(level.child("level"));
    // A chain reaches the icons only through this redraw hook; the test never calls UpdateIcons
    // itself. The completion hook stays null, and the clean chain below finishes its kind that
    // way, so a null hook must be tolerated.
    tasks.SetHooks({nullptr, [&] { TaskPanel::UpdateIcons(panel.Panel(), tasks, panel.sheet); }});
    TaskPanel::Reset(panel.Panel(), tasks, panel.sheet, 362.0f);

    const bool shown[] = {true, false, true, false, true};
    // The base of 362 plus 60 for each slot: three kinds are counted, so they take slots 2, 3 and
    // 4. The -1 entries belong to hidden kinds and are not compared.
    const int x[] = {362 + 2 * 60, -1, 362 + 3 * 60, -1, 362 + 4 * 60};
    for (int kind = 0; kind < kMiniGameKindCount; ++kind) {
        SCOPED_TRACE(kind);
        KtCandyWidget* icon = panel.Panel().GetChild("achiev_" + std::to_string(kind + 1));
        KtCandyWidget* ghost = panel.Panel().GetChild("achiev_" + std::to_string(kind + 1) + "_ghost");
        EXPECT_EQ(icon->mVisible, shown[kind]);
        EXPECT_FALSE(ghost->mVisible);
        if (shown[kind]) {
            EXPECT_EQ(icon->mX, x[kind]);
            EXPECT_EQ(icon->mY, 0);
            EXPECT_EQ(ghost->mX, x[kind]);
            EXPECT_EQ(panel.Cell(kind, "achiev_pr"), TaskPanel::CellRect(kind, 7));
            EXPECT_EQ(panel.Cell(kind, "achiev_pr", true), TaskPanel::CellRect(kind, 7));
        }
    }
    // A hidden kind's pictures are left as loaded.
    EXPECT_EQ(panel.Cell(1, "achiev_pr"), Kesto::IntRect(0, 0, 60, 90));

    // Two of three coin chains are left, which rounds to row 5. The ghost has to follow its icon,
    // or the two would show different progress.
    tasks.CountDown(kMiniGameCoin);
    EXPECT_EQ(panel.Cell(0, "achiev_pr"), TaskPanel::CellRect(0, 5));
    EXPECT_EQ(panel.Cell(0, "achiev_pr", true), TaskPanel::CellRect(0, 5));
    // The only clean chain is made, so the progress drops to row 2 and the number changes to the
    // finished cell in row 8.
    tasks.CountDown(kMiniGameClean);
    EXPECT_EQ(panel.Cell(2, "achiev_pr"), TaskPanel::CellRect(2, 2));
    EXPECT_EQ(panel.Cell(2, "achiev_nm"), TaskPanel::CellRect(0, 8));
    EXPECT_EQ(panel.Cell(2, "achiev_nm", true), TaskPanel::CellRect(0, 8));
}

TEST(TaskPanel, NumbersFollowTheCountersOnAFullSheet)
{
    MiniGameTest::Rig rig;
    // At 60 x 90 a cell this sheet has nine columns, so the numbers 1 to 9 each have a cell of
    // their own.
    TextureTest::CountingLibrary sheets({"achievment"}, 540, 810);
    KtImageHandle sheet = sheets.library.GetHandle("achievment");
    KtCandyWidget& panel = *rig.hud->GetChild("achievments");
    TaskCounters tasks;
    int completed = 0;
    XmlDocument level =
        UiTest::Parse(R"(<level><achparams coin="3" happy="12" clean="0" speed="0" ice="0"/></level>)");
    tasks.Load(level.child("level"));
    tasks.SetHooks({[&] { ++completed; }, [&] { TaskPanel::UpdateIcons(panel, tasks, sheet); }});
    TaskPanel::Reset(panel, tasks, sheet, 362.0f);
    // Looks the widget up again at each call, so every check sees the cell set by the latest
    // redraw.
    const auto number = [&panel](int kind) {
        return panel.GetChild("achiev_" + std::to_string(kind + 1))
            ->GetChild("achiev_nm")
            ->GetTexture(0)
            ->GetSourceRect();
    };
    EXPECT_EQ(number(0), TaskPanel::CellRect(2, 1));
    EXPECT_EQ(number(1), TaskPanel::CellRect(8, 1)) << "12 is beyond the sheet's nine numbers";
    tasks.CountDown(kMiniGameCoin);
    EXPECT_EQ(number(0), TaskPanel::CellRect(1, 1));
    tasks.CountDown(kMiniGameCoin);
    tasks.CountDown(kMiniGameCoin);
    EXPECT_EQ(number(0), TaskPanel::CellRect(0, 8));
    // The coin kind alone counts as completed here, although twelve happy chains are still open.
    EXPECT_EQ(completed, 1);
    tasks.CountDown(kMiniGameCoin);
    EXPECT_EQ(completed, 1) << "\"task_complete\" plays once";
    // The handle is given back by hand while the library it came from is still alive.
    sheet.Release();
}

} // namespace
