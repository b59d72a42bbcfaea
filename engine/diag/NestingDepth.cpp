/*
 * Keeps one file-local counter: direction 0 raises it, any other value lowers it, and lowering
 * stops at 0.
 */
#include "engine/diag/NestingDepth.h"

namespace Kesto {

namespace {
int gNestingDepth = 0;
} // namespace

void AdjustNestingDepth(int direction)
{
    if (direction == 0) {
        ++gNestingDepth;
    } else if (gNestingDepth > 0) {
        --gNestingDepth;
    }
}

int GetNestingDepth()
{
    return gNestingDepth;
}

} // namespace Kesto
