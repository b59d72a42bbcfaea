/*
 * Checks small value types at their edges: packing a colour into 32 bits and back, intersecting
 * rectangles, and reducing a ratio. The tests share no state, and most run a table of inputs with
 * the expected result beside them. Intersections are computed with the operands both ways round,
 * since the order must not change the result.
 */
#include "engine/core/ColorRgba.h"
#include "engine/core/Ratio.h"
#include "engine/core/Rect.h"

#include <climits>
#include <gtest/gtest.h>

namespace Kesto {
namespace {

TEST(ColorRgba, Constructors)
{
    EXPECT_EQ(ColorRgba(), ColorRgba(0, 0, 0, 255));
    EXPECT_EQ(ColorRgba(1, 2, 3), ColorRgba(1, 2, 3, 255));
    // An array supplies red, green and blue in that order; alpha is not read from it and becomes
    // 255.
    const int rgb[] = {7, 8, 9};
    EXPECT_EQ(ColorRgba(rgb), ColorRgba(7, 8, 9, 255));
    EXPECT_EQ(ColorRgba::White, ColorRgba(255, 255, 255, 255));
    EXPECT_EQ(ColorRgba::Black, ColorRgba(0, 0, 0, 255));
    EXPECT_NE(ColorRgba(1, 2, 3, 4), ColorRgba(1, 2, 3, 5));
    EXPECT_NE(ColorRgba::White, ColorRgba(255, 255, 255, 254));
}

TEST(ColorRgba, UnpacksArgb)
{
    struct Case
    {
        uint32_t packed;
        ColorRgba expected;
    };
    // Alpha is the top byte, then red, green and blue, whereas the constructor takes alpha last:
    // 0x12345678 gives red 0x34 and alpha 0x12.
    const Case cases[] = {
        {0x80FF0000u, {255, 0, 0, 128}},     {0x00FFFFFFu, {255, 255, 255, 0}},
        {0xFF000000u, {0, 0, 0, 255}},       {0x12345678u, {0x34, 0x56, 0x78, 0x12}},
        {0xFFFFFFFFu, {255, 255, 255, 255}}, {0x00000000u, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.packed);
        EXPECT_EQ(ColorRgba(c.packed), c.expected);
        // Unpacking yields channels from 0 to 255, so packing them again restores the exact
        // number.
        EXPECT_EQ(ColorRgba(c.packed).ToArgb(), c.packed);
    }
}

TEST(ColorRgba, PacksWithoutMaskingSoChannelsSpill)
{
    struct Case
    {
        ColorRgba color;
        uint32_t expected;
    };
    // Channels are neither clamped nor cut to a byte. In each spilling row the neighbour that
    // receives the extra bit is zero, so the bit shows up by itself: 256 in green is 256 << 8 =
    // 0x00010000.
    const Case cases[] = {
        {{1, 2, 3, 4}, 0x04010203u},
        {{255, 255, 255, 255}, 0xFFFFFFFFu},
        // A green of 256 carries into red.
        {{0, 256, 0, 0}, 0x00010000u},
        // A blue of 0x1FF sets the low bit of green.
        {{0, 0, 0x1FF, 0}, 0x000001FFu},
        // A red of 256 carries into the low bit of alpha.
        {{256, 0, 0, 0}, 0x01000000u},
    };
    for (const Case& c : cases) {
        const ColorRgba& k = c.color;
        SCOPED_TRACE(testing::Message() << k.mRed << "," << k.mGreen << "," << k.mBlue << "," << k.mAlpha);
        EXPECT_EQ(c.color.ToArgb(), c.expected);
    }
}

TEST(IntRect, Intersection)
{
    struct Case
    {
        IntRect a;
        IntRect b;
        IntRect expected;
    };
    // Rectangles are x, y, width, height. The overlap runs from the larger left edge to the
    // smaller right edge: in the first row from 5 to 10, so 5 wide. Touching edges give a zero
    // size that keeps its position, while a gap gives all zeros. In the last row 100 + INT_MAX
    // does not fit an int; the nearer right edge is INT_MAX - 50, which leaves a width of INT_MAX
    // - 150.
    const Case cases[] = {
        // Overlapping corners.
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        // One inside the other.
        {{0, 0, 100, 100}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        // Touching at a vertical line: zero wide, not all zeros.
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},
        // Touching at a horizontal line.
        {{0, 0, 10, 10}, {2, 10, 3, 3}, {2, 10, 3, 0}},
        // Apart by one pixel.
        {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {0, -6, 5, 5}, {0, 0, 0, 0}},
        // Negative coordinates.
        {{-20, -20, 15, 15}, {-10, -10, 50, 50}, {-10, -10, 5, 5}},
        // An empty rectangle inside another stays an empty rectangle at its place.
        {{3, 4, 0, 0}, {0, 0, 10, 10}, {3, 4, 0, 0}},
        // Rectangles that reach to the end of the int range do not wrap around.
        {{0, 0, INT_MAX, INT_MAX}, {10, 10, 5, 5}, {10, 10, 5, 5}},
        {{100, 100, INT_MAX, INT_MAX},
         {-50, -50, INT_MAX, INT_MAX},
         {100, 100, INT_MAX - 150, INT_MAX - 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.a.mX << "," << c.a.mY << "," << c.a.mWidth << "," << c.a.mHeight << " and "
                     << c.b.mX << "," << c.b.mY << "," << c.b.mWidth << "," << c.b.mHeight);
        EXPECT_EQ(c.a.Intersection(c.b), c.expected);
        EXPECT_EQ(c.b.Intersection(c.a), c.expected);
    }
}

TEST(IntRect, ContainsExcludesRightAndBottomEdges)
{
    // Covers columns 10 to 14 and rows 20 to 22; 10 + 5 = 15 is the first column outside.
    const IntRect r(10, 20, 5, 3);
    EXPECT_TRUE(r.Contains(10, 20));
    EXPECT_TRUE(r.Contains(14, 22));
    EXPECT_FALSE(r.Contains(15, 22));
    EXPECT_FALSE(r.Contains(14, 23));
    EXPECT_FALSE(r.Contains(9, 20));
    // INT_MAX - 1 is the last column of a rectangle that starts at 0 and is INT_MAX wide.
    EXPECT_TRUE(IntRect(0, 0, INT_MAX, INT_MAX).Contains(INT_MAX - 1, 5));
}

TEST(RealRect, Intersection)
{
    struct Case
    {
        RealRect a;
        RealRect b;
        RealRect expected;
    };
    // All the numbers are multiples of one half, which doubles hold exactly, so the results can be
    // compared without a tolerance. A gap of half a unit already counts as apart.
    const Case cases[] = {
        {{0.0, 0.0, 10.0, 10.0}, {2.5, 2.5, 10.0, 10.0}, {2.5, 2.5, 7.5, 7.5}},
        {{0.0, 0.0, 10.0, 10.0}, {10.0, 0.0, 5.0, 5.0}, {10.0, 0.0, 0.0, 5.0}},
        {{0.0, 0.0, 10.0, 10.0}, {10.5, 0.0, 5.0, 5.0}, {0.0, 0.0, 0.0, 0.0}},
        {{-1.5, -1.5, 1.0, 1.0}, {-1.0, -1.0, 1.0, 1.0}, {-1.0, -1.0, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Intersection(c.b), c.expected);
        EXPECT_EQ(c.b.Intersection(c.a), c.expected);
    }
}

TEST(Ratio, SetReducesByTheSignedDivisor)
{
    struct Case
    {
        int numerator;
        int denominator;
        int expectedNumerator;
        int expectedDenominator;
    };
    // The divisor carries a sign, so a negative denominator is a valid result. -640:480 is divided
    // by -160 and 640:-480 by 160, and both become 4:-3. With one side zero the divisor is the
    // other side, so -4:0 becomes 1:0.
    const Case cases[] = {
        {640, 480, 4, 3},   {1920, 1080, 16, 9}, {1024, 768, 4, 3},  {7, 5, 7, 5},
        {4, 0, 1, 0},       {0, 5, 0, 1},        {-640, 480, 4, -3}, {640, -480, 4, -3},
        {-640, -480, 4, 3}, {-4, 0, 1, 0},       {3, 3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numerator << ":" << c.denominator);
        Ratio r;
        r.Set(c.numerator, c.denominator);
        EXPECT_EQ(r.mNumerator, c.expectedNumerator);
        EXPECT_EQ(r.mDenominator, c.expectedDenominator);
    }
}

TEST(Ratio, DefaultsToOneAndBothZeroKeepsTheRatio)
{
    Ratio r;
    EXPECT_EQ(r, Ratio(1, 1));
    r.Set(4, 3);
    // Two zeros have no divisor to reduce by, so the 4:3 set before has to survive the call.
    r.Set(0, 0);
    EXPECT_EQ(r.mNumerator, 4);
    EXPECT_EQ(r.mDenominator, 3);
}

} // namespace
} // namespace Kesto
