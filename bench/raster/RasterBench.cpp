// The software triangle path against pixman's transformed composite and SDL's software
// renderer on the same work: a 256x256 image scaled 1.5 and rotated 30 degrees onto a
// 1024x768 screen (point sampled opaque, bilinear blended, tinted), and a full-screen
// identity quad, with memcpy of the screen as the floor; each on a 32-bit 888 screen and on
// 16-bit 565 and 555 screens. The full-screen quad also goes against pixman filtering the same
// short texture step as ours (pixman_bilinear). Untextured quads shaded by translucent vertex
// colours go against SDL's geometry with vertex colours and, as pixman has no shading, against
// its composite of the same two triangles in one translucent colour. Each family prints pixels
// per second; the ratios against ours are printed at the end.
#include "bench/common/BenchRunner.h"
#include "engine/raster/TriangleRaster.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <pixman.h>
#include <string>
#include <vector>

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kImageSize = 256;
constexpr double kScale = 1.5;
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;

struct Pixels
{
    int width;
    int height;
    std::vector<uint32_t> data;

    Pixels(int w, int h) : width(w), height(h), data(size_t(w) * size_t(h)) {}
};

// A picture with soft alpha edges and translucent stripes (or fully opaque).
Pixels MakeImage(int size, bool opaque)
{
    Pixels image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint32_t alpha = 255;
            if (!opaque) {
                const int edge = std::min(std::min(x, y), std::min(size - 1 - x, size - 1 - y));
                alpha = edge < 16 ? uint32_t(edge * 16) : ((x / 32 + y / 32) % 3 == 0 ? 128u : 255u);
            }
            const uint32_t r = uint32_t(x * 255 / size);
            const uint32_t g = uint32_t(y * 255 / size);
            const uint32_t b = uint32_t((x ^ y) & 0xFF);
            // Premultiplied for pixman and SDL's sake doesn't matter for timing; keep straight.
            image.data[size_t(y * size + x)] = (alpha << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return image;
}

Pixels MakeScreen()
{
    Pixels screen(kScreenWidth, kScreenHeight);
    for (size_t i = 0; i < screen.data.size(); ++i) {
        screen.data[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    }
    return screen;
}

int BytesPerPixel(int format)
{
    return format == Kesto::kRasterFormat565 || format == Kesto::kRasterFormat555 ? 2 : 4;
}

int ScreenPitch(int format)
{
    return kScreenWidth * BytesPerPixel(format);
}

pixman_format_code_t PixmanScreenFormat(int format)
{
    switch (format) {
    case Kesto::kRasterFormat565:
        return PIXMAN_r5g6b5;
    case Kesto::kRasterFormat555:
        return PIXMAN_x1r5g5b5;
    default:
        return PIXMAN_x8r8g8b8;
    }
}

Uint32 SdlScreenFormat(int format)
{
    switch (format) {
    case Kesto::kRasterFormat565:
        return SDL_PIXELFORMAT_RGB565;
    case Kesto::kRasterFormat555:
        return SDL_PIXELFORMAT_RGB555;
    default:
        return SDL_PIXELFORMAT_RGB888;
    }
}

struct Corner
{
    float x, y, u, v;
};

// The image's corners on screen: scaled and rotated about the screen's centre, or placed
// one to one at the origin.
std::vector<Corner> Corners(int size, bool transformed)
{
    std::vector<Corner> corners;
    for (int corner = 0; corner < 4; ++corner) {
        const double sx = (corner & 1) != 0 ? size : 0;
        const double sy = (corner & 2) != 0 ? size : 0;
        double x = sx;
        double y = sy;
        if (transformed) {
            const double cx = (sx - size / 2.0) * kScale;
            const double cy = (sy - size / 2.0) * kScale;
            x = kScreenWidth / 2.0 + cx * std::cos(kAngle) - cy * std::sin(kAngle);
            y = kScreenHeight / 2.0 + cx * std::sin(kAngle) + cy * std::cos(kAngle);
        }
        corners.push_back({float(x), float(y), float(sx / size), float(sy / size)});
    }
    return corners;
}

int64_t CoveredPixels(int size, bool transformed)
{
    return transformed ? int64_t(size * kScale) * int64_t(size * kScale) : int64_t(size) * size;
}

struct Case
{
    bool opaque;
    bool smooth;
    Kesto::ColorRgba color;
    bool transformed;
    int size;
    int format = Kesto::kRasterFormat888;

    constexpr Case On(int screenFormat) const
    {
        Case c = *this;
        c.format = screenFormat;
        return c;
    }
};

constexpr Case kPointOpaque{true, false, Kesto::ColorRgba(255, 255, 255, 255), true, kImageSize};
constexpr Case kBilinearBlend{false, true, Kesto::ColorRgba(255, 255, 255, 255), true, kImageSize};
constexpr Case kTinted{false, true, Kesto::ColorRgba(255, 160, 80, 192), true, kImageSize};
constexpr Case kFullScreen{false, true, Kesto::ColorRgba(255, 255, 255, 255), false, 0};

void Ours(benchmark::State& state, Case c)
{
    Kesto::InitTriRasterTable();
    const int w = c.size != 0 ? c.size : kScreenWidth;
    const int h = c.size != 0 ? c.size : kScreenHeight;
    Pixels image = c.size != 0 ? MakeImage(c.size, c.opaque) : Pixels(w, h);
    if (c.size == 0) {
        const Pixels tile = MakeImage(kImageSize, c.opaque);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                image.data[size_t(y * w + x)] =
                    tile.data[size_t((y % kImageSize) * kImageSize + x % kImageSize)];
            }
        }
    }
    Pixels screen = MakeScreen();
    const Kesto::RasterTexture texture{w, h, image.data.data(), !c.opaque, !c.opaque};
    std::vector<Kesto::TriVertex> strip;
    for (int i = 0; i < 4; ++i) {
        const double sx = (i & 1) != 0 ? w : 0;
        const double sy = (i & 2) != 0 ? h : 0;
        double x = sx;
        double y = sy;
        if (c.transformed) {
            const double cx = (sx - w / 2.0) * kScale;
            const double cy = (sy - h / 2.0) * kScale;
            x = kScreenWidth / 2.0 + cx * std::cos(kAngle) - cy * std::sin(kAngle);
            y = kScreenHeight / 2.0 + cx * std::sin(kAngle) + cy * std::cos(kAngle);
        }
        strip.push_back({float(x - 0.5), float(y - 0.5), float(sx / w), float(sy / h), 0xFFFFFFFFu});
    }
    for (auto _ : state) {
        Kesto::DrawTriangleStrip(strip.data(), 4, &texture, c.color, 0,
                                 Kesto::IntRect(0, 0, kScreenWidth, kScreenHeight), screen.data.data(),
                                 ScreenPitch(c.format), c.format, c.smooth, false);
        benchmark::DoNotOptimize(screen.data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() *
                            (c.size != 0 ? CoveredPixels(c.size, true) : int64_t(w) * h));
}

pixman_fixed_t Fixed(double v)
{
    return pixman_double_to_fixed(v);
}

// How pixman maps the screen onto the picture. kPlain: as the case says (one to one for the
// full-screen quad, where pixman's identity fast path copies and blends without filtering).
// kShortStep: the full-screen quad as ours draws it, each pixel a step of one unit (1/65536) short
// of a texel from the last, so the samples drift off the texel centres and every pixel is
// filtered, with pixman's bilinear filter doing the same work as ours.
enum class PixmanMapping { kPlain, kShortStep };

void Pixman(benchmark::State& state, Case c, PixmanMapping mapping)
{
    const int w = c.size != 0 ? c.size : kScreenWidth;
    const int h = c.size != 0 ? c.size : kScreenHeight;
    Pixels image = MakeImage(c.size != 0 ? c.size : kImageSize, c.opaque);
    if (c.size == 0) {
        Pixels big(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                big.data[size_t(y * w + x)] =
                    image.data[size_t((y % kImageSize) * kImageSize + x % kImageSize)];
            }
        }
        image = big;
    }
    Pixels screen = MakeScreen();
    pixman_image_t* source = pixman_image_create_bits(c.opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, w, h,
                                                      image.data.data(), w * 4);
    pixman_image_t* destination = pixman_image_create_bits(
        PixmanScreenFormat(c.format), kScreenWidth, kScreenHeight, screen.data.data(), ScreenPitch(c.format));
    pixman_image_set_filter(source, c.smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    if (mapping == PixmanMapping::kShortStep) {
        // Pixel x samples the picture at (x + 0.5) * 65535 / 65536: the first pixel on its
        // texel's centre, the last 1.6 % of a texel short of its own, as ours.
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_fixed_1 - 1;
        t.matrix[1][1] = pixman_fixed_1 - 1;
        pixman_image_set_transform(source, &t);
    }
    int boxX = 0;
    int boxY = 0;
    int boxW = kScreenWidth;
    int boxH = kScreenHeight;
    if (c.transformed) {
        // Destination to source: undo the rotation and the scale about the screen centre.
        const double cs = std::cos(kAngle) / kScale;
        const double sn = std::sin(kAngle) / kScale;
        const double cx = kScreenWidth / 2.0;
        const double cy = kScreenHeight / 2.0;
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = Fixed(cs);
        t.matrix[0][1] = Fixed(sn);
        t.matrix[0][2] = Fixed(-cs * cx - sn * cy + w / 2.0);
        t.matrix[1][0] = Fixed(-sn);
        t.matrix[1][1] = Fixed(cs);
        t.matrix[1][2] = Fixed(sn * cx - cs * cy + h / 2.0);
        pixman_image_set_transform(source, &t);
        // Composite over the quad's bounding box.
        const std::vector<Corner> corners = Corners(c.size, true);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Corner& k : corners) {
            x0 = std::min(x0, k.x);
            y0 = std::min(y0, k.y);
            x1 = std::max(x1, k.x);
            y1 = std::max(y1, k.y);
        }
        boxX = int(x0);
        boxY = int(y0);
        boxW = int(std::ceil(x1)) - boxX;
        boxH = int(std::ceil(y1)) - boxY;
    }
    pixman_image_t* mask = nullptr;
    if (c.color != Kesto::ColorRgba::White) {
        const pixman_color_t tint{uint16_t(c.color.mRed * 257), uint16_t(c.color.mGreen * 257),
                                  uint16_t(c.color.mBlue * 257), uint16_t(c.color.mAlpha * 257)};
        mask = pixman_image_create_solid_fill(&tint);
        pixman_image_set_component_alpha(mask, 1);
    }
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, source, mask, destination, boxX, boxY, 0, 0, boxX, boxY,
                                 boxW, boxH);
        benchmark::DoNotOptimize(screen.data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() *
                            (c.size != 0 ? CoveredPixels(c.size, true) : int64_t(w) * h));
    if (mask != nullptr) {
        pixman_image_unref(mask);
    }
    pixman_image_unref(destination);
    pixman_image_unref(source);
}

