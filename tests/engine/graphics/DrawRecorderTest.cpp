#include "engine/core/Matrix3.h"
#include "engine/graphics/DrawRecorder.h"
#include "tests/engine/graphics/GraphicsTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Kesto {
namespace {

using namespace GraphicsTesting;

// One drawing recorded through a context on a 100 x 80 screen: its hash and reach.
struct Recorded
{
    uint64_t hash;
    IntRect reach;
};

Recorded Record(const std::function<void(Graphics&)>& draw)
{
    DrawRecorder recorder(100, 80);
    Graphics g(&recorder);
    g.SetFastStretch(true);
    recorder.Begin();
    draw(g);
    return {recorder.Hash(), recorder.Reach()};
}

// Whatever changes the pixels a drawing writes changes its hash, the picture's own pixels
// included; the reach holds every pixel the drawing may write, cut to the screen.
TEST(DrawRecorder, HashFollowsWhatIsDrawnAndReachHoldsWhereItIs)
{
    MemoryImage picture = MakeImage(12, 8, 0x80FF0000u);
    MemoryImage twin = MakeImage(12, 8, 0x80FF0000u);
    const IntRect whole(0, 0, 12, 8);
    auto plain = [&](Graphics& g) { g.DrawImage(&picture, IntRect(10, 5, 12, 8), whole); };
    const Recorded base = Record(plain);
    EXPECT_EQ(base.reach, IntRect(10, 5, 12, 8));
    EXPECT_EQ(Record(plain).hash, base.hash);

    struct Case
    {
        const char* what;
        std::function<void(Graphics&)> draw;
        IntRect reach;
    };
    Matrix3 grown;
    grown.Scale(2.0f, 1.5f);
    grown.Translate(30.0f, 20.0f);
    const Case cases[] = {
        {"moved", [&](Graphics& g) { g.DrawImage(&picture, IntRect(11, 5, 12, 8), whole); }, IntRect(11, 5, 12, 8)},
        {"stretched", [&](Graphics& g) { g.DrawImage(&picture, IntRect(10, 5, 24, 8), whole); },
         IntRect(10, 5, 24, 8)},
        {"another picture alike", [&](Graphics& g) { g.DrawImage(&twin, IntRect(10, 5, 12, 8), whole); },
         IntRect(10, 5, 12, 8)},
        {"tinted",
         [&](Graphics& g) {
             g.SetColorizeImages(true);
             g.SetColor(ColorRgba(255, 255, 255, 200));
             plain(g);
         },
         IntRect(10, 5, 12, 8)},
        {"added",
         [&](Graphics& g) {
             g.SetDrawMode(1);
             plain(g);
         },
         IntRect(10, 5, 12, 8)},
        {"clipped",
         [&](Graphics& g) {
             g.SetClipRect(0, 0, 15, 80);
             plain(g);
         },
         IntRect(10, 5, 5, 8)},
        {"past the screen", [&](Graphics& g) { g.DrawImage(&picture, IntRect(95, 75, 12, 8), whole); },
         IntRect(95, 75, 5, 5)},
        {"a fill", [&](Graphics& g) { g.FillRect(10, 5, 12, 8); }, IntRect(10, 5, 12, 8)},
        // Grown to 24 x 12 at (30, 20), two pixels around for the filter's edges.
        {"transformed", [&](Graphics& g) { g.DrawImageTransformed(&picture, grown, whole, 0.0f, 0.0f); },
         IntRect(28, 18, 28, 16)},
    };
    for (const Case& c : cases) {
        const Recorded r = Record(c.draw);
        EXPECT_NE(r.hash, base.hash) << c.what;
        EXPECT_EQ(r.reach, c.reach) << c.what;
    }
    // The picture's pixels drawn again.
    std::vector<uint32_t> pixels(12 * 8, 0x80FF0001u);
    picture.SetPixels(pixels.data(), 12, 8, true);
    EXPECT_NE(Record(plain).hash, base.hash) << "new pixels";
}

} // namespace
} // namespace Kesto
