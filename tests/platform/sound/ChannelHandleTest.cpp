/*
 * Checks the integer handles that join a mixer channel's index with a generation number. Handles
 * are positive, both parts can be read back, and a new generation makes a reused channel's handle
 * differ from the old one.
 */
#include "platform/sound/ChannelHandle.h"

#include <gtest/gtest.h>

using namespace Kesto::Platform;

TEST(ChannelHandle, RoundTripsIndexAndGeneration)
{
    struct Case
    {
        int index;
        std::uint32_t generation;
    };
    // The last case takes the largest generation, where the handle must still come out positive.
    const Case cases[] = {{0, 1}, {31, 1}, {0, 2}, {254, 77}, {5, kGenerationMask}};
    for (const Case& c : cases) {
        int handle = MakeChannelHandle(c.index, c.generation);
        EXPECT_GT(handle, 0) << c.index << "/" << c.generation;
        EXPECT_EQ(ChannelHandleIndex(handle), c.index);
        EXPECT_EQ(ChannelHandleGeneration(handle), c.generation);
    }
}

TEST(ChannelHandle, ReusedChannelGivesADifferentHandle)
{
    std::uint32_t first = NextGeneration(0);
    std::uint32_t second = NextGeneration(first);
    EXPECT_NE(MakeChannelHandle(3, first), MakeChannelHandle(3, second));
}

TEST(ChannelHandle, GenerationWrapsPastZero)
{
    // Generations run from 1 to the mask and start over at 1, leaving out 0.
    EXPECT_EQ(NextGeneration(kGenerationMask), 1u);
    EXPECT_EQ(NextGeneration(0), 1u);
}

TEST(ChannelHandle, ValuesNoHandleHasReadAsNoChannel)
{
    for (int value : {0, -1, -256, 256, 512})
        EXPECT_EQ(ChannelHandleIndex(value), -1) << value;
}