void PixmanPlain(benchmark::State& state, Case c)
{
    Pixman(state, c, PixmanMapping::kPlain);
}

void PixmanShortStep(benchmark::State& state, Case c)
{
    Pixman(state, c, PixmanMapping::kShortStep);
}

// Bands of 256 rows: each triangle's doubled area in half pixels (about 1024 x 512 x 2) times
// 1024 texels stays below 2^31.
constexpr int kSdlBands = 3;

void Sdl(benchmark::State& state, Case c)
{
    const int w = c.size != 0 ? c.size : kScreenWidth;
    const int h = c.size != 0 ? c.size : kScreenHeight;
    Pixels image = MakeImage(c.size != 0 ? c.size : kImageSize, c.opaque);
    if (c.size == 0) {
        Pixels big(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                big.data[size_t(y * w + x)] =
                    image.data[size_t((y % kImageSize) * kImageSize + x % kImageSize)];
            }
        }
        image = big;
    }
    Pixels screen = MakeScreen();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(
        screen.data.data(), kScreenWidth, kScreenHeight, 8 * BytesPerPixel(c.format), ScreenPitch(c.format),
        SdlScreenFormat(c.format));
    SDL_Surface* picture =
        SDL_CreateRGBSurfaceWithFormatFrom(image.data.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = target != nullptr ? SDL_CreateSoftwareRenderer(target) : nullptr;
    SDL_Texture* texture = renderer != nullptr ? SDL_CreateTextureFromSurface(renderer, picture) : nullptr;
    if (texture == nullptr) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_SetTextureBlendMode(texture, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, c.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        std::vector<SDL_Vertex> vertices;
        const SDL_Color color{Uint8(c.color.mRed), Uint8(c.color.mGreen), Uint8(c.color.mBlue),
                              Uint8(c.color.mAlpha)};
        std::vector<int> indices;
        if (c.size != 0) {
            for (const Corner& k : Corners(c.size, true)) {
                vertices.push_back({{k.x, k.y}, color, {k.u, k.v}});
            }
            indices = {0, 1, 2, 1, 3, 2};
        } else {
            // SDL 2.26's software geometry keeps a triangle's third texel coordinate times its
            // doubled area (in half pixels) in a 32-bit int: a screen-sized triangle whose third
            // corner lies more than about 680 texels down or across overflows it, and its pixels
            // then read texels at wrapped-around places, past the end of SDL's copy of the
            // picture too (valgrind shows it; where the allocator puts that copy decides whether
            // it crashes). The picture goes to SDL as horizontal bands, each two triangles small
            // enough to stay in range, all in one call: the same quad, the same work.
            for (int band = 0; band <= kSdlBands; ++band) {
                const float v = float(band) / kSdlBands;
                vertices.push_back({{0.0f, v * float(h)}, color, {0.0f, v}});
                vertices.push_back({{float(w), v * float(h)}, color, {1.0f, v}});
            }
            for (int band = 0; band < kSdlBands; ++band) {
                const int top = 2 * band;
                indices.insert(indices.end(), {top, top + 1, top + 2, top + 1, top + 3, top + 2});
            }
        }
        for (auto _ : state) {
            SDL_RenderGeometry(renderer, texture, vertices.data(), int(vertices.size()), indices.data(),
                               int(indices.size()));
            SDL_RenderFlush(renderer);
            benchmark::DoNotOptimize(screen.data.data());
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() *
                                (c.size != 0 ? CoveredPixels(c.size, true) : int64_t(w) * h));
    }
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
    }
    SDL_FreeSurface(picture);
    SDL_FreeSurface(target);
}

