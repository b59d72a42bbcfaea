// Drawing into 5-6-5 and 8-8-8 display surfaces against pixman (OVER onto r5g6b5 and
// x8r8g8b8, the opaque sprite in the screen's own format as ours has it, fills with pixman_fill), and the
// present's frame conversion against SDL_ConvertPixels, on identical bytes. Ratios ours/other are printed
// after the run. Run with SDL_VIDEODRIVER=dummy where there is no screen (the whole-present family needs a
// window; so do the presents of a page turn's changed area and the scaled presents).

#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "platform/display/DisplayHost.h"
#include "platform/display/FrameConvert.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <pixman.h>
#include <string>
#include <vector>

namespace {

using Kesto::ColorRgba;
using Kesto::DDImage;
using Kesto::DDInterface;
using Kesto::IntRect;
using Kesto::MemoryImage;
namespace Platform = Kesto::Platform;

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
constexpr int kSprite = 128;
constexpr int kX = 301;
constexpr int kY = 207;

// A disc with a soft rim over a colour ramp: transparent corners, a partial rim, an opaque
// middle. Channels never exceed alpha, so the bytes are valid premultiplied ARGB for pixman.
std::vector<uint32_t> MakeSprite(bool opaque)
{
    std::vector<uint32_t> pixels(size_t(kSprite) * kSprite);
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            const double dx = x - 63.5, dy = y - 63.5;
            const double r = std::sqrt(dx * dx + dy * dy) / 64.0;
            const uint32_t a = opaque     ? 255
                               : r >= 1.0 ? 0
                               : r < 0.8  ? 255
                                          : uint32_t((1.0 - r) / 0.2 * 255.0);
            const uint32_t red = (uint32_t(x) * 2 * a) / 255, green = (uint32_t(y) * 2 * a) / 255,
                           blue = a / 2;
            pixels[size_t(y) * kSprite + size_t(x)] = (a << 24) | (red << 16) | (green << 8) | blue;
        }
    }
    return pixels;
}

// Our display, its screen surface and the sprites, in one depth.
struct OurScene
{
    Platform::FakeDisplayHost host;
    std::unique_ptr<DDInterface> display;
    MemoryImage opaque;
    MemoryImage alpha;

    explicit OurScene(int depth)
    {
        host.desktop.bitsPerPixel = depth;
        display = std::make_unique<DDInterface>(nullptr, &host);
        display->mRequest.width = kScreenW;
        display->mRequest.height = kScreenH;
        display->Init(nullptr, true);
        const auto o = MakeSprite(true);
        const auto a = MakeSprite(false);
        opaque.SetPixels(o.data(), kSprite, kSprite, true);
        alpha.SetPixels(a.data(), kSprite, kSprite, true);
        // The tables are built once, on first use: build them before timing.
        DDImage& screen = *display->GetScreenImage();
        screen.Blit(&opaque, 0, 0, IntRect(0, 0, kSprite, kSprite), ColorRgba::White, 0);
        screen.Blit(&alpha, 0, 0, IntRect(0, 0, kSprite, kSprite), ColorRgba::White, 0);
    }
    DDImage& Screen() { return *display->GetScreenImage(); }
};

OurScene& Scene(int depth)
{
    static OurScene s16(16);
    static OurScene s32(32);
    return depth == 16 ? s16 : s32;
}

struct PixmanScene
{
    std::vector<uint32_t> screenBits;
    pixman_image_t* screen = nullptr;
    std::vector<uint32_t> opaqueBits;
    std::vector<uint32_t> alphaBits;
    std::vector<uint16_t> opaque565Bits;
    // The opaque sprite in the screen's own format (x8r8g8b8 or r5g6b5): ours copies a native
    // copy of the sprite made once, so pixman gets the same head start and copies too.
    pixman_image_t* opaque = nullptr;
    pixman_image_t* alpha = nullptr;
    int bpp;

    explicit PixmanScene(int depth) : bpp(depth)
    {
        screenBits.assign(size_t(kScreenW) * kScreenH, 0);
        screen = pixman_image_create_bits(depth == 16 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8, kScreenW, kScreenH,
                                          screenBits.data(), kScreenW * depth / 8);
        opaqueBits = MakeSprite(true);
        alphaBits = MakeSprite(false);
        if (depth == 16) {
            for (uint32_t p : opaqueBits) {
                opaque565Bits.push_back(
                    uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x7E0) | ((p >> 3) & 0x1F)));
            }
            opaque = pixman_image_create_bits(PIXMAN_r5g6b5, kSprite, kSprite,
                                              reinterpret_cast<uint32_t*>(opaque565Bits.data()), kSprite * 2);
        } else {
            opaque =
                pixman_image_create_bits(PIXMAN_x8r8g8b8, kSprite, kSprite, opaqueBits.data(), kSprite * 4);
        }
        alpha = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, alphaBits.data(), kSprite * 4);
    }
};

