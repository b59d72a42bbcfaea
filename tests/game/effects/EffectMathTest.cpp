#include "game/effects/EffectMath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

// The progress of a range as the division gives it: float(min(1, (time - start) / (end - start))).
float DividedProgress(double offset, double span)
{
    double value = offset / span;
    if (!std::isfinite(value))
        value = 1.0;
    return float(std::min(1.0, value));
}

bool IsPowerOfTwo(double value)
{
    int exponent = 0;
    return std::isnormal(value) && std::frexp(value, &exponent) == 0.5;
}

// Checks one case: a refused product is fine (the caller divides); an accepted one must be the
// divided float to the bit.
bool CheckScaled(double offset, double span)
{
    float scaled = -1.0f;
    if (!ScaledFractionToFloat(offset, FractionScale(span), scaled))
        return false;
    const float divided = DividedProgress(offset, span);
    EXPECT_EQ(std::bit_cast<uint32_t>(scaled), std::bit_cast<uint32_t>(divided))
        << std::hexfloat << "offset " << offset << ", span " << span;
    return true;
}

} // namespace

TEST(EffectMath, ScaledFractionIsTheDividedFloatOrRefused)
{
    // Ordinary progress values are taken without a division.
    struct Case
    {
        double offset;
        double span;
    };
    const Case accepted[] = {{0.25, 1.0}, {0.1, 0.3}, {0.7, 2.5}, {1.0, 1.0}, {0.015625, 0.125}, {3.0, 7.0}};
    for (const Case& c : accepted)
        EXPECT_TRUE(CheckScaled(c.offset, c.span)) << c.offset << " / " << c.span;

    // Outside [2^-125, 1], or with a span whose reciprocal could lose precision: refused.
    const Case refused[] = {
        {1.5, 1.0},
        {-0.25, 1.0},
        {0.0, 1.0},
        {0x1p-130, 1.0},
        {0.5, 0.0},
        {0.5, std::numeric_limits<double>::infinity()},
        {0.5, std::numeric_limits<double>::quiet_NaN()},
        {0x1p-1030, 0x1p-1028},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
    };
    for (const Case& c : refused) {
        float result = -1.0f;
        EXPECT_FALSE(ScaledFractionToFloat(c.offset, FractionScale(c.span), result))
            << c.offset << " / " << c.span;
    }
}

TEST(EffectMath, ScaledFractionMatchesTheDivisionOnRandomRanges)
{
    // Ranges and times as timers have them: float ends, double times.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> time(-3.0f, 40.0f);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int taken = 0;
    const int cases = 200000;
    for (int i = 0; i < cases; ++i) {
        float start = time(random);
        float end = time(random);
        if (end < start)
            std::swap(start, end);
        if (start == end)
            continue;
        const double now = double(start) + unit(random) * (double(end) - double(start));
        taken += CheckScaled(now - double(start), double(end) - double(start)) ? 1 : 0;
    }
    // Refusals are rare: only products next to a tie.
    EXPECT_GT(taken, cases * 9 / 10);
}

TEST(EffectMath, ScaledFractionNextToTiesIsExactOrRefused)
{
    // Quotients on, or a rounding away from, the midpoint between two floats: the cases where a
    // product a unit off would round the other way.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(0.01f, 1.0f);
    std::uniform_real_distribution<float> span(0.05f, 30.0f);
    for (int i = 0; i < 100000; ++i) {
        const float low = value(random);
        const double tie = (double(low) + double(std::nextafter(low, 2.0f))) / 2.0;
        const double d = (i % 4 == 0) ? std::ldexp(1.0, int(random() % 8) - 3) : double(span(random));
        const double offset = std::nextafter(tie * d, (i % 3 == 0) ? 0.0 : 100.0);
        CheckScaled(offset, d);
        CheckScaled(tie * d, d);
    }
    // A span that is a power of two scales exactly, ties included (they round to even).
    EXPECT_TRUE(CheckScaled((0.5 + 0x1p-25) * 0.5, 0.5));
    EXPECT_TRUE(CheckScaled((0.75 + 0x1p-25) * 2.0, 2.0));
}

TEST(EffectMath, FractionScaleIsAPowerOfTwoExactlyForPowersOfTwo)
{
    std::mt19937_64 random(5);
    for (int i = 0; i < 100000; ++i) {
        // Doubles around powers of two and anywhere.
        const double base = std::ldexp(1.0, int(random() % 200) - 100);
        const double d = i % 2 ? std::nextafter(base, (i % 4 == 1) ? 0.0 : 1e300)
                               : std::bit_cast<double>((random() >> 12) | std::bit_cast<uint64_t>(base));
        const double scale = FractionScale(d);
        EXPECT_EQ(IsPowerOfTwo(scale), IsPowerOfTwo(d)) << std::hexfloat << d;
        EXPECT_TRUE(IsPowerOfTwo(FractionScale(base)));
    }
}

TEST(EffectMath, PowerOfTwoScaleProductIsTheDividedProgressInsideTheRange)
{
    const double kInfinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        double scale;
        bool powerOfTwo;
    };
    const Case cases[] = {
        {1.0, true},
        {0.5, true},
        {0x1p-1000, true},
        {0x1p+1000, true},
        {3.0, false},
        {1.0 / 3.0, false},
        {-0.5, false},
        {0.0, false},
        {0x1p-1074, false},
        {kInfinity, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPowerOfTwoScale(c.scale), c.powerOfTwo) << std::hexfloat << c.scale;

    // Inside a range whose span is a power of two, the product rounds as the divided progress.
    std::mt19937_64 random(11);
    for (int i = 0; i < 100000; ++i) {
        const double span = std::ldexp(1.0, int(random() % 40) - 20);
        const double scale = FractionScale(span);
        ASSERT_TRUE(IsPowerOfTwoScale(scale));
        const double offset = std::uniform_real_distribution<double>(0.0, span)(random);
        if (!(offset > 0.0 && offset < span))
            continue;
        EXPECT_EQ(std::bit_cast<uint32_t>(float(offset * scale)),
                  std::bit_cast<uint32_t>(DividedProgress(offset, span)))
            << std::hexfloat << offset << " / " << span;
    }
}
