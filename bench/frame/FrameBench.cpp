// One synthetic cafe frame at 1024x768, drawn with the engine's own calls: an opaque background,
// 150 sprites with soft alpha edges of mixed sizes, 30 additive glows, 400 glyphs of the layered
// image font and 100 of the system font, 20 rotated and scaled quads and 10 translucent fills.
// The frame goes into a memory image (CafeFrame) and, separately, into 5-6-5 and 8-8-8 display
// surfaces (CafeFrame565, CafeFrame888). Each family has ours, pixman compositing the same list
// with the nearest operators it has (SRC, OVER, ADD, solid colour through an a8 glyph mask, a
// bilinear transform), and memcpy, which writes the frame's bytes once.

#include "engine/core/Matrix3.h"
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/fonts/FontHost.h"
#include "engine/fonts/ImageFont.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/display/DisplayHost.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <pixman.h>
#include <string>
#include <vector>

namespace {

using namespace Kesto;

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
constexpr int kSprites = 150;
constexpr int kGlows = 30;
constexpr int kQuads = 20;
constexpr int kFills = 10;
constexpr int kImageFontLines = 10; // forty glyphs a line
// Two full lines of kLine and half of a third.
constexpr int kSysFontGlyphs = 100;
const std::u16string kLine = u"The quick brown fox jumps over the lazy ";

// A fixed pseudo-random sequence, so every run draws the same frame.
struct Sequence
{
    // Every Sequence starts from this seed, so a newly built list repeats the same numbers.
    uint32_t state = 12345;
    int Next(int bound)
    {
        // Unsigned arithmetic wraps, which the generator relies on. The low eight bits are dropped
        // because in a generator of this kind they repeat after short periods. The result lies in
        // 0 to bound - 1, and bound must be above zero.
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % uint32_t(bound));
    }
};

// A disc of the given size with a soft rim over a colour ramp; channels never exceed alpha, so
// the words are valid premultiplied pixels for pixman too.
std::vector<uint32_t> Disc(int size, uint32_t tint)
{
    std::vector<uint32_t> pixels(size_t(size) * size);
    // Half a pixel short of size / 2, so that opposite edges are equally far away: for size 24 it
    // is 11.5, and columns 0 and 23 match.
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x - centre, y - centre) / (size / 2.0);
            // Opaque up to 0.8 of the radius, then a straight fall to zero at the rim. At r = 0.9
            // the alpha is 0.1 / 0.2 * 255, cut to 127.
            const uint32_t a = r >= 1.0 ? 0 : r < 0.8 ? 255 : uint32_t((1.0 - r) / 0.2 * 255.0);
            // Scaling by a / 255 with rounding down is what holds each channel at or below alpha:
            // red 192 under alpha 127 becomes 95. Green is a ramp down the rows and does not come
            // from the tint.
            const uint32_t red = ((tint >> 16 & 0xFF) * a) / 255,
                           green = (uint32_t(y * 255 / size) * a) / 255, blue = ((tint & 0xFF) * a) / 255;
            pixels[size_t(y) * size + size_t(x)] = (a << 24) | (red << 16) | (green << 8) | blue;
        }
    }
    return pixels;
}

// A soft glow for additive drawing: colour falling off from the centre, alpha with it.
std::vector<uint32_t> Glow(int size)
{
    std::vector<uint32_t> pixels(size_t(size) * size);
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The corners lie about 1.4 radii out. Without the limit the square below would grow
            // again there and leave them with an alpha near 40.
            const double r = std::min(1.0, std::hypot(x - centre, y - centre) / (size / 2.0));
            // A quadratic fall: halfway out the alpha is a quarter of full, 63.
            const uint32_t a = uint32_t((1.0 - r) * (1.0 - r) * 255.0);
            // The three factors are below 255, so these words are valid premultiplied pixels as
            // well.
            pixels[size_t(y) * size + size_t(x)] =
                (a << 24) | ((a * 250 / 255) << 16) | ((a * 200 / 255) << 8) | (a * 120 / 255);
        }
    }
    return pixels;
}

