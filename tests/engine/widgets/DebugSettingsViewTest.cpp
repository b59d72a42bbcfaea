#include "engine/widgets/DebugSettingsView.h"

#include "engine/diag/DebugSettings.h"
#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace Kesto;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 360;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kYellow = 0xFFFFFF00;

// Every character paints a 3 x 5 block from its cell's left edge up from the baseline; lines
// are 10 pixels high, the ascent 7.
class BlockFont : public Font
{
public:
    BlockFont()
    {
        mAscent = 7;
        mHeight = 10;
    }
    int StringWidth(const std::u16string& text) override { return 4 * int(text.size()); }
    void DrawString(Graphics* g, int x, int y, const std::u16string& text, const ColorRgba& color,
                    const IntRect&) override
    {
        const ColorRgba saved = g->GetColor();
        g->SetColor(color);
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != u' ')
                g->FillRect(x + 4 * int(i), y - 5, 3, 5);
        g->SetColor(saved);
    }
    Font* Duplicate() override { return new BlockFont(*this); }
};

class DebugView : public testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<uint32_t> pixels(size_t(kWidth * kHeight), kBlack);
        screen.SetPixels(pixels.data(), kWidth, kHeight, true);
    }
    uint32_t Pixel(int x, int y) { return screen.mBits[size_t(y * kWidth + x)]; }
    int CountLit()
    {
        int count = 0;
        for (int i = 0; i < kWidth * kHeight; ++i)
            count += screen.mBits[i] != kBlack;
        return count;
    }

    MemoryImage screen;
    BlockFont font;
};

} // namespace

TEST_F(DebugView, GraphsDrawOneLineASampleBelowTheirBaseLines)
{
    DebugSettings settings(true);
    DebugGraph& graph0 = settings.Graph(0);
    DebugGraph& graph1 = settings.Graph(1);
    graph0.Push(1.0f);
    graph0.Push(1.0f);
    graph0.Push(0.5f);
    graph1.Push(0.0f);
    Graphics g(&screen);
    DebugSettingsView::Draw(settings, g, &font);

    // Graph 0: 1.0 lies on its base line y 100, 0.5 fifty pixels below; lines are white
    // (the line blend may round the last step of a channel).
    auto lit = [&](int x, int y) { return (Pixel(x, y) & 0x00FFFFFF) >= 0x00FEFEFE; };
    EXPECT_TRUE(lit(0, 100));
    EXPECT_TRUE(lit(1, 100));
    EXPECT_TRUE(lit(2, 150));
    EXPECT_EQ(Pixel(0, 99), kBlack);
    EXPECT_EQ(Pixel(0, 101), kBlack);
    EXPECT_EQ(Pixel(3, 150), kBlack) << "the newest sample is the line's right end";
    // Graph 1 holds one sample: nothing.
    for (int y = 250; y <= 350; ++y)
        EXPECT_EQ(Pixel(0, y), kBlack) << y;
    EXPECT_EQ(Pixel(5, 5), kBlack) << "no menu while it is hidden";
}

TEST_F(DebugView, MenuShowsEveryEntryWithTheCursorInYellow)
{
    DebugSettings settings(true);
    settings.KeyUp(0x70); // F1
    settings.KeyUp(0x28); // Down: the cursor on entry 1
    settings.KeyUp(0x20); // Space: "Draw CheckMarkPos" on
    Graphics g(&screen);
    DebugSettingsView::Draw(settings, g, &font);

    // The rows' backgrounds: black at half alpha over black stays black.
    EXPECT_EQ(Pixel(5, 5), kBlack);
    // Entry i's text: "[x] ..." from x 10, baseline ascent + i * height + 5.
    auto glyphTop = [&](int entry) { return 7 + entry * 10 + 5 - 5; };
    EXPECT_EQ(Pixel(10, glyphTop(0)), kWhite);  // '['
    EXPECT_EQ(Pixel(14, glyphTop(0)), kBlack);  // ' ': entry 0 is off
    EXPECT_EQ(Pixel(10, glyphTop(1)), kYellow); // the cursor's row
    EXPECT_EQ(Pixel(14, glyphTop(1)), kYellow); // 'x': entry 1 is on
    EXPECT_EQ(Pixel(10, glyphTop(8)), kWhite);  // the ninth entry
    EXPECT_EQ(Pixel(10, glyphTop(9)), kBlack);  // and no tenth
}

TEST_F(DebugView, NothingWithDeveloperModeOff)
{
    DebugSettings settings(false);
    settings.Graph(0).Push(1.0f);
    settings.Graph(0).Push(1.0f);
    Graphics g(&screen);
    DebugSettingsView::Draw(settings, g, &font);
    EXPECT_EQ(CountLit(), 0);
}
