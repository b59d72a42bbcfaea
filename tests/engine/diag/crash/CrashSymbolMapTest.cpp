#include <gtest/gtest.h>

#include "engine/diag/CrashSymbolMap.h"

namespace Kesto {
namespace {

TEST(CrashSymbolMap, StartsEmpty)
{
    CrashSymbolMap map;
    EXPECT_EQ(map.SymbolCount(), 0u);
}

} // namespace
} // namespace Kesto
