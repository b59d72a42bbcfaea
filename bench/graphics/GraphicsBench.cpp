// Memory-image drawing against pixman and memcpy on identical bytes: a 128x128 sprite with
// soft edges drawn onto a 1024x768 ARGB screen. Each family reports ns per pixel; after the
// run the ratios ours/pixman and ours/memcpy are printed.

#include "engine/graphics/MemoryImage.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <pixman.h>
#include <string>
#include <vector>

namespace {

using Kesto::ColorRgba;
using Kesto::IntRect;
using Kesto::MemoryImage;

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
constexpr int kSprite = 128;
constexpr int kStretched = 192; // 1.5 times the sprite
// At 301 the rows start 1204 bytes in, which is not a multiple of 16. Even the stretched sprite
// ends at column 492 and row 398, so nothing is clipped.
constexpr int kX = 301;
constexpr int kY = 207;

// A disc with a soft rim over a colour ramp. Channels never exceed alpha, so the same bytes are
// valid as pixman's premultiplied ARGB too.
std::vector<uint32_t> MakeSprite()
{
    std::vector<uint32_t> pixels(size_t(kSprite) * kSprite);
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            // 63.5 is the middle of columns 0 to 127, which keeps the disc symmetric.
            const double dx = x - 63.5, dy = y - 63.5;
            const double r = std::sqrt(dx * dx + dy * dy) / 64.0;
            // Opaque within 0.8 of the radius and falling evenly to zero at the rim; r = 0.9 gives
            // 127.
            const uint32_t a = r >= 1.0 ? 0 : r < 0.8 ? 255 : uint32_t((1.0 - r) / 0.2 * 255.0);
            // Twice a coordinate is at most 254, so after the scaling by a / 255 neither ramp can
            // exceed alpha.
            const uint32_t red = (uint32_t(x) * 2 * a) / 255, green = (uint32_t(y) * 2 * a) / 255,
                           blue = a / 2;
            pixels[size_t(y) * kSprite + size_t(x)] = (a << 24) | (red << 16) | (green << 8) | blue;
        }
    }
    return pixels;
}

std::vector<uint32_t> MakeScreen()
{
    std::vector<uint32_t> pixels(size_t(kScreenW) * kScreenH);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Multiplying the index by a large odd constant scatters the colours in a repeatable way,
        // so there are no even runs to favour one implementation. Alpha is 255 everywhere.
        pixels[i] = 0xFF000000 | uint32_t(i * 2654435761u >> 8 & 0xFFFFFF);
    }
    return pixels;
}

// Each benchmark builds its own scene, but its loop does not restore the screen, so later
// iterations blend onto the result of earlier ones. The pixman scene behaves alike.
struct OurScene
{
    MemoryImage screen;
    MemoryImage sprite;

    OurScene()
    {
        const auto screenPixels = MakeScreen();
        const auto spritePixels = MakeSprite();
        screen.SetPixels(screenPixels.data(), kScreenW, kScreenH, true);
        sprite.SetPixels(spritePixels.data(), kSprite, kSprite, true);
    }
};

struct PixmanScene
{
    // The images below point into these two vectors, which therefore must keep their size and
    // outlive them.
    std::vector<uint32_t> screenPixels = MakeScreen();
    std::vector<uint32_t> spritePixels = MakeSprite();
    pixman_image_t* screen;
    pixman_image_t* sprite;

    PixmanScene()
    {
        screen =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenW, kScreenH, screenPixels.data(), kScreenW * 4);
        sprite =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, spritePixels.data(), kSprite * 4);
    }
    ~PixmanScene()
    {
        // Releases the images while their pixels still exist; the vectors go after this body.
        pixman_image_unref(screen);
        pixman_image_unref(sprite);
    }
};

