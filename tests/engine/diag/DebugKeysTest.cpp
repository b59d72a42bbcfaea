/*
 * Checks the debug keys and the texts they bring up, mostly from tables of inputs and expected
 * results. Key handling comes in two stages: ClassifyDebugKey turns a key and the Shift state into
 * an action, and OverlaySwitch keeps the on/off state and mode that the overlay key steps through.
 * The frame rate meter reads time through PerfCounterSource, so a fake counter can drive it
 * without waiting.
 */
#include "engine/diag/DebugKeys.h"

#include "engine/diag/DebugOverlayTexts.h"
#include "engine/diag/DebugSettings.h"
#include "engine/diag/VideoStats.h"

#include <gtest/gtest.h>
#include <string>

namespace Kesto {
namespace {

TEST(DebugSettings, DeveloperModeOnlyForTheValueOne)
{
    struct Case
    {
        const char* value;
        bool on;
    };
    // The switch is compared as text and not parsed as a number, which is why "11" stays off.
    const Case cases[] = {{nullptr, false}, {"", false},   {"0", false},
                          {"yes", false},   {"11", false}, {"1", true}};
    for (const Case& c : cases)
        EXPECT_EQ(DebugSettings::IsDeveloperSwitch(c.value), c.on) << (c.value ? c.value : "unset");
}

TEST(DebugKeys, EachKeyWithAndWithoutShift)
{
    using A = DebugKeyAction;
    struct Case
    {
        int key;
        bool shift;
        A action;
        bool handled;
    };
    // The action and the handled flag are independent: F2 and F3 name an action yet report the key
    // as not handled, while F10 is handled with nothing but Consume. Shift changes the action for
    // F3, F8 and F11.
    const Case cases[] = {
        {kDebugVkF2, false, A::ToggleProfiling, false},
        {kDebugVkF2, true, A::ToggleProfiling, false},
        {kDebugVkF3, false, A::ToggleOverlay, false},
        {kDebugVkF3, true, A::NextOverlayMode, false},
        {kDebugVkF8, false, A::ShowVideoStats, true},
        {kDebugVkF8, true, A::Switch3D, true},
        {kDebugVkF10, false, A::Consume, true},
        {kDebugVkF10, true, A::Consume, true},
        {kDebugVkF11, false, A::TakeScreenshot, true},
        {kDebugVkF11, true, A::DumpImageList, true},
        {0x70 /* F1 */, false, A::None, false},
        {0x7B /* F12 */, true, A::None, false},
        {kDebugVkD, false, A::None, false},
        {'A', true, A::None, false},
    };
    for (const Case& c : cases) {
        const DebugKeyCommand command = ClassifyDebugKey(c.key, c.shift);
        EXPECT_EQ(command.action, c.action) << std::hex << c.key << " shift " << c.shift;
        EXPECT_EQ(command.handled, c.handled) << std::hex << c.key << " shift " << c.shift;
    }
}

TEST(DebugKeys, ToggleNeedsCtrlAltDInDeveloperMode)
{
    // Each refused call below differs from this one in a single argument, so every condition is
    // shown to be needed.
    EXPECT_TRUE(IsDebugKeysToggle(kDebugVkD, true, true, true));
    EXPECT_FALSE(IsDebugKeysToggle(kDebugVkD, true, true, false));
    EXPECT_FALSE(IsDebugKeysToggle(kDebugVkD, false, true, true));
    EXPECT_FALSE(IsDebugKeysToggle(kDebugVkD, true, false, true));
    EXPECT_FALSE(IsDebugKeysToggle('E', true, true, true));
}

TEST(DebugKeys, OverlaySwitchSteps)
{
    OverlaySwitch overlay;
    overlay.ApplyKey(true); // Shift+F3 from off: on, mouse position
    EXPECT_TRUE(overlay.on);
    EXPECT_EQ(overlay.mode, 1);
    overlay.ApplyKey(false);
    EXPECT_FALSE(overlay.on);
    EXPECT_EQ(overlay.mode, 1) << "the mode survives switching off";
    // Shift turns the overlay on and steps the mode in one press, here from 1 back round to 0.
    overlay.ApplyKey(true);
    EXPECT_TRUE(overlay.on);
    EXPECT_EQ(overlay.mode, 0);
    overlay.ApplyKey(true);
    EXPECT_EQ(overlay.mode, 1);
    overlay.ApplyKey(false);
    overlay.ApplyKey(false);
    EXPECT_TRUE(overlay.on);
}

TEST(DebugOverlayTexts, FrameRateArithmetic)
{
    struct Case
    {
        int frames;
        double elapsed;
        int rate;
    };
    // The rate is rounded to the nearest whole number: 30 frames in 1001 ms are 29.97 and give 30,
    // while 59 in 1010 ms are 58.4 and give 58.
    const Case cases[] = {{60, 1000, 60}, {59, 1010, 58}, {1, 1000, 1},
                          {0, 1200, 0},   {30, 1001, 30}, {61, 1016, 60}};
    for (const Case& c : cases)
        EXPECT_EQ(FrameRate(c.frames, c.elapsed), c.rate) << c.frames << " in " << c.elapsed;
}

class FakeCounter final : public PerfCounterSource
{
public:
    int64_t Now() override { return now; }
    int64_t Frequency() override { return 1000; } // milliseconds
    int64_t now = 0;
};

TEST(DebugOverlayTexts, MeterShowsZeroAtOnceThenTheMeasuredRate)
{
    FakeCounter counter;
    FrameRateMeter meter(&counter);
    meter.Restart();
    ASSERT_TRUE(meter.OnDrawPass());
    EXPECT_EQ(meter.Text(), u"FPS: 0");

    // 58 passes of 17 ms reach 986 ms, still short of the second that triggers a refresh. The next
    // pass at 1010 ms closes the interval with 59 passes.
    for (int i = 0; i < 58; ++i) {
        counter.now += 17;
        EXPECT_FALSE(meter.OnDrawPass()) << i;
    }
    counter.now = 1010; // the 59th pass, 1010 ms after the restart's pass
    ASSERT_TRUE(meter.OnDrawPass());
    EXPECT_EQ(meter.GetFrameRate(), 58);
    EXPECT_EQ(meter.Text(), u"FPS: 58");

    counter.now += 999;
    EXPECT_FALSE(meter.OnDrawPass());
    EXPECT_EQ(meter.Text(), u"FPS: 58") << "the text keeps its last value between refreshes";
}

TEST(DebugOverlayTexts, MouseAndDemoTime)
{
    EXPECT_EQ(MouseOverlayText(512, -3), u"512,-3");
    struct Case
    {
        int remaining;
        const char16_t* text;
    };
    // Part seconds are cut off, not rounded, and hours may run past two digits.
    const Case cases[] = {{(3600 + 2 * 60 + 3) * 1000, u"01:02:03"},
                          {999, u"00:00:00"},
                          {59999, u"00:00:59"},
                          {100 * 3600 * 1000, u"100:00:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(DemoTimeText(c.remaining), c.text) << c.remaining;
    EXPECT_EQ(DemoRemainingMilliseconds(1000, 400, 10), 6000);

    // The wait is one second divided by the speed, so 250 ms are enough at speed 4. In the wrapped
    // case the unsigned difference 5 - 0xFFFFFC00 is 1029, which is past 1000.
    EXPECT_FALSE(DemoTimeDue(1999, 1000, 1.0));
    EXPECT_TRUE(DemoTimeDue(2000, 1000, 1.0));
    EXPECT_TRUE(DemoTimeDue(1250, 1000, 4.0));
    EXPECT_TRUE(DemoTimeDue(5, 0xFFFFFC00u, 1.0)) << "the tick count wraps";
}

TEST(VideoStats, TextCountsTexturesByFormat)
{
    VideoStats stats;
    stats.accelerated = true;
    stats.supported = true;
    stats.imageCount = 5;
    stats.videoTotal = 64u << 20;
    stats.videoFree = 48u << 20;
    // Sizes are summed in bytes and cut to whole KB when printed: 262144 + 1023 is one byte short
    // of 257 KB and shows 256. The total of 270215 bytes shows 263 KB, more than the rows add up
    // to, because the unlisted format is in it. The used video memory is 64 MB less 48 MB free.
    stats.AddTexture(1, 262144);
    stats.AddTexture(1, 1023);
    stats.AddTexture(8, 5000);
    stats.AddTexture(3, 2048); // an unknown format counts in the total only
    EXPECT_EQ(stats.Text(), "3D-Mode is On (3D is Supported on this system)\r\n\r\n"
                            "Num Images: 5\r\n"
                            "Video Memory: 16,384/65,536 KB\r\n"
                            "Texture Memory: 263 KB\r\n"
                            "A8R8G8B8: 2 - 256 KB\r\n"
                            "A4R4G4B4: 0 - 0 KB\r\n"
                            "R5G6B5: 0 - 0 KB\r\n"
                            "Palette8: 1 - 4 KB\r\n");

    VideoStats none;
    none.recommended = true;
    none.supported = true;
    // Recommended takes precedence over supported in the heading. Searching with rfind from
    // position 0 tests for a prefix.
    EXPECT_EQ(
        none.Text().rfind("3D-Mode is Off (3D is Recommended on this system)\r\n\r\nNum Images: 0\r\n", 0),
        0u);
    EXPECT_NE(none.Text().find("Video Memory: 0/0 KB\r\n"), std::string::npos);
    EXPECT_NE(VideoStats().Text().find("(3D is Unsupported on this system)"), std::string::npos);
}

} // namespace
} // namespace Kesto