PixmanScene& Pixman(int depth)
{
    static PixmanScene p16(16);
    static PixmanScene p32(32);
    return depth == 16 ? p16 : p32;
}

void PerPixel(benchmark::State& state, double pixels)
{
    state.counters["ns_per_pixel"] = benchmark::Counter(
        double(state.iterations()) * pixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FillOurs(benchmark::State& state, int depth)
{
    DDImage& screen = Scene(depth).Screen();
    int i = 0;
    for (auto _ : state) {
        screen.FillRect(IntRect(kX, kY, kSprite, kSprite), ColorRgba(40, 80, i++ & 0xFF), 0);
    }
    PerPixel(state, kSprite * kSprite);
}

void FillPixman(benchmark::State& state, int depth)
{
    PixmanScene& p = Pixman(depth);
    uint32_t i = 0;
    for (auto _ : state) {
        pixman_fill(p.screenBits.data(), kScreenW * depth / 32, depth, kX, kY, kSprite, kSprite,
                    0x2850 + (i++ & 0xFF));
        benchmark::ClobberMemory();
    }
    PerPixel(state, kSprite * kSprite);
}

void BlitOurs(benchmark::State& state, int depth, bool opaque)
{
    OurScene& s = Scene(depth);
    MemoryImage& sprite = opaque ? s.opaque : s.alpha;
    DDImage& screen = s.Screen();
    for (auto _ : state) {
        screen.Blit(&sprite, kX, kY, IntRect(0, 0, kSprite, kSprite), ColorRgba::White, 0);
    }
    PerPixel(state, kSprite * kSprite);
}

void BlitPixman(benchmark::State& state, int depth, bool opaque)
{
    PixmanScene& p = Pixman(depth);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, opaque ? p.opaque : p.alpha, nullptr, p.screen, 0, 0, 0, 0,
                                 kX, kY, kSprite, kSprite);
        benchmark::ClobberMemory();
    }
    PerPixel(state, kSprite * kSprite);
}

struct Frame
{
    Platform::Surface surface;
    std::vector<uint32_t> out;

    explicit Frame(int depth)
        : surface(kScreenW, kScreenH,
                  depth == 16 ? Platform::SurfacePixelFormat::Rgb565()
                              : Platform::SurfacePixelFormat::Xrgb8888(),
                  0),
          out(size_t(kScreenW) * kScreenH)
    {
        for (int y = 0; y < kScreenH; ++y) {
            for (int x = 0; x < kScreenW; ++x) {
                surface.SetPixel(x, y, uint32_t(y * kScreenW + x) * 2654435761u >> 7);
            }
        }
    }
};

Frame& FrameOf(int depth)
{
    static Frame f16(16);
    static Frame f32(32);
    return depth == 16 ? f16 : f32;
}

void ConvertOurs(benchmark::State& state, int depth)
{
    Frame& f = FrameOf(depth);
    for (auto _ : state) {
        Platform::ConvertToXrgb(f.surface.GetBits(), f.surface.GetPitch(), f.surface.GetFormat(),
                                f.out.data(), kScreenW * 4, kScreenW, kScreenH);
        benchmark::ClobberMemory();
    }
    PerPixel(state, double(kScreenW) * kScreenH);
}

void ConvertSdl(benchmark::State& state, int depth)
{
    Frame& f = FrameOf(depth);
    const Uint32 format = depth == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    for (auto _ : state) {
        SDL_ConvertPixels(kScreenW, kScreenH, format, f.surface.GetBits(), f.surface.GetPitch(),
                          SDL_PIXELFORMAT_ARGB8888, f.out.data(), kScreenW * 4);
        benchmark::ClobberMemory();
    }
    PerPixel(state, double(kScreenW) * kScreenH);
}

// The whole present: conversion, upload into the streaming texture, the copy into the window
// and the present, through the software renderer.
void PresentWhole(benchmark::State& state, int depth)
{
    auto window = Platform::ScratchWindow::Create(kScreenW, kScreenH);
    if (!window) {
        state.SkipWithError("no video");
        return;
    }
    auto presenter = Platform::Presenter::Create(window->GetHandle(), false, true);
    if (!presenter) {
        state.SkipWithError("no renderer");
        return;
    }
    Frame& f = FrameOf(depth);
    for (auto _ : state) {
        presenter->Compose(f.surface, {0, 0, kScreenW, kScreenH}, {0, 0, kScreenW, kScreenH}, nullptr);
        presenter->Show();
    }
    PerPixel(state, double(kScreenW) * kScreenH);
}