void SetPixelRate(benchmark::State& state, int pixels)
{
    // Iterations times pixels, divided by time and then inverted, gives seconds per pixel. A
    // thousand blits of 16,384 pixels in 16.384 ms come out as 1 ns.
    state.counters["ns_per_pixel"] = benchmark::Counter(
        double(state.iterations()) * pixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void CopyRows(benchmark::State& state, int width, int height)
{
    auto screen = MakeScreen();
    const auto sprite = MakeSprite();
    // Packed without gaps, unlike the screen, whose rows are 1024 pixels apart; that is why the
    // copy goes row by row.
    std::vector<uint32_t> source(size_t(width) * height);
    for (size_t i = 0; i < source.size(); ++i) {
        // Repeats the sprite when more is asked for: the stretched size needs 36,864 pixels and
        // the sprite has 16,384.
        source[i] = sprite[i % sprite.size()];
    }
    for (auto _ : state) {
        for (int y = 0; y < height; ++y) {
            std::memcpy(&screen[size_t(kY + y) * kScreenW + kX], &source[size_t(y) * width],
                        size_t(width) * 4);
        }
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, width * height);
}

// Normal (alpha) blit.
void AlphaBlitOurs(benchmark::State& state)
{
    OurScene scene;
    const IntRect whole(0, 0, kSprite, kSprite);
    for (auto _ : state) {
        // The last argument selects the blend, 0 for normal here and 1 in AdditiveBlitOurs.
        scene.screen.Blit(&scene.sprite, kX, kY, whole, ColorRgba::White, 0);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, kSprite * kSprite);
}

void AlphaBlitPixman(benchmark::State& state)
{
    PixmanScene scene;
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, scene.sprite, nullptr, scene.screen, 0, 0, 0, 0, kX, kY,
                                 kSprite, kSprite);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, kSprite * kSprite);
}

// The same blit onto a screen whose flags record alpha: the general blend of every pixel.
void AlphaBlitOntoAlphaOurs(benchmark::State& state)
{
    OurScene scene;
    // The pixels from MakeScreen are all opaque, so the flags alone make this case differ from
    // AlphaBlitOurs. It has to come after the scene has filled the screen.
    scene.screen.ForceTransparencyFlags(false, true);
    const IntRect whole(0, 0, kSprite, kSprite);
    for (auto _ : state) {
        scene.screen.Blit(&scene.sprite, kX, kY, whole, ColorRgba::White, 0);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, kSprite * kSprite);
}

void AdditiveBlitOurs(benchmark::State& state)
{
    OurScene scene;
    const IntRect whole(0, 0, kSprite, kSprite);
    for (auto _ : state) {
        scene.screen.Blit(&scene.sprite, kX, kY, whole, ColorRgba::White, 1);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, kSprite * kSprite);
}

void AdditiveBlitPixman(benchmark::State& state)
{
    PixmanScene scene;
    for (auto _ : state) {
        // ADD stops at 255 in each channel, so after enough iterations the pixels under the disc's
        // colours are saturated; the sums are still computed.
        pixman_image_composite32(PIXMAN_OP_ADD, scene.sprite, nullptr, scene.screen, 0, 0, 0, 0, kX, kY,
                                 kSprite, kSprite);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, kSprite * kSprite);
}

void FillOurs(benchmark::State& state)
{
    OurScene scene;
    const IntRect rect(kX, kY, kSprite, kSprite);
    for (auto _ : state) {
        scene.screen.FillRect(rect, ColorRgba(40, 80, 120), 0);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, kSprite * kSprite);
}

void FillPixman(benchmark::State& state)
{
    PixmanScene scene;
    // The colour 40, 80, 120 with each byte doubled to 16 bits, opaque.
    const pixman_color_t color{0x2828, 0x5050, 0x7878, 0xFFFF};
    const pixman_rectangle16_t rect{kX, kY, kSprite, kSprite};
    for (auto _ : state) {
        // SRC writes the colour without reading the screen, as suits an opaque fill.
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, scene.screen, &color, 1, &rect);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, kSprite * kSprite);
}

void TranslucentFillOurs(benchmark::State& state)
{
    OurScene scene;
    const IntRect rect(kX, kY, kSprite, kSprite);
    for (auto _ : state) {
        scene.screen.FillRect(rect, ColorRgba(40, 80, 120, 128), 0);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, kSprite * kSprite);
}