std::vector<uint32_t> Background()
{
    std::vector<uint32_t> pixels(size_t(kScreenW) * kScreenH);
    for (int y = 0; y < kScreenH; ++y) {
        for (int x = 0; x < kScreenW; ++x) {
            // A checkerboard of 32 pixel tiles over a red ramp across and a green ramp down. The
            // parts are joined with OR, so nothing carries into a neighbouring channel: blue is
            // 0x40 or, on the lighter tiles, 0x60. Alpha is 255 throughout.
            pixels[size_t(y) * kScreenW + size_t(x)] =
                0xFF000000u | uint32_t(((x / 32 + y / 32) % 2) * 0x202020) |
                uint32_t((x * 255 / kScreenW) << 16) | uint32_t((y * 255 / kScreenH) << 8) | 0x40;
        }
    }
    return pixels;
}

// What each drawing of the frame is and where it goes, the same for every implementation.
struct FrameList
{
    struct Placed
    {
        // Index into spritePixels and spriteSizes. Glows store 0 here and both drawing routines
        // ignore it, as there is one glow image.
        int image;
        int x;
        int y;
    };
    struct Quad
    {
        int image;
        // The position of the quad's centre, unlike Placed, which holds the top left corner.
        float x;
        float y;
        // In radians, from 0 to 6.27, which is nearly a full turn.
        float angle;
        float scale;
    };
    struct Fill
    {
        IntRect rect;
        uint32_t color; // 0xAARRGGBB, straight
    };
    std::vector<std::vector<uint32_t>> spritePixels;
    std::vector<int> spriteSizes;
    // Filled by its initializer, so it is ready before the constructor body runs. Its size of 96
    // is repeated wherever the glow is placed, wrapped or drawn, and these must change together.
    std::vector<uint32_t> glowPixels = Glow(96);
    std::vector<Placed> sprites;
    std::vector<Placed> glows;
    std::vector<Quad> quads;
    std::vector<Fill> fills;

    FrameList()
    {
        const int sizes[] = {24, 32, 48, 64, 96, 128};
        for (int size : sizes) {
            // Adding the size changes only the blue byte, from 0x58 for 24 to 0xC0 for 128, with
            // no carry into the next one.
            spritePixels.push_back(Disc(size, 0xC08040u + uint32_t(size)));
            spriteSizes.push_back(size);
        }
        // One sequence feeds all four lists, so adding, removing or reordering a draw from it
        // moves everything placed after that point and makes earlier timings incomparable.
        Sequence random;
        for (int i = 0; i < kSprites; ++i) {
            const int image = random.Next(int(spriteSizes.size()));
            // Braces evaluate from left to right, so x is always drawn before y. The bound keeps
            // the sprite wholly on the screen: for size 128, x stays within 0 to 895.
            sprites.push_back({image, random.Next(kScreenW - spriteSizes[size_t(image)]),
                               random.Next(kScreenH - spriteSizes[size_t(image)])});
        }
        for (int i = 0; i < kGlows; ++i) {
            glows.push_back({0, random.Next(kScreenW - 96), random.Next(kScreenH - 96)});
        }
        for (int i = 0; i < kQuads; ++i) {
            // Picks images 3 to 5, the sizes 64, 96 and 128, at scales from 0.6 to 1.39. The
            // largest has a half diagonal of about 126 while centres start at 100, so a turned
            // corner can reach past the screen edge.
            quads.push_back({3 + random.Next(3), float(100 + random.Next(kScreenW - 200)),
                             float(100 + random.Next(kScreenH - 200)), float(random.Next(628)) / 100.0f,
                             0.6f + float(random.Next(80)) / 100.0f});
        }
        for (int i = 0; i < kFills; ++i) {
            // The random colour stays below 0xFFFFFF and fills just the low 24 bits, so each fill
            // keeps the alpha 0x60, 96 of 255.
            fills.push_back({IntRect(random.Next(kScreenW - 200), random.Next(kScreenH - 100), 200, 100),
                             0x60000000u | uint32_t(random.Next(0xFFFFFF))});
        }
    }
};

const FrameList& List()
{
    // Built on the first call and shared from then on, so both implementations read the very same
    // list.
    static const FrameList list;
    return list;
}

class PngHost : public FontHost
{
public:
    SharedImageHandle GetSharedImage(const std::string& file, const std::string&, bool* created) override
    {
        SharedImageHandle handle;
        if (ImageLib::ImagePtr png = ImageLib::ReadPng(file)) {
            auto* image = new MemoryImage();
            image->SetPixels(png->GetBits(), png->GetWidth(), png->GetHeight(), true);
            handle.Assign(image);
        }
        if (created) {
            *created = true;
        }
        return handle;
    }
    void ErrorBoxWide(const std::u16string&) override {}
};