void Memcpy(benchmark::State& state, int format)
{
    const Pixels from = MakeScreen();
    Pixels to(kScreenWidth, kScreenHeight);
    for (auto _ : state) {
        std::memcpy(to.data.data(), from.data.data(), size_t(ScreenPitch(format)) * kScreenHeight);
        benchmark::DoNotOptimize(to.data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kScreenWidth) * kScreenHeight);
}

// An untextured quad, the image's corners scaled and rotated as above, shaded from four
// translucent vertex colours (alpha 192, so every pixel blends).
constexpr uint32_t kShadedCorners[4] = {0xC0FF4020u, 0xC020FF40u, 0xC04020FFu, 0xC0FFFFFFu};

void OursShaded(benchmark::State& state, int format)
{
    Kesto::InitTriRasterTable();
    Pixels screen = MakeScreen();
    const std::vector<Corner> corners = Corners(kImageSize, true);
    std::vector<Kesto::TriVertex> strip;
    for (int i = 0; i < 4; ++i) {
        const Corner& k = corners[size_t(i)];
        strip.push_back({k.x - 0.5f, k.y - 0.5f, 0, 0, kShadedCorners[i]});
    }
    for (auto _ : state) {
        Kesto::DrawTriangleStrip(strip.data(), 4, nullptr, Kesto::ColorRgba::White, 0,
                                 Kesto::IntRect(0, 0, kScreenWidth, kScreenHeight), screen.data.data(),
                                 ScreenPitch(format), format, false, true);
        benchmark::DoNotOptimize(screen.data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CoveredPixels(kImageSize, true));
}

void SdlShaded(benchmark::State& state, int format)
{
    Pixels screen = MakeScreen();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(screen.data.data(), kScreenWidth, kScreenHeight,
                                                             8 * BytesPerPixel(format), ScreenPitch(format),
                                                             SdlScreenFormat(format));
    SDL_Renderer* renderer = target != nullptr ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (renderer == nullptr) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        const std::vector<Corner> corners = Corners(kImageSize, true);
        std::vector<SDL_Vertex> vertices;
        for (int i = 0; i < 4; ++i) {
            const uint32_t c = kShadedCorners[i];
            const SDL_Color color{Uint8(c >> 16), Uint8(c >> 8), Uint8(c), Uint8(c >> 24)};
            vertices.push_back({{corners[size_t(i)].x, corners[size_t(i)].y}, color, {0, 0}});
        }
        const int indices[6] = {0, 1, 2, 1, 3, 2};
        for (auto _ : state) {
            SDL_RenderGeometry(renderer, nullptr, vertices.data(), 4, indices, 6);
            SDL_RenderFlush(renderer);
            benchmark::DoNotOptimize(screen.data.data());
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * CoveredPixels(kImageSize, true));
        SDL_DestroyRenderer(renderer);
    }
    SDL_FreeSurface(target);
}