// A present as a page turn has them: the frame changes in a 640 x 727 area each time (filled
// with another colour, which is timed too) and the presenter is told so; the rest of the window
// keeps its picture.
void PresentTurn(benchmark::State& state, int depth)
{
    auto window = Platform::ScratchWindow::Create(kScreenW, kScreenH);
    if (!window) {
        state.SkipWithError("no video");
        return;
    }
    auto presenter = Platform::Presenter::Create(window->GetHandle(), false, true);
    if (!presenter) {
        state.SkipWithError("no renderer");
        return;
    }
    Platform::Surface surface(kScreenW, kScreenH,
                              depth == 16 ? Platform::SurfacePixelFormat::Rgb565()
                                          : Platform::SurfacePixelFormat::Xrgb8888(),
                              0);
    const Platform::SurfaceRect whole{0, 0, kScreenW, kScreenH};
    const Platform::SurfaceRect turning{308, 20, 948, 747};
    const std::vector<Platform::SurfaceRect> changed{turning};
    presenter->Compose(surface, whole, whole, nullptr);
    presenter->Show();
    uint32_t colour = 0;
    for (auto _ : state) {
        colour ^= 0x5A5A5A;
        surface.Blt(&turning, nullptr, nullptr, Platform::kBltColorFill, colour);
        presenter->Compose(surface, whole, whole, nullptr, &changed);
        presenter->Show();
    }
    PerPixel(state, double(turning.Width()) * turning.Height());
}

// Scaled presents into a 1280 x 1024 window (a full screen of that size): the 1024 x 768 frame
// shows at 1280 x 960 between bars. Each step either turns a page (the 640 x 727 area changes
// and is told) or only moves a 32 x 32 cursor. Ours goes through the presenter; the reference
// is what it did before scaling anything itself: the changed area uploaded, then the window
// cleared and the whole frame stretched onto it by the software renderer, and the cursor.
constexpr int kLargeW = 1280;
constexpr int kLargeH = 1024;
const SDL_Rect kScaledTo{0, 32, 1280, 960};

struct ScaledScene
{
    std::unique_ptr<Platform::ScratchWindow> window;
    Platform::Surface surface;
    std::vector<uint32_t> cursor = std::vector<uint32_t>(32 * 32, 0xC0FFFFFFu);
    uint32_t colour = 0;
    int step = 0;

    explicit ScaledScene(int depth)
        : window(Platform::ScratchWindow::Create(kLargeW, kLargeH)),
          surface(kScreenW, kScreenH,
                  depth == 16 ? Platform::SurfacePixelFormat::Rgb565() : Platform::SurfacePixelFormat::Xrgb8888(), 0)
    {}

    // The next frame's change: a page turn's area repainted, or nothing (the cursor moves).
    std::vector<Platform::SurfaceRect> Next(bool turn)
    {
        ++step;
        if (!turn) {
            return {};
        }
        const Platform::SurfaceRect turning{308, 20, 948, 747};
        colour ^= 0x5A5A5A;
        surface.Blt(&turning, nullptr, nullptr, Platform::kBltColorFill, colour);
        return {turning};
    }
    int CursorX() const { return 400 + (step % 2) * 7; }
};

void PresentScaledOurs(benchmark::State& state, int depth, bool turn)
{
    ScaledScene scene(depth);
    auto presenter = scene.window ? Platform::Presenter::Create(scene.window->GetHandle(), false, true) : nullptr;
    if (!presenter) {
        state.SkipWithError("no video");
        return;
    }
    const Platform::SurfaceRect whole{0, 0, kScreenW, kScreenH};
    const Platform::SurfaceRect to{kScaledTo.x, kScaledTo.y, kScaledTo.x + kScaledTo.w, kScaledTo.y + kScaledTo.h};
    Platform::CursorLayer cursor{scene.cursor.data(), 32, 32, scene.CursorX(), 300};
    presenter->Compose(scene.surface, whole, to, &cursor);
    presenter->Show();
    for (auto _ : state) {
        const std::vector<Platform::SurfaceRect> changed = scene.Next(turn);
        cursor.x = scene.CursorX();
        presenter->Compose(scene.surface, whole, to, &cursor, &changed);
        presenter->Show();
    }
    PerPixel(state, double(kScaledTo.w) * kScaledTo.h);
}