// The engine's images of the frame list and the fonts.
struct OurAssets
{
    MemoryImage background;
    std::vector<std::unique_ptr<MemoryImage>> sprites;
    MemoryImage glow;
    // Must stay above imageFont, whose initializer takes its address; members are built in the
    // order of declaration.
    PngHost host;
    ImageFont imageFont{&host, KESTO_SAMPLE_FONT};
    SysFont sysFont{"DejaVu Sans", 12};

    OurAssets()
    {
        const FrameList& list = List();
        const auto bg = Background();
        background.SetPixels(bg.data(), kScreenW, kScreenH, true);
        for (size_t i = 0; i < list.spritePixels.size(); ++i) {
            sprites.push_back(std::make_unique<MemoryImage>());
            sprites.back()->SetPixels(list.spritePixels[i].data(), list.spriteSizes[i], list.spriteSizes[i],
                                      true);
        }
        glow.SetPixels(list.glowPixels.data(), 96, 96, true);
    }
};

OurAssets& Assets()
{
    // Built on first use. The benchmarks draw once before their loops, so loading the fonts and
    // filling the images falls outside the timing.
    static OurAssets assets;
    return assets;
}

// The whole frame through a Graphics on the destination image.
void DrawOurFrame(Image* destination)
{
    OurAssets& a = Assets();
    const FrameList& list = List();
    // A new Graphics for each frame starts from default state, and its construction is part of the
    // measured time.
    Graphics g(destination);
    // Covers the whole screen with opaque pixels, so nothing of the frame before shows through and
    // repeated frames do equal work.
    g.DrawImage(&a.background, 0, 0);
    for (const FrameList::Placed& p : list.sprites) {
        g.DrawImage(a.sprites[size_t(p.image)].get(), p.x, p.y);
    }
    // Mode 1 adds the glow to what is there. It has to go back to 0 before the quads, or they
    // would be added too.
    g.SetDrawMode(1);
    for (const FrameList::Placed& p : list.glows) {
        g.DrawImage(&a.glow, p.x, p.y);
    }
    g.SetDrawMode(0);
    // Filtered, as pixman's bilinear counterpart is.
    g.SetLinearBlend(true);
    for (const FrameList::Quad& q : list.quads) {
        MemoryImage* image = a.sprites[size_t(q.image)].get();
        // With the centre moved to the origin first, scaling and turning happen about the centre,
        // and q.x, q.y then say where it lands. Turning first would swing the image around its
        // corner.
        const float half = float(image->GetWidth()) / 2.0f;
        Matrix3 m;
        m.Translate(-half, -half);
        m.Scale(q.scale, q.scale);
        m.Rotate(q.angle);
        g.DrawImageTransformed(image, m, IntRect(0, 0, image->GetWidth(), image->GetHeight()), q.x, q.y);
    }
    g.SetLinearBlend(false);
    for (const FrameList::Fill& f : list.fills) {
        // Splits 0xAARRGGBB into channels without multiplying by alpha; the pixman side has to
        // premultiply the same colour.
        g.SetColor(ColorRgba(int(f.color >> 16 & 0xFF), int(f.color >> 8 & 0xFF), int(f.color & 0xFF),
                             int(f.color >> 24)));
        g.FillRect(f.rect);
    }
    for (int line = 0; line < kImageFontLines; ++line) {
        a.imageFont.DrawString(&g, 40, 200 + line * 24, kLine, ColorRgba(255, 230, 200), IntRect());
    }
    // Counts 100, 60, 20 and then -20, which ends the loop, so the lines hold 40, 40 and 20
    // characters.
    int left = kSysFontGlyphs;
    for (int line = 0; left > 0; ++line, left -= int(kLine.size())) {
        const std::u16string text = kLine.substr(0, size_t(std::min<int>(left, int(kLine.size()))));
        a.sysFont.DrawString(&g, 500, 520 + line * 20, text, ColorRgba(40, 20, 10), IntRect());
    }
}

