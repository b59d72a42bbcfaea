// Drawing 400 glyphs a frame (ten lines of forty characters) with the layered sample image font
// and with a system font, each against one plain blit of as many pixels as the text covers.
#include "engine/fonts/FontHost.h"
#include "engine/fonts/ImageFont.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

using namespace Kesto;

namespace {

// Stands in for the application when ImageFont asks for its layer images. Each call decodes the
// file anew, so two requests for one name give two separate images; the second string is ignored.
class PngHost : public FontHost
{
public:
    SharedImageHandle GetSharedImage(const std::string& file, const std::string&, bool* created) override
    {
        // When ReadPng yields nothing the handle goes back as default constructed, which is the
        // sign of a failed load.
        SharedImageHandle handle;
        if (ImageLib::ImagePtr png = ImageLib::ReadPng(file)) {
            auto* image = new MemoryImage();
            image->SetPixels(png->GetBits(), png->GetWidth(), png->GetHeight(), true);
            handle.Assign(image);
        }
        if (created)
            *created = true;
        return handle;
    }
    void ErrorBoxWide(const std::u16string&) override {}
};

// Forty characters with the trailing space, so ten lines make the 400 glyphs.
const std::u16string kLine = u"The quick brown fox jumps over the lazy ";
constexpr int kLines = 10;

struct Frame
{
    Frame() : target(), g(nullptr)
    {
        target.Create(640, 480);
        g = std::make_unique<Graphics>(&target);
    }
    // Declared before g, which keeps a pointer to it; members are destroyed in reverse order, so
    // the Graphics goes first.
    MemoryImage target;
    std::unique_ptr<Graphics> g;
};

// One opaque-edged image of about the given pixel count, blitted once.
void PlainBlit(benchmark::State& state, int pixels)
{
    Frame frame;
    MemoryImage source;
    const int width = 400;
    // Integer division rounds the height down and the maximum keeps at least one row: 42,000
    // pixels give 105 rows, 399 give one. The counter below therefore reports the size really
    // drawn.
    source.Create(width, std::max(1, pixels / width));
    uint32_t* bits = source.GetPixels();
    // Pixels 0, 3, 6 and so on are half transparent, so the blit cannot be a plain copy of opaque
    // words.
    for (int i = 0; i < source.GetWidth() * source.GetHeight(); ++i)
        bits[i] = (i % 3) ? 0xFFFFFFFF : 0x80FFFFFF;
    // The pixels were written through a raw pointer, so the image has to be told that they
    // changed.
    source.MarkBitsChanged();
    for (auto _ : state) {
        frame.g->DrawImage(&source, 10, 10);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = double(source.GetWidth() * source.GetHeight());
}

// Draws the text once and adds up the areas of the reported rectangles. Pixels covered by more
// than one rectangle count once for each.
int ImageFontPixels()
{
    PngHost host;
    ImageFont font(&host, KESTO_SAMPLE_FONT);
    Frame frame;
    std::vector<IntRect> rects;
    int total = 0;
    for (int line = 0; line < kLines; ++line) {
        font.DrawStringEx(frame.g.get(), 0, 20 + line * 20, kLine, ColorRgba::White, IntRect(), &rects,
                          nullptr);
        for (const IntRect& r : rects)
            total += r.mWidth * r.mHeight;
    }
    return total;
}

void BM_LayeredImageFont400(benchmark::State& state)
{
    PngHost host;
    // Built ahead of the timed loop, so reading and decoding the layers stays out of the result.
    ImageFont font(&host, KESTO_SAMPLE_FONT);
    Frame frame;
    for (auto _ : state) {
        for (int line = 0; line < kLines; ++line)
            font.DrawString(frame.g.get(), 0, 20 + line * 20, kLine, ColorRgba(255, 230, 200), IntRect());
        benchmark::ClobberMemory();
    }
}

void BM_LayeredImageFont400Blit(benchmark::State& state)
{
    // The argument is evaluated before PlainBlit starts its loop, so measuring the text costs no
    // benchmark time.
    PlainBlit(state, ImageFontPixels());
}

void BM_SysFont400(benchmark::State& state)
{
    SysFont font("DejaVu Sans", 12);
    Frame frame;
    for (auto _ : state) {
        for (int line = 0; line < kLines; ++line)
            font.DrawString(frame.g.get(), 0, 20 + line * 20, kLine, ColorRgba(255, 230, 200), IntRect());
        benchmark::ClobberMemory();
    }
}

void BM_SysFont400Blit(benchmark::State& state)
{
    SysFont font("DejaVu Sans", 12);
    PlainBlit(state, font.StringWidth(kLine) * font.GetHeight() * kLines);
}

} // namespace

BENCHMARK(BM_LayeredImageFont400)->Name("LayeredImageFont400Glyphs/ours");
BENCHMARK(BM_LayeredImageFont400Blit)->Name("LayeredImageFont400Glyphs/plainblit");
BENCHMARK(BM_SysFont400)->Name("SysFont400Glyphs/ours");
BENCHMARK(BM_SysFont400Blit)->Name("SysFont400Glyphs/plainblit");
