#pragma once

namespace Kesto {

// One horizontal span of a span fill: row y, pixels x up to x + width - 1.
struct ScanSpan
{
    int y = 0;
    int x = 0;
    int width = 0;
};

} // namespace Kesto