void PerFrame(benchmark::State& state)
{
    // The library divides the count by the elapsed time. Called after the loop, when the number of
    // iterations is final.
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void OursMemory(benchmark::State& state)
{
    MemoryImage screen;
    screen.Create(kScreenW, kScreenH);
    DrawOurFrame(&screen); // builds every table and cache first
    for (auto _ : state) {
        DrawOurFrame(&screen);
        benchmark::ClobberMemory();
    }
    PerFrame(state);
}

// Our display in one depth and its screen surface image.
struct OurDisplay
{
    // Declared before display, which holds a pointer to it, so the host outlives the interface.
    Platform::FakeDisplayHost host;
    std::unique_ptr<DDInterface> display;

    explicit OurDisplay(int depth)
    {
        // The depth and the requested size are set before Init, which brings the display up with
        // them.
        host.desktop.bitsPerPixel = depth;
        display = std::make_unique<DDInterface>(nullptr, &host);
        display->mRequest.width = kScreenW;
        display->mRequest.height = kScreenH;
        display->Init(nullptr, true);
    }
};

void OursSurface(benchmark::State& state, int depth)
{
    OurDisplay ours(depth);
    DDImage* screen = ours.display->GetScreenImage();
    // An untimed first frame, so work done once per process or per surface does not weigh on the
    // measured ones.
    DrawOurFrame(screen);
    for (auto _ : state) {
        DrawOurFrame(screen);
        benchmark::ClobberMemory();
    }
    PerFrame(state);
}

// pixman's images of the same list.
struct PixmanFrame
{
    // The pixman images wrap the memory of these vectors and do not own it. No vector may be
    // resized or freed while its image is alive. The sprite and glow pixels are copied from the
    // list because pixman wants writable pointers and the list is const.
    std::vector<uint32_t> screenBits;
    pixman_image_t* screen = nullptr;
    std::vector<uint32_t> backgroundBits = Background();
    std::vector<uint16_t> background565;
    pixman_image_t* background = nullptr;
    std::vector<pixman_image_t*> sprites;
    std::vector<std::vector<uint32_t>> spriteBits;
    std::vector<uint32_t> glowBits;
    pixman_image_t* glow = nullptr;
    std::vector<uint8_t> glyphBits;
    pixman_image_t* glyph = nullptr; // one a8 glyph mask, 8 x 14
    pixman_image_t* textColor = nullptr;
    pixman_image_t* sysTextColor = nullptr;
    std::vector<pixman_image_t*> fillColors;

    explicit PixmanFrame(int depth)
    {
        const FrameList& list = List();
        // Sized for four bytes a pixel at every depth; the 16 bit screen uses the first half.
        screenBits.assign(size_t(kScreenW) * kScreenH, 0);
        // Depth 24 picks a format of four bytes whose top byte is ignored; anything but 16 and 24
        // gets a screen with stored alpha.
        const pixman_format_code_t format = depth == 16   ? PIXMAN_r5g6b5
                                            : depth == 24 ? PIXMAN_x8r8g8b8
                                                          : PIXMAN_a8r8g8b8;
        screen = pixman_image_create_bits(format, kScreenW, kScreenH, screenBits.data(),
                                          kScreenW * (depth == 16 ? 2 : 4));
        // The opaque background in the screen's own format, as the engine keeps a native copy.
        if (depth == 16) {
            for (uint32_t p : backgroundBits) {
                // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF804020 becomes 0x8204.
                // The image is created only after this loop, because push_back may move the
                // buffer.
                background565.push_back(
                    uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x7E0) | ((p >> 3) & 0x1F)));
            }
            background =
                pixman_image_create_bits(PIXMAN_r5g6b5, kScreenW, kScreenH,
                                         reinterpret_cast<uint32_t*>(background565.data()), kScreenW * 2);
        } else {
            // Declared without alpha, so pixman may take the source as opaque.
            background = pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenW, kScreenH, backgroundBits.data(),
                                                  kScreenW * 4);
        }
        spriteBits = list.spritePixels;
        for (size_t i = 0; i < spriteBits.size(); ++i) {
            const int size = list.spriteSizes[i];
            sprites.push_back(
                pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size, spriteBits[i].data(), size * 4));
            // Matters only for the quads. Without a transform, sprites at whole pixel positions
            // are not resampled.
            pixman_image_set_filter(sprites.back(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
        }
        glowBits = list.glowPixels;
        glow = pixman_image_create_bits(PIXMAN_a8r8g8b8, 96, 96, glowBits.data(), 96 * 4);
        // The ink fills columns 1 to 6 and rows 2 to 11, with 160 on its border as a stand in for
        // smoothed edges and 255 inside. The row length of 8 meets pixman's need for strides that
        // are multiples of four.
        glyphBits.assign(8 * 14, 0);
        for (int y = 2; y < 12; ++y) {
            for (int x = 1; x < 7; ++x) {
                glyphBits[size_t(y) * 8 + size_t(x)] =
                    uint8_t((x == 1 || x == 6 || y == 2 || y == 11) ? 160 : 255);
            }
        }
        glyph = pixman_image_create_bits(PIXMAN_a8, 8, 14, reinterpret_cast<uint32_t*>(glyphBits.data()), 8);
        // Channels have 16 bits, so an 8 bit value is written twice: 230 is 0xE6 and becomes
        // 0xE6E6. This is the 255, 230, 200 of DrawOurFrame.
        const pixman_color_t text{0xFFFF, 0xE6E6, 0xC8C8, 0xFFFF};
        textColor = pixman_image_create_solid_fill(&text);
        const pixman_color_t sysText{0x2828, 0x1414, 0x0A0A, 0xFFFF};
        sysTextColor = pixman_image_create_solid_fill(&sysText);
        for (const FrameList::Fill& f : list.fills) {
            // Premultiplied, as pixman's colours are.
            const uint32_t a = f.color >> 24;
            // Multiplying by 257 widens 8 bits to 16, taking 255 to 65535. A channel of 200 at
            // alpha 96 gives 75, then 19275.
            auto channel = [&](int shift) { return uint16_t(((f.color >> shift & 0xFF) * a / 255) * 257); };
            const pixman_color_t c{channel(16), channel(8), channel(0), uint16_t(a * 257)};
            fillColors.push_back(pixman_image_create_solid_fill(&c));
        }
    }

    ~PixmanFrame()
    {
        // Drops the images first; the pixel vectors they point into are freed after this body has
        // run.
        pixman_image_unref(screen);
        pixman_image_unref(background);
        for (pixman_image_t* s : sprites) {
            pixman_image_unref(s);
        }
        pixman_image_unref(glow);
        pixman_image_unref(glyph);
        pixman_image_unref(textColor);
        pixman_image_unref(sysTextColor);
        for (pixman_image_t* c : fillColors) {
            pixman_image_unref(c);
        }
    }

    void Draw()
    {
        const FrameList& list = List();
        // SRC replaces the destination without reading it, which makes every frame start alike.
        pixman_image_composite32(PIXMAN_OP_SRC, background, nullptr, screen, 0, 0, 0, 0, 0, 0, kScreenW,
                                 kScreenH);
        for (const FrameList::Placed& p : list.sprites) {
            const int size = list.spriteSizes[size_t(p.image)];
            pixman_image_composite32(PIXMAN_OP_OVER, sprites[size_t(p.image)], nullptr, screen, 0, 0, 0, 0,
                                     p.x, p.y, size, size);
        }
        for (const FrameList::Placed& p : list.glows) {
            pixman_image_composite32(PIXMAN_OP_ADD, glow, nullptr, screen, 0, 0, 0, 0, p.x, p.y, 96, 96);
        }
        for (const FrameList::Quad& q : list.quads) {
            pixman_image_t* image = sprites[size_t(q.image)];
            const int size = list.spriteSizes[size_t(q.image)];
            // For size 64 at scale 1 the extent is 48, against a half diagonal of 45.3, so the
            // square drawn below holds the sprite at every angle. Pixels of it that map outside
            // the source come out transparent.
            const double half = size / 2.0;
            const double extent = size * q.scale * 0.75; // half the rotated square's diagonal, and a bit
            // Divided by the scale because the mapping runs backwards: at scale 1.25 one step on
            // the screen is 0.8 of a step in the sprite.
            const double cs = std::cos(q.angle) / q.scale, sn = std::sin(q.angle) / q.scale;
            const int x0 = int(q.x - extent), y0 = int(q.y - extent);
            // Destination to source: undo the rotation and the scale about the quad's centre.
            pixman_transform_t t;
            pixman_transform_init_identity(&t);
            t.matrix[0][0] = pixman_double_to_fixed(cs);
            t.matrix[0][1] = pixman_double_to_fixed(sn);
            // Coordinates count from x0, y0. The last column is chosen so that the offset of the
            // quad's centre, q.x - x0 and q.y - y0, maps to half, half in the sprite.
            t.matrix[0][2] = pixman_double_to_fixed(-cs * (q.x - x0) - sn * (q.y - y0) + half);
            t.matrix[1][0] = pixman_double_to_fixed(-sn);
            t.matrix[1][1] = pixman_double_to_fixed(cs);
            t.matrix[1][2] = pixman_double_to_fixed(sn * (q.x - x0) - cs * (q.y - y0) + half);
            pixman_image_set_transform(image, &t);
            pixman_image_composite32(PIXMAN_OP_OVER, image, nullptr, screen, 0, 0, 0, 0, x0, y0,
                                     int(2 * extent), int(2 * extent));
            // The transform stays on the image, and the sprite loop uses the same images. Left in
            // place, it would distort the next frame's sprites.
            pixman_image_set_transform(image, nullptr);
        }
        for (size_t i = 0; i < list.fills.size(); ++i) {
            const IntRect& r = list.fills[i].rect;
            pixman_image_composite32(PIXMAN_OP_OVER, fillColors[i], nullptr, screen, 0, 0, 0, 0, r.mX, r.mY,
                                     r.mWidth, r.mHeight);
        }
        for (int line = 0; line < kImageFontLines; ++line) {
            for (int i = 0; i < int(kLine.size()); ++i) {
                // The mask's last inked row is 11, so with its top at 188 the ink ends at 199,
                // just above the y of 200 that DrawOurFrame passes for its text. Spaces get a mask
                // too.
                pixman_image_composite32(PIXMAN_OP_OVER, textColor, glyph, screen, 0, 0, 0, 0, 40 + i * 8,
                                         188 + line * 24, 8, 14);
            }
        }
        for (int i = 0; i < kSysFontGlyphs; ++i) {
            // Glyph 85 falls in column 5 of the third line, at 535, 548. Masks are 8 wide but step
            // by 7; the shared column is empty in both.
            const int column = i % int(kLine.size());
            pixman_image_composite32(PIXMAN_OP_OVER, sysTextColor, glyph, screen, 0, 0, 0, 0,
                                     500 + column * 7, 508 + (i / int(kLine.size())) * 20, 8, 14);
        }
    }
};

