/*
 * Maps the level's task counters to pictures and positions on the HUD panel. Reset decides which
 * icons show, packs them to the right and ends in UpdateIcons, which can also run alone when only
 * a count has changed. The cell functions pick the progress and number pictures, and ShowCell puts
 * them on the icon and its ghost. No state is kept here between calls: the counters are read
 * afresh.
 */
#include "game/board/TaskPanel.h"

#include "engine/graphics/MemoryImage.h"
#include "game/board/TaskCounters.h"
#include "game/shell/KtImageHandle.h"
#include "game/ui/KtCandyWidget.h"
#include "game/ui/KtTexture.h"

#include <algorithm>
#include <string>

namespace TaskPanel {

namespace {

// Progress rows: row 2 + (0 .. 5).
constexpr int kProgressSteps = 5;

std::string IconName(int kind)
{
    return "achiev_" + std::to_string(kind + 1);
}

void ShowCell(KtCandyWidget* icon, const char* part, KtImageHandle& sheet, const Kesto::IntRect& cell)
{
    if (!icon)
        return;
    if (KtCandyWidget* child = icon->GetChild(part))
        if (KtTexture* texture = child->GetTexture(0))
            texture->SetImage(sheet, cell);
}

} // namespace

Kesto::IntRect CellRect(int column, int row)
{
    return Kesto::IntRect(column * kCellWidth, row * kCellHeight, kCellWidth, kCellHeight);
}

Kesto::IntRect ProgressCellRect(int kind, int loaded, int remaining)
{
    int step = 0;
    if (loaded > 0) {
        // The clamp keeps the row within 2 to 7. With 3 of 4 left the step is (30 + 4) / 8 = 4,
        // row 6; with 1 of 20 left it is 30 / 40 = 0, so the picture already shows nothing left
        // while the number still says 1.
        const int left = std::clamp(remaining, 0, loaded);
        // 5R / L rounded half up, in integers: (10R + L) / 2L. long long: L may be near INT_MAX.
        step = int((10LL * left + loaded) / (2LL * loaded));
    }
    return CellRect(kind, kFirstProgressRow + step);
}

Kesto::IntRect NumberCellRect(int remaining, int columns)
{
    if (remaining <= 0)
        return CellRect(0, kDoneRow);
    // With 10 columns, 3 remaining gives column 2 and 14 remaining gives column 9.
    return CellRect(std::min(remaining, std::max(columns, 1)) - 1, kNumberRow);
}

std::array<int, kMiniGameKindCount> PackSlots(const std::array<bool, kMiniGameKindCount>& visible)
{
    std::array<int, kMiniGameKindCount> slots{};
    bool gap = false;
    int freeSlot = -1;
    // With icons 0, 2 and 4 visible, 4 keeps slot 4, 3 opens the gap, 2 moves to slot 3 and 0 to
    // slot 2: {2, -1, 3, -1, 4}.
    for (int i = kMiniGameKindCount - 1; i >= 0; --i) {
        if (!visible[size_t(i)]) {
            slots[size_t(i)] = -1;
            if (!gap) {
                gap = true;
                freeSlot = i;
            }
        } else if (!gap) {
            slots[size_t(i)] = i;
        } else {
            slots[size_t(i)] = freeSlot--;
        }
    }
    return slots;
}

void Reset(KtCandyWidget& panel, const TaskCounters& counters, KtImageHandle& sheet, float posX)
{
    KtCandyWidget* first = panel.GetChild(IconName(0));
    // The first icon's width spaces all the slots, even when that icon itself is hidden.
    const int width = first ? first->mWidth : kCellWidth;
    std::array<bool, kMiniGameKindCount> visible{};
    for (int kind = 0; kind < kMiniGameKindCount; ++kind) {
        visible[size_t(kind)] = counters.GetLoaded(kind) > 0;
        if (KtCandyWidget* icon = panel.GetChild(IconName(kind)))
            icon->SetVisible(visible[size_t(kind)]);
        if (KtCandyWidget* ghost = panel.GetChild(IconName(kind) + "_ghost"))
            ghost->SetVisible(false);
    }
    const auto slots = PackSlots(visible);
    for (int kind = 0; kind < kMiniGameKindCount; ++kind) {
        if (slots[size_t(kind)] < 0)
            continue;
        const int x = int(posX + float(slots[size_t(kind)] * width));
        if (KtCandyWidget* icon = panel.GetChild(IconName(kind)))
            icon->Move(x, 0);
        // The ghost is hidden but moves along, so it is already in its icon's place when something
        // shows it later.
        if (KtCandyWidget* ghost = panel.GetChild(IconName(kind) + "_ghost"))
            ghost->Move(x, 0);
    }
    UpdateIcons(panel, counters, sheet);
}

void UpdateIcons(KtCandyWidget& panel, const TaskCounters& counters, KtImageHandle& sheet)
{
    int columns = 1;
    // The sheet stays loaded from here on (the HUD holds it for the level).
    if (Kesto::MemoryImage* image = sheet.GetImage())
        columns = std::max(1, image->GetWidth() / kCellWidth);
    for (int kind = 0; kind < kMiniGameKindCount; ++kind) {
        const int loaded = counters.GetLoaded(kind);
        // A kind without a counter has no icon to show (and no meaningful progress).
        if (loaded <= 0)
            continue;
        const int remaining = counters.GetRemaining(kind);
        const Kesto::IntRect progress = ProgressCellRect(kind, loaded, remaining);
        const Kesto::IntRect number = NumberCellRect(remaining, columns);
        for (KtCandyWidget* icon :
             {panel.GetChild(IconName(kind)), panel.GetChild(IconName(kind) + "_ghost")}) {
            ShowCell(icon, "achiev_pr", sheet, progress);
            ShowCell(icon, "achiev_nm", sheet, number);
        }
    }
}

} // namespace TaskPanel
