#pragma once

// The cells of the task picture sheet: 60 x 90 pixels each, the cell at column c, row r being
// (60c, 90r, 60, 90). Row 1 holds the numbers (column n - 1 for the number n), column 0 of row 8
// the done mark, and column k of rows 2 to 7 the progress pictures of kind k, from row 2 (nothing
// left) to row 7 (nothing collected).

#include "engine/core/Rect.h"

namespace TaskSheetCells {

constexpr int kCellWidth = 60;
constexpr int kCellHeight = 90;
constexpr int kNumberRow = 1;
constexpr int kDoneRow = 8;
constexpr int kFirstProgressRow = 2;
constexpr int kLastProgressRow = 7;

Kesto::IntRect CellRect(int column, int row);

// The progress row of a kind with loaded counter L and remaining R: 5R / L rounded half up, plus
// 2. R is held within 0..L so the row stays within 2..7; a loaded counter of 0 or less gives
// row 2 (the kind has nothing to collect).
int ProgressRow(int remaining, int loaded);

// The progress picture of kind k.
Kesto::IntRect ProgressCellRect(int kind, int remaining, int loaded);

// The number cell for a remaining count: the number's cell while R > 0, else the done mark. A
// count beyond the sheet's number row (columns cells wide, at least 1) shows the row's last
// cell.
Kesto::IntRect NumberCellRect(int remaining, int columns);

} // namespace TaskSheetCells