void Pixman(benchmark::State& state, int depth)
{
    PixmanFrame frame(depth);
    frame.Draw();
    for (auto _ : state) {
        frame.Draw();
        benchmark::ClobberMemory();
    }
    PerFrame(state);
}

// The floor: the frame's bytes written once.
void Memcpy(benchmark::State& state, int bytesPerPixel)
{
    // 3,145,728 bytes at four a pixel and half of that at two.
    const size_t bytes = size_t(kScreenW) * kScreenH * size_t(bytesPerPixel);
    std::vector<uint8_t> from(bytes, 0x5A);
    // Both buffers are filled before the loop, so first touches of their memory are not timed.
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    PerFrame(state);
}

} // namespace

// The memory image keeps alpha of its own: pixman's a8r8g8b8 screen is its counterpart.
BENCHMARK(OursMemory)->Name("CafeFrame/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, memory, 32)->Name("CafeFrame/pixman")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Memcpy, memory, 4)->Name("CafeFrame/memcpy")->Unit(benchmark::kMillisecond);
// The number is the display depth for OursSurface and Pixman but bytes per pixel for Memcpy.
BENCHMARK_CAPTURE(OursSurface, s565, 16)->Name("CafeFrame565/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, s565, 16)->Name("CafeFrame565/pixman")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Memcpy, s565, 2)->Name("CafeFrame565/memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursSurface, s888, 32)->Name("CafeFrame888/ours")->Unit(benchmark::kMillisecond);
// Depth 24 selects the pixman format without alpha. It still takes four bytes a pixel, like the 32
// bit display and the copy beside it.
BENCHMARK_CAPTURE(Pixman, s888, 24)->Name("CafeFrame888/pixman")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Memcpy, s888, 4)->Name("CafeFrame888/memcpy")->Unit(benchmark::kMillisecond);