// pixman has no per-vertex colours: the same two triangles in one translucent colour.
void PixmanShaded(benchmark::State& state, int format)
{
    Pixels screen = MakeScreen();
    pixman_image_t* destination = pixman_image_create_bits(
        PixmanScreenFormat(format), kScreenWidth, kScreenHeight, screen.data.data(), ScreenPitch(format));
    const pixman_color_t color{0xFFFF, 0x8080, 0x4040, 0xC0C0};
    pixman_image_t* source = pixman_image_create_solid_fill(&color);
    const std::vector<Corner> corners = Corners(kImageSize, true);
    auto point = [&](int i) {
        return pixman_point_fixed_t{pixman_double_to_fixed(corners[size_t(i)].x),
                                    pixman_double_to_fixed(corners[size_t(i)].y)};
    };
    const pixman_triangle_t triangles[2] = {{point(0), point(1), point(2)}, {point(1), point(3), point(2)}};
    for (auto _ : state) {
        pixman_composite_triangles(PIXMAN_OP_OVER, source, destination, PIXMAN_a8, 0, 0, 0, 0, 2, triangles);
        benchmark::DoNotOptimize(screen.data.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CoveredPixels(kImageSize, true));
    pixman_image_unref(source);
    pixman_image_unref(destination);
}

// One family per operation and screen format: ours, pixman, SDL (and memcpy for the
// full-screen quad).
void RegisterFamily(const std::string& operation, const Case& c)
{
    benchmark::RegisterBenchmark((operation + "/ours").c_str(), Ours, c);
    benchmark::RegisterBenchmark((operation + "/pixman").c_str(), PixmanPlain, c);
    benchmark::RegisterBenchmark((operation + "/sdl").c_str(), Sdl, c);
}

void RegisterAll()
{
    struct Screen
    {
        const char* suffix;
        int format;
    };
    const Screen screens[] = {{"", Kesto::kRasterFormat888},
                              {"To565", Kesto::kRasterFormat565},
                              {"To555", Kesto::kRasterFormat555}};
    for (const Screen& screen : screens) {
        const std::string to = screen.suffix;
        RegisterFamily("RotatePointOpaque256" + to, kPointOpaque.On(screen.format));
        RegisterFamily("RotateBilinearBlend256" + to, kBilinearBlend.On(screen.format));
        RegisterFamily("RotateTintedBilinearBlend256" + to, kTinted.On(screen.format));
        RegisterFamily("FullScreenQuad1024x768" + to, kFullScreen.On(screen.format));
        // The reference that does ours' work: the same short step, bilinear filtered. The plain
        // pixman member above, an unfiltered one-to-one blend, stays for information.
        benchmark::RegisterBenchmark(("FullScreenQuad1024x768" + to + "/pixman_bilinear").c_str(),
                                     PixmanShortStep, kFullScreen.On(screen.format));
        benchmark::RegisterBenchmark(("FullScreenQuad1024x768" + to + "/memcpy").c_str(), Memcpy,
                                     screen.format);
        const std::string shaded = "ShadedQuad384" + (to.empty() ? std::string("To888") : to);
        benchmark::RegisterBenchmark((shaded + "/ours").c_str(), OursShaded, screen.format);
        benchmark::RegisterBenchmark((shaded + "/pixman").c_str(), PixmanShaded, screen.format);
        benchmark::RegisterBenchmark((shaded + "/sdl").c_str(), SdlShaded, screen.format);
    }
    // Shaded into a memory image that keeps its own alpha (no pixman or SDL counterpart).
    benchmark::RegisterBenchmark("ShadedQuad384To8888/ours", OursShaded, int(Kesto::kRasterFormat8888));
}

} // namespace

int main(int argc, char** argv)
{
    RegisterAll();
    return Kesto::Bench::RunBenchmarks(argc, argv);
}
