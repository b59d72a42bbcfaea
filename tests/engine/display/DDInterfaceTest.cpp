/*
 * Drives the display's set-up and presentation against a fake host and checks the result codes,
 * the error texts and the rectangles that reach the screen. A test sets the host's desktop, window
 * size or failure fields, calls Init and then Redraw, and reads what the host recorded in
 * presents, modesSet and liveDirectDraw. Failures and the desktop mode have to be arranged before
 * Init, while the window size and the present result are picked up by a later Redraw. Where a test
 * makes its own host, the host is declared before the display that uses it, so it is destroyed
 * after it.
 */
#include "DisplayTestSupport.h"
#include "engine/display/DirectXErrors.h"
#include "platform/display/RecordingRenderDevice.h"

#include <functional>

namespace Kesto {
namespace {

using DisplayTest::TestDisplay;
using Platform::FakeDisplayHost;

// A known result gives its symbolic name; any other gives bare lower-case hex, without a prefix or
// leading zeros, so 0xABC becomes "abc".
TEST(DirectXErrorName, NamesKnownResultsAndPrintsOthersInHex)
{
    const struct
    {
        // Unsigned, because the failure codes have the top bit set and would not fit a signed
        // 32-bit literal. The cast at the call turns them into the signed form that the function
        // takes.
        uint32_t value;
        const char* name;
    } cases[] = {
        {0x88760091, "DDERR_INVALIDPIXELFORMAT"},
        {0x80004005, "DSERR_GENERIC"},
        {0x80004001, "DDERR_UNSUPPORTED"},
        {0x80070057, "DDERR_INVALIDPARAMS"},
        {0x887601C2, "DDERR_SURFACELOST"},
        {0x88760219, "DDERR_VERTICALBLANKINPROGRESS"},
        {0x887602BB, "DDERR_DEVICEDOESNTOWNSURFACE"},
        {0x887602BC, "D3DERR_BADMAJORVERSION"},
        {0x88760836, "D3DERR_NOTINBEGINSTATEBLOCK"},
        {0x8878000A, "DSERR_ALLOCATED"},
        {0x887800AA, "DSERR_UNINITIALIZED"},
        {0x88760001, "88760001"},
        {0, "0"},
        {0xABC, "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DirectXErrorName(int32_t(c.value)), c.name) << std::hex << c.value;
    }
}

// The numbers 0 to 6 are fixed to their names. A code outside that range, negative ones included,
// gives RESULT_UNKNOWN instead of reading past a table.
TEST(DDInterface, DisplayResultNames)
{
    const std::pair<int, const char*> cases[] = {
        {0, "RESULT_OK"},
        {1, "RESULT_FAIL"},
        {2, "RESULT_DD_CREATE_FAIL"},
        {3, "RESULT_SURFACE_FAIL"},
        {4, "RESULT_EXCLUSIVE_FAIL"},
        {5, "RESULT_DISPCHANGE_FAIL"},
        {6, "RESULT_INVALID_COLORDEPTH"},
        {7, "RESULT_UNKNOWN"},
        {-1, "RESULT_UNKNOWN"},
        {99, "RESULT_UNKNOWN"},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(DDInterface::DisplayResultName(code), name) << code;
    }
}

// Each row makes one step of Init fail and checks the three things a caller sees: the result code,
// the text naming the step and its error, and a display that refuses to redraw.
TEST(DDInterface, InitResultForEachFailure)
{
    // The arranging functions below capture these two by reference, so they have to stay alive
    // until the loop has run.
    const Platform::DDResult noHardware = Platform::kDDERR_NODIRECTDRAWHW;
    const Platform::DDResult busy = Platform::kDDERR_SURFACEBUSY;
    const struct
    {
        const char* name;
        bool windowed;
        // Changes the host before Init. failSurfaceCall counts surface creations from 0: in a
        // window 0 is the primary, 1 the draw surface, and 2 and 3 the cursor areas; in full
        // screen 0 is the primary and 1 the draw surface. The back buffer is fetched from the
        // primary and takes no number. Creating surfaces in another order in Init shifts these
        // numbers.
        std::function<void(FakeDisplayHost&)> arrange;
        int expected;
        // Made of the step, a colon and the error name; empty after success. Both unsupported
        // desktop depths are reported under the windowed primary, though their result is the
        // colour depth code and not the surface one.
        const char* errorText;
    } cases[] = {
        {"windowed works", true, [](FakeDisplayHost&) {}, RESULT_OK, ""},
        {"full screen works", false, [](FakeDisplayHost&) {}, RESULT_OK, ""},
        {"no DirectDraw", true, [&](FakeDisplayHost& h) { h.directDrawResult = noHardware; },
         RESULT_DD_CREATE_FAIL, "DirectDrawCreateEx: DDERR_NODIRECTDRAWHW"},
        {"24-bit desktop", true, [](FakeDisplayHost& h) { h.desktop.bitsPerPixel = 24; },
         RESULT_INVALID_COLORDEPTH, "CreateSurface Windowed Primary: DDERR_INVALIDPIXELFORMAT"},
        {"8-bit desktop", true, [](FakeDisplayHost& h) { h.desktop.bitsPerPixel = 8; },
         RESULT_INVALID_COLORDEPTH, "CreateSurface Windowed Primary: DDERR_INVALIDPIXELFORMAT"},
        {"windowed primary", true, [](FakeDisplayHost& h) { h.failSurfaceCall = 0; }, RESULT_SURFACE_FAIL,
         "CreateSurface Windowed Primary: E_OUTOFMEMORY"},
        {"windowed draw surface", true, [](FakeDisplayHost& h) { h.failSurfaceCall = 1; },
         RESULT_SURFACE_FAIL, "CreateSurface Windowed DrawSurface: E_OUTOFMEMORY"},
        {"windowed clipper", true, [&](FakeDisplayHost& h) { h.clipperResult = busy; }, RESULT_FAIL,
         "CreateClipper Windowed: DDERR_SURFACEBUSY"},
        {"old cursor area", true, [](FakeDisplayHost& h) { h.failSurfaceCall = 2; }, RESULT_SURFACE_FAIL,
         "CreateSurface OldCursorArea: E_OUTOFMEMORY"},
        {"new cursor area", true, [](FakeDisplayHost& h) { h.failSurfaceCall = 3; }, RESULT_SURFACE_FAIL,
         "CreateSurface NewCursorArea: E_OUTOFMEMORY"},
        {"exclusive level", false, [&](FakeDisplayHost& h) { h.exclusiveResult = noHardware; },
         RESULT_EXCLUSIVE_FAIL, "SetCooperativeLevel FullScreen: DDERR_NODIRECTDRAWHW"},
        {"display mode", false,
         [](FakeDisplayHost& h) { h.displayModeResult = Platform::kDDERR_UNSUPPORTEDMODE; },
         RESULT_DISPCHANGE_FAIL, "SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE"},
        {"full-screen primary", false, [](FakeDisplayHost& h) { h.failSurfaceCall = 0; }, RESULT_SURFACE_FAIL,
         "CreateSurface FullScreen Primary: E_OUTOFMEMORY"},
        {"back buffer", false, [&](FakeDisplayHost& h) { h.attachResult = busy; }, RESULT_SURFACE_FAIL,
         "GetAttachedSurface: DDERR_SURFACEBUSY"},
        {"full-screen draw surface", false, [](FakeDisplayHost& h) { h.failSurfaceCall = 1; },
         RESULT_SURFACE_FAIL, "CreateSurface FullScreen DrawSurface: E_OUTOFMEMORY"},
        {"full-screen clipper", false, [&](FakeDisplayHost& h) { h.clipperResult = busy; }, RESULT_FAIL,
         "CreateClipper FullScreen: DDERR_SURFACEBUSY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each row, so a failure arranged for one cannot leak into the next.
        FakeDisplayHost host;
        c.arrange(host);
        DDInterface display(nullptr, &host);
        EXPECT_EQ(display.Init(nullptr, c.windowed), c.expected);
        EXPECT_EQ(display.GetErrorText(), c.errorText);
        EXPECT_EQ(display.IsInitialised(), c.expected == RESULT_OK);
        // Redraw follows the state Init left: it works after success and returns false after a
        // failure at any of these steps.
        EXPECT_EQ(display.Redraw(nullptr), c.expected == RESULT_OK);
    }
}

// The rate is held between 60 and 100, and vertical sync is flagged unusable when the host's rate
// cannot be read or lies outside that range. The limits themselves are usable: 60 and 100 are not
// flagged, 59 and 120 are.
TEST(DDInterface, RefreshRateIsClampedAndFlagsUnusableVSync)
{
    const struct
    {
        bool readable;
        int hertz;
        int rate;
        // Whole milliseconds for one frame, rounded down from the clamped rate: 1000 / 60 = 16,
        // 1000 / 75 = 13. At 120 Hz the rate is first cut to 100, which gives 10 and not 8.
        uint32_t frameTime;
        bool unusable;
    } cases[] = {
        {false, 0, 60, 16, true},   {true, 0, 60, 16, true},   {true, 59, 60, 16, true},
        {true, 60, 60, 16, false},  {true, 75, 75, 13, false}, {true, 100, 100, 10, false},
        {true, 120, 100, 10, true},
    };
    for (const auto& c : cases) {
        FakeDisplayHost host;
        host.frequencyReadable = c.readable;
        host.frequency = c.hertz;
        DDInterface display(nullptr, &host);
        ASSERT_EQ(display.Init(nullptr, true), RESULT_OK);
        EXPECT_EQ(display.GetRefreshRate(), c.rate) << c.hertz;
        EXPECT_EQ(display.GetFrameTime(), c.frameTime) << c.hertz;
        EXPECT_EQ(display.mRequest.vsyncUnusable, c.unusable) << c.hertz;
    }
}

TEST(DDInterface, PixelFormatAndSaturationTablesFollowThePrimary)
{
    const struct
    {
        DisplayTest::Format format;
        int bits;
        int redBits, greenBits, blueBits;
        int redShift, greenShift;
    } cases[] = {
        {DisplayTest::Format::Rgb565, 16, 5, 6, 5, 11, 5},
        {DisplayTest::Format::Rgb555, 16, 5, 5, 5, 10, 5},
        {DisplayTest::Format::Xrgb8888, 32, 8, 8, 8, 16, 8},
    };
    for (const auto& c : cases) {
        TestDisplay t(c.format);
        const DDInterface& d = *t.display;
        EXPECT_EQ(d.mBitCount, c.bits);
        EXPECT_EQ(d.mRedBits, c.redBits);
        EXPECT_EQ(d.mGreenBits, c.greenBits);
        EXPECT_EQ(d.mBlueBits, c.blueBits);
        EXPECT_EQ(d.mRedShift, c.redShift);
        EXPECT_EQ(d.mGreenShift, c.greenShift);
        // The table is indexed by the sum of two channel values and gives that sum limited to the
        // channel's maximum. With 6 green bits the maximum is 63, so sums run from 0 to 126 and
        // need 127 entries: entry 62 is 62, while entries 64 and 126 are both 63.
        const int max = (1 << c.greenBits) - 1;
        ASSERT_EQ(d.mGreenTable.size(), size_t(2 * max + 1));
        EXPECT_EQ(d.mGreenTable[size_t(max - 1)], max - 1);
        EXPECT_EQ(d.mGreenTable[size_t(max + 1)], max);
        EXPECT_EQ(d.mGreenTable.back(), max);
        EXPECT_TRUE(PrimaryChannelOrder());
    }
}

TEST(DDInterface, InitTwiceKeepsOneSetOfSurfaces)
{
    TestDisplay t;
    Platform::Surface* firstDraw = t.display->GetDrawSurface();
    // A second Init without a Cleanup between has to release the first set, or two DirectDraw
    // objects would be alive here.
    ASSERT_EQ(t.display->Init(nullptr, true), RESULT_OK);
    EXPECT_EQ(t.host.liveDirectDraw, 1);
    EXPECT_NE(t.display->GetDrawSurface(), nullptr);
    // The screen image and the two cursor-area images.
    EXPECT_EQ(t.display->GetImageCount(), 3u);
    // The screen image has to be attached to the draw surface of the latest Init, or drawing would
    // go to a surface that is no longer presented.
    EXPECT_EQ(t.display->GetScreenImage()->GetSurface(), t.display->GetDrawSurface());
    (void)firstDraw;
    t.display->Cleanup();
    EXPECT_EQ(t.host.liveDirectDraw, 0);
    EXPECT_EQ(t.display->GetImageCount(), 0u);
}

TEST(DDInterface, RedrawNeedsAnInitialisedDisplay)
{
    TestDisplay t(DisplayTest::Format::Xrgb8888, false);
    EXPECT_FALSE(t.display->Redraw(nullptr));
    ASSERT_EQ(t.display->Init(nullptr, true), RESULT_OK);
    EXPECT_TRUE(t.display->Redraw(nullptr));
    t.display->Cleanup();
    EXPECT_FALSE(t.display->Redraw(nullptr));
    // Only the redraw between Init and Cleanup reached the host; the two refused ones returned
    // before presenting.
    EXPECT_EQ(t.host.presents.size(), 1u);
}

TEST(DDInterface, RedrawPresentsTheDrawSurfaceIntoThePresentationRectangle)
{
    TestDisplay t;
    t.display->GetScreenImage()->FillRect(IntRect(0, 0, 64, 48), ColorRgba(255, 0, 0), 0);
    ASSERT_TRUE(t.display->Redraw(nullptr));
    ASSERT_EQ(t.host.presents.size(), 1u);
    const auto& shown = t.host.presents[0];
    // A full red channel is stored as 0xFE by the fill, so the presented pixel is not 0xFF0000.
    EXPECT_EQ(shown.firstPixel, 0xFE0000u);
    EXPECT_EQ(shown.source.Width(), 64);
    EXPECT_EQ(shown.dest.left, 0);
    EXPECT_EQ(shown.dest.right, 64);
    EXPECT_FALSE(shown.hasCursor);

    // A part of the screen goes to the same place.
    const IntRect part(8, 4, 16, 10);
    ASSERT_TRUE(t.display->Redraw(&part));
    EXPECT_EQ(t.host.presents[1].source.left, 8);
    EXPECT_EQ(t.host.presents[1].dest.top, 4);
    EXPECT_EQ(t.host.presents[1].dest.bottom, 14);

    // The host's failure is passed on as false, and the error text names the redraw step as Init's
    // texts name theirs.
    t.host.presentResult = Platform::kDDERR_SURFACELOST;
    EXPECT_FALSE(t.display->Redraw(nullptr));
    EXPECT_EQ(t.display->GetErrorText(), "Redraw Windowed: DDERR_SURFACELOST");
}

// A window the player resized shows the whole picture scaled into it with its aspect kept;
// the display tells where it went, for the mouse.
TEST(DDInterface, AResizedWindowScalesThePictureWithBars)
{
    const struct
    {
        int width;
        int height;
        // Given as edges, not as a size. The scale is the smaller of width / 1024 and height /
        // 768, and the rest is split into two equal bars. For 800 x 700 it is 800 / 1024 =
        // 0.78125, so the height is 600 and the top is (700 - 600) / 2 = 50.
        Platform::SurfaceRect dest;
    } cases[] = {
        {1024, 768, {0, 0, 1024, 768}},
        {2048, 768, {512, 0, 1536, 768}},
        {1024, 1000, {0, 116, 1024, 884}},
        {512, 384, {0, 0, 512, 384}},
        {800, 700, {0, 50, 800, 650}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        FakeDisplayHost host;
        DDInterface display(nullptr, &host);
        ASSERT_EQ(display.Init(nullptr, true), RESULT_OK);
        // The size changes after Init, so Redraw has to ask the host for it again and cannot rely
        // on what Init saw.
        host.windowWidth = c.width;
        host.windowHeight = c.height;
        ASSERT_TRUE(display.Redraw(nullptr));
        const auto& shown = host.presents.back();
        EXPECT_EQ(shown.source.Width(), 1024);
        EXPECT_EQ(shown.source.Height(), 768);
        EXPECT_EQ(shown.dest.left, c.dest.left);
        EXPECT_EQ(shown.dest.top, c.dest.top);
        EXPECT_EQ(shown.dest.right, c.dest.right);
        EXPECT_EQ(shown.dest.bottom, c.dest.bottom);
        IntRect rect;
        ASSERT_TRUE(display.GetShownRect(&rect));
        // IntRect takes a position and a size, so the edges are converted before the comparison.
        EXPECT_EQ(rect, IntRect(c.dest.left, c.dest.top, c.dest.Width(), c.dest.Height()));
        // A part of a scaled picture cannot be shown alone: the whole picture goes.
        const IntRect part(8, 4, 16, 10);
        ASSERT_TRUE(display.Redraw(&part));
        // Only the window that fits the picture exactly gets the part alone. At 2048 x 768 the
        // scale is still 1, but the bars move the picture, and so the whole of it is sent there
        // too.
        EXPECT_EQ(host.presents.back().source.Width(), c.width == 1024 && c.height == 768 ? 16 : 1024);
    }
}

// The monitor keeps the desktop mode: full screen shows the 1024 x 768 picture scaled into the
// whole screen, aspect kept and centred (with or without 3D, on screens wider and narrower than
// 4:3 and on one smaller than the game), and a window shows it in its client area. The one
// rectangle where the picture is presented is the one the display gives for the mouse.
TEST(DDInterface, ThePictureIsPresentedWhereTheMouseIsMappedOnEveryScreen)
{
    const struct
    {
        const char* name;
        bool windowed;
        bool is3D;
        int desktopWidth;
        int desktopHeight;
        // The same fitting rule applied to the desktop. 1280 x 1024 scales by 1.25 to a height of
        // 960, leaving (1024 - 960) / 2 = 32 above. 1680 x 1050 scales by 1050 / 768 to a width of
        // 1400, leaving 140 on the left.
        IntRect shown;
    } cases[] = {
        {"full screen 1024 x 768", false, false, 1024, 768, IntRect(0, 0, 1024, 768)},
        {"full screen 1280 x 1024", false, false, 1280, 1024, IntRect(0, 32, 1280, 960)},
        {"full screen 1280 x 1024 with 3D", false, true, 1280, 1024, IntRect(0, 32, 1280, 960)},
        {"full screen 1920 x 1080", false, false, 1920, 1080, IntRect(240, 0, 1440, 1080)},
        {"full screen 1680 x 1050 with 3D", false, true, 1680, 1050, IntRect(140, 0, 1400, 1050)},
        {"full screen 800 x 600", false, false, 800, 600, IntRect(0, 0, 800, 600)},
        {"window on 1920 x 1080", true, false, 1920, 1080, IntRect(0, 0, 1024, 768)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisplayHost host;
        host.desktop = {c.desktopWidth, c.desktopHeight, 32, 60};
        DDInterface display(nullptr, &host);
        if (c.is3D) {
            // The device and the 3D flag are set before Init, which chooses the display mode with
            // them. The display takes ownership of the device.
            display.SetRenderDevice(std::make_unique<Platform::RecordingRenderDevice>(1024, 768));
            display.SetIs3D(true);
        }
        ASSERT_EQ(display.Init(nullptr, c.windowed), RESULT_OK) << display.GetErrorText();
        // Init must leave 3D as it was asked for; falling back to 2D would make the 3D rows test
        // nothing of their own.
        EXPECT_EQ(display.Is3D(), c.is3D);
        EXPECT_EQ(host.IsFullScreen(), !c.windowed);
        // The mouse is mapped through this rectangle from the start, before the first present.
        IntRect mapped;
        ASSERT_TRUE(display.GetShownRect(&mapped));
        EXPECT_EQ(mapped, c.shown);
        ASSERT_TRUE(display.Redraw(nullptr));
        const Platform::SurfaceRect& dest = host.presents.back().dest;
        EXPECT_EQ(IntRect(dest.left, dest.top, dest.Width(), dest.Height()), c.shown);
        EXPECT_EQ(host.presents.back().source.Width(), 1024);
        EXPECT_EQ(host.presents.back().source.Height(), 768);
        ASSERT_TRUE(display.GetShownRect(&mapped));
        EXPECT_EQ(mapped, c.shown);
        // A part of a scaled picture is not shown alone, and goes where the whole one does.
        const IntRect part(8, 4, 16, 10);
        ASSERT_TRUE(display.Redraw(&part));
        const Platform::SurfaceRect& partDest = host.presents.back().dest;
        if (c.shown == IntRect(0, 0, 1024, 768)) {
            EXPECT_EQ(IntRect(partDest.left, partDest.top, partDest.Width(), partDest.Height()), part);
        } else {
            EXPECT_EQ(IntRect(partDest.left, partDest.top, partDest.Width(), partDest.Height()), c.shown);
        }
        if (!c.windowed) {
            // The display mode asked for is the game's size, or the desktop's when 3D fits it.
            ASSERT_EQ(host.modesSet.size(), 1u);
            // At 1680 x 1050 with 3D the screen is wider than 4:3, so the desktop's mode is asked
            // for. At 1920 x 1080 without 3D it is 1024 x 768, yet the picture is still placed by
            // the desktop's size, at x = 240.
            const bool fitted =
                c.is3D && DDInterface::IsAspectDifferent(Ratio(1024, 768), Ratio(c.desktopWidth, c.desktopHeight));
            EXPECT_EQ(host.modesSet[0].width, fitted ? c.desktopWidth : 1024);
            EXPECT_EQ(host.modesSet[0].height, fitted ? c.desktopHeight : 768);
        }
        display.Cleanup();
    }
}

TEST(DDInterface, FullScreenSixteenBitSurfacesTakeTheRequestedDepth)
{
    FakeDisplayHost host;
    DDInterface display(nullptr, &host);
    // Set before Init, which reads it when it makes the full-screen surfaces. Both the display's
    // bit count and the draw surface's format have to follow it.
    display.mRequest.colorDepth = 16;
    ASSERT_EQ(display.Init(nullptr, false), RESULT_OK);
    EXPECT_EQ(display.mBitCount, 16);
    EXPECT_EQ(display.GetDrawSurface()->GetFormat(), Platform::SurfacePixelFormat::Rgb565());
}

TEST(DDInterface, IsAspectDifferent)
{
    const struct
    {
        // The order of the two matters: swapping 4:3 and 16:10 turns true into false. The mode
        // check above passes the game's ratio first and the desktop's second. Equal shapes of
        // different size, such as 1024:768 and 1600:1200, are not different.
        Ratio a;
        Ratio b;
        bool different;
    } cases[] = {
        {Ratio(4, 3), Ratio(4, 3), false},
        {Ratio(4, 3), Ratio(16, 10), true},
        // Only a display narrower than the other counts one way round: 8:5 against 4:3 does not.
        {Ratio(16, 10), Ratio(4, 3), false},
        {Ratio(1024, 768), Ratio(1600, 1200), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DDInterface::IsAspectDifferent(c.a, c.b), c.different)
            << c.a.mNumerator << ":" << c.a.mDenominator << " vs " << c.b.mNumerator << ":"
            << c.b.mDenominator;
    }
}

TEST(DDInterface, CursorIsPresentedLastAtItsOffset)
{
    TestDisplay t;
    EXPECT_TRUE(t.display->Redraw(nullptr));
    EXPECT_FALSE(t.host.presents.back().hasCursor);

    auto cursor = DisplayTest::Sprite(16, 20, std::vector<uint32_t>(16 * 20, 0xFF00FF00));
    EXPECT_TRUE(t.display->SetCursorImage(cursor.get()));
    // The result tells whether the image changed, so setting the same one again gives false.
    EXPECT_FALSE(t.display->SetCursorImage(cursor.get()));
    t.display->SetCursorPos(40, 30);
    EXPECT_TRUE(t.display->TakeCursorMoved());
    // Taking the flag also clears it: one move is reported once, however often it is asked for.
    EXPECT_FALSE(t.display->TakeCursorMoved());
    ASSERT_TRUE(t.display->Redraw(nullptr));
    const auto& shown = t.host.presents.back();
    ASSERT_TRUE(shown.hasCursor);
    // Centred in the 64 x 64 area around the position: 40 - 32 + (64 - 16) / 2, 30 - 32 + (64 - 20) / 2.
    EXPECT_EQ(shown.cursor.x, 32);
    EXPECT_EQ(shown.cursor.y, 20);
    EXPECT_EQ(shown.cursor.width, 16);

    // Null removes the cursor. It counts as a change, and the next redraw presents without one.
    EXPECT_TRUE(t.display->SetCursorImage(nullptr));
    ASSERT_TRUE(t.display->Redraw(nullptr));
    EXPECT_FALSE(t.host.presents.back().hasCursor);
}

} // namespace
} // namespace Kesto