void PresentScaledWhole(benchmark::State& state, int depth, bool turn)
{
    ScaledScene scene(depth);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer =
        scene.window ? SDL_CreateRenderer(static_cast<SDL_Window*>(scene.window->GetHandle()), -1,
                                          SDL_RENDERER_SOFTWARE)
                     : nullptr;
    if (!renderer) {
        state.SkipWithError("no video");
        return;
    }
    SDL_Texture* frame =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenW, kScreenH);
    SDL_Texture* cursor = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 32, 32);
    SDL_UpdateTexture(cursor, nullptr, scene.cursor.data(), 32 * 4);
    SDL_SetTextureBlendMode(cursor, SDL_BLENDMODE_BLEND);
    auto upload = [&](const Platform::SurfaceRect& area) {
        const SDL_Rect rect{area.left, area.top, area.Width(), area.Height()};
        void* texels = nullptr;
        int pitch = 0;
        SDL_LockTexture(frame, &rect, &texels, &pitch);
        const int bytes = scene.surface.GetFormat().bitCount / 8;
        Platform::ConvertToXrgb(scene.surface.GetBits() + size_t(area.top) * scene.surface.GetPitch() +
                                    size_t(area.left) * bytes,
                                scene.surface.GetPitch(), scene.surface.GetFormat(), static_cast<uint32_t*>(texels),
                                pitch, rect.w, rect.h);
        SDL_UnlockTexture(frame);
    };
    upload({0, 0, kScreenW, kScreenH});
    for (auto _ : state) {
        for (const Platform::SurfaceRect& area : scene.Next(turn)) {
            upload(area);
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, frame, nullptr, &kScaledTo);
        const SDL_Rect cursorAt{kScaledTo.x + scene.CursorX() * 5 / 4, kScaledTo.y + 300 * 5 / 4, 40, 40};
        SDL_RenderCopy(renderer, cursor, nullptr, &cursorAt);
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyTexture(cursor);
    SDL_DestroyTexture(frame);
    SDL_DestroyRenderer(renderer);
    PerPixel(state, double(kScaledTo.w) * kScaledTo.h);
}

} // namespace

BENCHMARK_CAPTURE(FillOurs, f565, 16)->Name("Fill565_128x128/ours");
BENCHMARK_CAPTURE(FillPixman, f565, 16)->Name("Fill565_128x128/pixman");
BENCHMARK_CAPTURE(FillOurs, f888, 32)->Name("Fill888_128x128/ours");
BENCHMARK_CAPTURE(FillPixman, f888, 32)->Name("Fill888_128x128/pixman");
BENCHMARK_CAPTURE(BlitOurs, o565, 16, true)->Name("OpaqueBlit565_128x128/ours");
BENCHMARK_CAPTURE(BlitPixman, o565, 16, true)->Name("OpaqueBlit565_128x128/pixman");
BENCHMARK_CAPTURE(BlitOurs, o888, 32, true)->Name("OpaqueBlit888_128x128/ours");
BENCHMARK_CAPTURE(BlitPixman, o888, 32, true)->Name("OpaqueBlit888_128x128/pixman");
BENCHMARK_CAPTURE(BlitOurs, a565, 16, false)->Name("AlphaBlit565_128x128/ours");
BENCHMARK_CAPTURE(BlitPixman, a565, 16, false)->Name("AlphaBlit565_128x128/pixman");
BENCHMARK_CAPTURE(BlitOurs, a888, 32, false)->Name("AlphaBlit888_128x128/ours");
BENCHMARK_CAPTURE(BlitPixman, a888, 32, false)->Name("AlphaBlit888_128x128/pixman");
BENCHMARK_CAPTURE(ConvertOurs, c565, 16)->Name("Present565_1024x768/ours");
BENCHMARK_CAPTURE(ConvertSdl, c565, 16)->Name("Present565_1024x768/sdl");
BENCHMARK_CAPTURE(ConvertOurs, c888, 32)->Name("Present888_1024x768/ours");
BENCHMARK_CAPTURE(ConvertSdl, c888, 32)->Name("Present888_1024x768/sdl");
BENCHMARK_CAPTURE(PresentWhole, w565, 16)->Name("PresentWhole565_1024x768/ours");
BENCHMARK_CAPTURE(PresentWhole, w888, 32)->Name("PresentWhole888_1024x768/ours");
BENCHMARK_CAPTURE(PresentTurn, t565, 16)->Name("PresentTurn565_1024x768/ours");
BENCHMARK_CAPTURE(PresentTurn, t888, 32)->Name("PresentTurn888_1024x768/ours");
BENCHMARK_CAPTURE(PresentScaledOurs, t565, 16, true)->Name("PresentTurnScaled565_1280x1024/ours");
BENCHMARK_CAPTURE(PresentScaledWhole, t565, 16, true)->Name("PresentTurnScaled565_1280x1024/wholestretch");
BENCHMARK_CAPTURE(PresentScaledOurs, t888, 32, true)->Name("PresentTurnScaled888_1280x1024/ours");
BENCHMARK_CAPTURE(PresentScaledWhole, t888, 32, true)->Name("PresentTurnScaled888_1280x1024/wholestretch");
BENCHMARK_CAPTURE(PresentScaledOurs, c888, 32, false)->Name("PresentCursorScaled888_1280x1024/ours");
BENCHMARK_CAPTURE(PresentScaledWhole, c888, 32, false)->Name("PresentCursorScaled888_1280x1024/wholestretch");
