#pragma once

// The HUD's task panel ("achievments"): one icon per mini-game kind whose level counter is above
// 0, packed to the right, each showing how much of its counter is left. The pictures come from
// the sheet "achievment", cells of 60 x 90 pixels: row 1 holds the numbers (column n - 1 for
// n), column 0 of row 8 the done mark, and column k of rows 2 to 7 kind k's progress from
// "nothing left" (row 2) to "nothing collected" (row 7).
//
// Icon i (0..4) is the panel's child "achiev_<i + 1>" with its copy "achiev_<i + 1>_ghost"; each
// has the children "achiev_pr" (progress) and "achiev_nm" (number), whose first textures show
// the cells. Missing widgets are skipped.

#include "engine/core/Rect.h"
#include "game/board/ChainBonus.h"

#include <array>

class KtCandyWidget;
class KtImageHandle;
class TaskCounters;

namespace TaskPanel {

constexpr int kCellWidth = 60;
constexpr int kCellHeight = 90;
constexpr int kNumberRow = 1;
constexpr int kDoneRow = 8;
constexpr int kFirstProgressRow = 2;

// The sheet's cell at column c, row r.
Kesto::IntRect CellRect(int column, int row);
// Kind k's progress cell for loaded L and remaining R: row 5R / L rounded half up, plus 2. A kind
// without a counter (L of 0 or less, its icon hidden) shows "nothing left".
Kesto::IntRect ProgressCellRect(int kind, int loaded, int remaining);
// The number cell of R: column R - 1 of the number row, the row's last cell for counts beyond
// it (columns: the number of cells in a row of the sheet, at least 1); the done mark at 0.
Kesto::IntRect NumberCellRect(int remaining, int columns);

// The slot of each icon (-1 for a hidden one) when the visible icons are packed to the right:
// walking from the last icon to the first, a visible icon keeps its own slot until the first
// hidden icon has been met, after which each visible icon takes the rightmost slot still free.
std::array<int, kMiniGameKindCount> PackSlots(const std::array<bool, kMiniGameKindCount>& visible);

// Shows the icons of the kinds with a counter, hides the rest and every ghost, and moves each
// visible icon and its ghost to (posX + slot x the first icon's width, 0), then UpdateIcons.
void Reset(KtCandyWidget& panel, const TaskCounters& counters, KtImageHandle& sheet, float posX);
// Points every counted kind's progress and number pictures, on the icon and on its ghost, at
// their cells of the sheet. Kinds without a counter are left alone.
void UpdateIcons(KtCandyWidget& panel, const TaskCounters& counters, KtImageHandle& sheet);

} // namespace TaskPanel
