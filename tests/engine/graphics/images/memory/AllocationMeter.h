#pragma once
// Counts the heap bytes the process holds (every thread, every library: malloc, new, libjpeg's
// own pools), so a test can ask how much a call took at its peak. In a sanitizer build the
// sanitizer's allocation hooks count; otherwise this binary's own malloc family does, over
// glibc's.
#include <cstddef>
#include <cstdint>

namespace AllocationMeter {

// Starts a measurement: the peak is set to what is held now.
void Reset();

// The most bytes held at once since Reset, beyond what was held at Reset.
int64_t PeakAdded();

} // namespace AllocationMeter