void TranslucentFillPixman(benchmark::State& state)
{
    PixmanScene scene;
    // Premultiplied, as pixman expects: 40, 80, 120 at alpha 128 become 20, 40, 60, hence 0x1414,
    // 0x2828, 0x3C3C. The straight values would give too bright a fill.
    const pixman_color_t color{0x1414, 0x2828, 0x3C3C, 0x8080};
    const pixman_rectangle16_t rect{kX, kY, kSprite, kSprite};
    for (auto _ : state) {
        pixman_image_fill_rectangles(PIXMAN_OP_OVER, scene.screen, &color, 1, &rect);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, kSprite * kSprite);
}

void StretchOurs(benchmark::State& state)
{
    OurScene scene;
    const IntRect dest(kX, kY, kStretched, kStretched);
    const IntRect source(0, 0, kSprite, kSprite);
    // The whole screen, so the clip removes nothing and all 36,864 pixels counted below are drawn.
    const IntRect clip(0, 0, kScreenW, kScreenH);
    for (auto _ : state) {
        scene.screen.BlitStretched(&scene.sprite, dest, source, clip, ColorRgba::White, 0, false);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, kStretched * kStretched);
}

void StretchPixman(benchmark::State& state)
{
    PixmanScene scene;
    pixman_transform_t transform;
    // pixman maps destination to source, so enlarging by 1.5 takes the inverse factor, 128 / 192.
    // Set once before the loop, since the scene is used for nothing else.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(kSprite) / kStretched),
                                pixman_double_to_fixed(double(kSprite) / kStretched));
    pixman_image_set_transform(scene.sprite, &transform);
    pixman_image_set_filter(scene.sprite, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, scene.sprite, nullptr, scene.screen, 0, 0, 0, 0, kX, kY,
                                 kStretched, kStretched);
        benchmark::ClobberMemory();
    }
    // Counts destination pixels, the same measure as CopyStretched, so the two rates can be
    // compared.
    SetPixelRate(state, kStretched * kStretched);
}

void CopySprite(benchmark::State& state)
{
    CopyRows(state, kSprite, kSprite);
}

void CopyStretched(benchmark::State& state)
{
    CopyRows(state, kStretched, kStretched);
}

// The name before the slash is the family, and the part after it tells which implementation ran.
// Ratios are formed within a family, so the three names must agree up to the slash.
BENCHMARK(AlphaBlitOurs)->Name("AlphaBlit128/ours");
BENCHMARK(AlphaBlitPixman)->Name("AlphaBlit128/pixman");
BENCHMARK(CopySprite)->Name("AlphaBlit128/memcpy");
BENCHMARK(AlphaBlitOntoAlphaOurs)->Name("AlphaBlitOntoAlpha128/ours");
// The pixman screen has stored alpha in every case, so the same function serves this family and
// the one above.
BENCHMARK(AlphaBlitPixman)->Name("AlphaBlitOntoAlpha128/pixman");
BENCHMARK(CopySprite)->Name("AlphaBlitOntoAlpha128/memcpy");
BENCHMARK(AdditiveBlitOurs)->Name("AdditiveBlit128/ours");
BENCHMARK(AdditiveBlitPixman)->Name("AdditiveBlit128/pixman");
BENCHMARK(CopySprite)->Name("AdditiveBlit128/memcpy");
BENCHMARK(FillOurs)->Name("Fill128/ours");
BENCHMARK(FillPixman)->Name("Fill128/pixman");
// The copy moves the same 128 by 128 pixels whatever the blend, so one function is registered
// again for each family of that size.
BENCHMARK(CopySprite)->Name("Fill128/memcpy");
BENCHMARK(TranslucentFillOurs)->Name("TranslucentFill128/ours");
BENCHMARK(TranslucentFillPixman)->Name("TranslucentFill128/pixman");
BENCHMARK(CopySprite)->Name("TranslucentFill128/memcpy");
BENCHMARK(StretchOurs)->Name("FilteredStretch128x1.5/ours");
BENCHMARK(StretchPixman)->Name("FilteredStretch128x1.5/pixman");
// The stretched family needs the larger copy, matching its 192 by 192 destination.
BENCHMARK(CopyStretched)->Name("FilteredStretch128x1.5/memcpy");

} // namespace
