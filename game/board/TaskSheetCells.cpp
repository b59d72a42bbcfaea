/*
 * Turns task counters into cell rectangles of the picture sheet, with plain arithmetic and no
 * state.
 */
#include "game/board/TaskSheetCells.h"

#include <algorithm>

namespace TaskSheetCells {

Kesto::IntRect CellRect(int column, int row)
{
    return Kesto::IntRect(kCellWidth * column, kCellHeight * row, kCellWidth, kCellHeight);
}

int ProgressRow(int remaining, int loaded)
{
    if (loaded <= 0)
        return kFirstProgressRow;
    const long long r = std::clamp(remaining, 0, loaded);
    // 5R / L rounded half up, in integers: floor((10R + L) / 2L).
    const long long steps = (10 * r + loaded) / (2LL * loaded);
    // With 2 of 4 left, steps is (20 + 4) / 8 = 3, which gives row 5.
    return kFirstProgressRow + int(steps);
}

// Remaining comes before loaded here, the reverse of TaskPanel::ProgressCellRect, and swapped
// arguments would still compile.
Kesto::IntRect ProgressCellRect(int kind, int remaining, int loaded)
{
    return CellRect(kind, ProgressRow(remaining, loaded));
}

Kesto::IntRect NumberCellRect(int remaining, int columns)
{
    if (remaining <= 0)
        return CellRect(0, kDoneRow);
    const int last = std::max(columns, 1) - 1;
    return CellRect(std::min(remaining - 1, last), kNumberRow);
}

} // namespace TaskSheetCells
