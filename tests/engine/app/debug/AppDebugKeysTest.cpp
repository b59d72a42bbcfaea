// The engine's debug keys on the application: how key-downs are routed between them and the
// widgets, what each key does, the overlays of the draw step, the video statistics and the
// screenshot of the presented frame.
#include "../window/WindowTestSupport.h"
#include "engine/app/AppDebugOverlays.h"
#include "engine/core/FileUtils.h"
#include "engine/diag/NamedTimerLog.h"
#include "engine/display/TexturePieceGrid.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace KestoWindowTest {
namespace {

// Records the debug tools instead of running them.
class DebugKeysApp : public WindowTestApp
{
public:
    using WindowTestApp::WindowTestApp;

    // Read from a field, so one test can change developer mode on an app that is already running.
    bool IsDeveloperMode() const override { return developerMode; }
    // Each recorded tool appends its name and a space, so a single string comparison shows which
    // tools ran, how often and in what order.
    void ShowVideoStats() override { actions += "stats "; }
    void TakeScreenshot() override { actions += "shot "; }
    void DumpImageList() override { actions += "dump "; }

    // The tests read and write this manager's key table and mouse fields directly; the cast needs
    // the app's widget manager to be a WidgetManager, as the result is dereferenced unchecked.
    WidgetManager& Manager() { return *dynamic_cast<WidgetManager*>(GetWidgetManager()); }

    // Hands the message straight to the app's dispatch, with no window. It carries the key code
    // alone, so a test that needs Shift, Ctrl or Alt held sets it in Manager().mKeyDown first.
    void KeyDown(int key) { DispatchDeferredMessage({nullptr, Platform::WM_KEYDOWN, uint32_t(key), 0}); }

    bool developerMode = false;
    std::string actions;
};

// Runs each of the 12 table rows under the four combinations of developer mode and debug keys, 48
// cases in all. What a key did is gathered into one string from the recorded tools, the timer log,
// the overlay switch and the message boxes.
TEST(AppDebugKeys, RoutingBetweenDebugKeysAndWidgets)
{
    struct Key
    {
        int key;
        bool shift;
        const char* action; // what the key does while the debug keys are on
        bool widgetsSeeItWhenOn;
    };
    // The 0x79 rows have no action and yet are kept from the widgets, while 0x70 and 'A' stand for
    // keys that the debug keys leave alone. An action's text must match what the checks below
    // append, trailing space included.
    const Key keys[] = {
        {0x71, false, "profile ", true}, {0x71, true, "profile ", true}, {0x72, false, "overlay ", true},
        {0x72, true, "mode ", true},     {0x77, false, "stats ", false}, {0x77, true, "Mode Switch ", false},
        {0x79, false, "", false},        {0x79, true, "", false},        {0x7A, false, "shot ", false},
        {0x7A, true, "dump ", false},    {0x70, false, "", true},        {'A', true, "", true},
    };
    for (bool developerMode : {false, true}) {
        for (bool keysOn : {false, true}) {
            for (const Key& k : keys) {
                SCOPED_TRACE(testing::Message() << "developer " << developerMode << " keys on " << keysOn
                                                << " key 0x" << std::hex << k.key << " shift " << k.shift);
                // A new app for each case keeps overlay, key table and recorded actions from
                // leaking into the next one. The timer log is shared by them all, so it is reset
                // by hand below.
                TestServices services;
                FakeDisplayHost host;
                DebugKeysApp app(services.Services(), &host);
                app.developerMode = developerMode;
                app.mDebugKeysOn = keysOn;
                app.Manager().mKeyDown[0x10] = k.shift;
                if (NamedTimerLog::IsEnabled())
                    NamedTimerLog::Stop(); // F2 starts profiling in every case
                // False after the stop above, so F2 starts profiling here. Were it to stop a
                // running profile, its report box would add "Perf Results " to the actions.
                const bool profiling = NamedTimerLog::IsEnabled();
                const OverlaySwitch overlay = app.mOverlay;

                app.KeyDown(k.key);

                std::string actions = app.actions;
                if (NamedTimerLog::IsEnabled() != profiling)
                    actions += "profile ";
                // Shift+F3 from off changes both the switch and the mode. Requiring an unchanged
                // mode here counts that as "mode " alone, not as "overlay mode ".
                if (app.mOverlay.on != overlay.on && app.mOverlay.mode == overlay.mode)
                    actions += "overlay ";
                if (app.mOverlay.mode != overlay.mode)
                    actions += "mode ";
                // The 3D switch is seen only by its box: the caption "Mode Switch" plus a space is
                // the action in the table's Shift+F8 row.
                for (const auto& box : services.messageBox.shown)
                    actions += Platform::Utf16ToUtf8(box.caption) + " ";
                EXPECT_EQ(actions, keysOn ? k.action : "");
                // The key table shows whether the key-down reached the widgets. With the debug
                // keys off it must get there for each row, even those that are swallowed when they
                // are on.
                EXPECT_EQ(app.Manager().mKeyDown[k.key], keysOn ? k.widgetsSeeItWhenOn : true);
                EXPECT_EQ(app.mDebugKeysOn, keysOn) << "only Ctrl+Alt+D switches";
            }
        }
    }
    // The timer log outlives the apps, and ProfilingKeyShowsTheReport requires it to be off when
    // it starts, whichever row ends the table.
    if (NamedTimerLog::IsEnabled())
        NamedTimerLog::Stop();
}

TEST(AppDebugKeys, CtrlAltDTogglesOnlyInDeveloperMode)
{
    TestServices services;
    FakeDisplayHost host;
    DebugKeysApp app(services.Services(), &host);
    // Ctrl (0x11) and Alt (0x12) are held from here on, so each 'D' below is the full chord until
    // Alt is let go.
    app.Manager().mKeyDown[0x11] = true;
    app.Manager().mKeyDown[0x12] = true;

    app.KeyDown('D');
    EXPECT_FALSE(app.mDebugKeysOn);
    EXPECT_TRUE(app.Manager().mKeyDown[kDebugVkD]);

    app.developerMode = true;
    // Cleared so that the check after the next key-down proves that this one reached the widgets,
    // not the one before.
    app.Manager().mKeyDown[kDebugVkD] = false;
    app.KeyDown('D');
    EXPECT_TRUE(app.mDebugKeysOn);
    EXPECT_TRUE(app.Manager().mKeyDown[kDebugVkD]) << "D itself still reaches the widgets";
    app.KeyDown('D');
    EXPECT_FALSE(app.mDebugKeysOn);

    // The debug keys are off at this point, so a toggle by Ctrl+D alone would show as true.
    app.Manager().mKeyDown[0x12] = false;
    app.KeyDown('D');
    EXPECT_FALSE(app.mDebugKeysOn) << "Ctrl+D alone";
}

TEST(AppDebugKeys, ProfilingKeyShowsTheReport)
{
    TestServices services;
    FakeDisplayHost host;
    DebugKeysApp app(services.Services(), &host);
    app.mDebugKeysOn = true;
    ASSERT_FALSE(NamedTimerLog::IsEnabled());
    app.KeyDown(0x71);
    EXPECT_TRUE(NamedTimerLog::IsEnabled());
    // One update between start and stop gives the report exactly one timed call, the "1 calls"
    // looked for below.
    app.DoUpdateFrames();
    app.KeyDown(0x71);
    EXPECT_FALSE(NamedTimerLog::IsEnabled());
    ASSERT_EQ(services.messageBox.shown.size(), 1u);
    EXPECT_EQ(services.messageBox.shown[0].caption, u"Perf Results");
    const std::string report = Platform::Utf16ToUtf8(services.messageBox.shown[0].text);
    // Finding the text at position 0 means that the report begins with it. The times and
    // percentages vary from run to run, so only the fixed parts are compared.
    EXPECT_EQ(report.rfind("Total Time: ", 0), 0u) << report;
    EXPECT_NE(report.find("KestoAppBase::DoUpdateFrames (1 calls, %"), std::string::npos) << report;
    EXPECT_EQ(services.messageBox.shown[0].style, 0u);
}

TEST(AppDebugKeys, ThreeDSwitchReportsTheResultingMode)
{
    TestServices services;
    FakeDisplayHost host;
    DebugKeysApp app(services.Services(), &host);
    app.mDebugKeysOn = true;
    app.Manager().mKeyDown[0x10] = true;
    app.KeyDown(0x77);
    ASSERT_EQ(services.messageBox.shown.size(), 1u);
    // The box tells the mode after the switch, not the one asked for: it is still OFF, in line
    // with the video statistics, which call 3D unsupported under the same fake host.
    EXPECT_EQ(services.messageBox.shown[0].text, u"3D-Mode: OFF");
    EXPECT_EQ(services.messageBox.shown[0].caption, u"Mode Switch");
}

TEST(AppDebugKeys, VideoStatsCountTheRegisteredImages)
{
    TestServices services;
    FakeDisplayHost host;
    WindowTestApp app(services.Services(), &host);
    // Counted first, so the expected text holds however many images the app has registered itself;
    // the three below add 3.
    const size_t before = app.GetImageRegistry().MemoryImageCount();
    MemoryImage plain(&app);
    MemoryImage textured(&app);
    MemoryImage palette(&app);
    TexturePieceGrid big(nullptr);
    big.mFormat = 1;
    // Sizes are cut to whole KB after adding: 307200 bytes give 300 KB and 2000 give 1 KB, while
    // the total of 309200 gives 301 KB. The image without a texture adds to the image count alone.
    big.mTextureMemory = 300 * 1024;
    TexturePieceGrid small(nullptr);
    small.mFormat = 8;
    small.mTextureMemory = 2000;
    textured.mTextureData = &big;
    palette.mTextureData = &small;

    const std::string text = app.BuildVideoStats();
    // The grids are declared after the images and so are destroyed first; without this the images
    // would be left pointing at dead grids when their own destructors run.
    textured.mTextureData = nullptr;
    palette.mTextureData = nullptr;
    EXPECT_EQ(text, "3D-Mode is Off (3D is Unsupported on this system)\r\n\r\n"
                    "Num Images: " +
                        std::to_string(before + 3) +
                        "\r\n"
                        "Video Memory: 0/0 KB\r\n"
                        "Texture Memory: 301 KB\r\n"
                        "A8R8G8B8: 1 - 300 KB\r\n"
                        "A4R4G4B4: 0 - 0 KB\r\n"
                        "R5G6B5: 0 - 0 KB\r\n"
                        "Palette8: 1 - 1 KB\r\n");
}

TEST(AppDebugKeys, OverlayKeysAndTheDrawStep)
{
    TestServices services;
    FakeDisplayHost host;
    DebugKeysApp app(services.Services(), &host);
    app.mDebugKeysOn = true;
    app.Manager().mKeyDown[0x10] = true;
    app.KeyDown(0x72); // Shift+F3 from off: the mouse position
    EXPECT_TRUE(app.mOverlay.on);
    EXPECT_EQ(app.mOverlay.mode, 1);

    app.Manager().mLastMouseX = 12;
    app.Manager().mLastMouseY = 34;
    app.DrawDirtyStuff();
    MemoryImage* image = app.GetDebugOverlays().GetOverlayImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 50);
    const uint32_t* pixels = image->GetPixels();
    EXPECT_EQ(pixels[0], 0xFF000000u) << "black box";
    bool white = false;
    // The box is opaque black, so alpha is masked off and any colour left must come from the text.
    for (size_t i = 0; i < image->PixelCount(); ++i)
        white = white || (pixels[i] & 0xFFFFFF) != 0;
    EXPECT_TRUE(white) << "text drawn";

    app.Manager().mKeyDown[0x10] = false;
    app.KeyDown(0x72);
    EXPECT_FALSE(app.mOverlay.on);
}

TEST(AppDebugKeys, ScreenshotOfThePresentedFrame)
{
    VideoScope video;
    if (!video.Started())
        GTEST_SKIP() << "no video driver";
    TempFolder folder;
    // The data folder is a process-wide setting. The inner block ends the app before the old
    // folder is put back.
    const std::string oldFolder = GetAppDataFolder();
    SetAppDataFolder(folder.Path() + "/");
    {
        TestServices services;
        FakeDisplayHost host;
        WindowTestApp app(services.Services(), &host);
        app.mWindowed = true;
        app.CreateMainWindow();
        DDInterface* display = app.GetDDInterface();
        ASSERT_NE(display, nullptr);
        Platform::Surface* surface = display->GetDrawSurface();
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->GetFormat().bitCount, 32);
        // Neither pixel has full alpha (0x00 and 0x7F), yet both must come out of the file with
        // 0xFF and the same colour.
        surface->SetPixel(0, 0, 0x00112233);
        surface->SetPixel(5, 7, 0x7F445566);

        app.TakeScreenshot();
        // The second shot must go to a file of its own, image2.png, instead of replacing the
        // first.
        app.TakeScreenshot();
        ImageLib::ImagePtr shot = ImageLib::ReadPng(folder.Path() + "/_screenshots/image2.png");
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->GetWidth(), surface->GetWidth());
        EXPECT_EQ(shot->GetHeight(), surface->GetHeight());
        EXPECT_EQ(shot->GetBits()[0], 0xFF112233u);
        EXPECT_EQ(shot->GetBits()[7 * shot->GetWidth() + 5], 0xFF445566u) << "opaque";
    }
    SetAppDataFolder(oldFolder);
}

TEST(AppDebugKeys, ImageDumpDescribesTheRegisteredImages)
{
    TempFolder folder;
    const std::string oldFolder = GetAppDataFolder();
    SetAppDataFolder(folder.Path() + "/");
    {
        TestServices services;
        FakeDisplayHost host;
        WindowTestApp app(services.Services(), &host);
        std::vector<uint32_t> words(128 * 64);
        // Seven repeating colours, few enough for a palette of 256. The page's 9,216 bytes are 128
        // x 64 = 8192 one-byte indices plus 256 palette entries of 4 bytes.
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = 0xFF000000u | uint32_t(i % 7) * 0x102030u;
        MemoryImage palettised(&app);
        palettised.SetPixels(words.data(), 128, 64, true);
        ASSERT_TRUE(palettised.Palettize());
        // The angle brackets check that names are escaped in the page.
        palettised.mName = "images\\pal<1>.png";
        MemoryImage dot(&app);
        const uint32_t red = 0xFFFF0000u;
        dot.SetPixels(&red, 1, 1, true);
        dot.mName = "dot";
        // Never given pixels, so it stays 0 x 0: it still gets its row in the page but no picture
        // file.
        MemoryImage empty(&app);
        empty.mName = "empty";

        app.DumpImageList();

        std::ifstream in(folder.Path() + "/_dump/imagelist.html");
        const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(page.find("<TD ALIGN=RIGHT>128 x 64<BR>9,216 bytes</TD>\n<TD>&nbsp;</TD>\n"
                            "<TD>Palletized<BR>9,216</TD>\n"),
                  std::string::npos)
            << page;
        EXPECT_NE(page.find("<TD>images\\pal&lt;1&gt;.png</TD>"), std::string::npos);
        EXPECT_NE(page.find("<TD>empty</TD>"), std::string::npos);

        // File numbers follow the order in which the images were made, from 0, so the dot is 0001.
        // JPEG is lossy, hence a threshold for red and not an exact value.
        ImageLib::ImagePtr thumb = ImageLib::ReadJpeg(folder.Path() + "/_dump/thumb0001.jpg");
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->GetWidth(), 64);
        EXPECT_EQ(thumb->GetHeight(), 64);
        EXPECT_GT((thumb->GetBits()[0] >> 16) & 0xFF, 200u) << "the red dot fills its thumbnail";
        ImageLib::ImagePtr full = ImageLib::ReadPng(folder.Path() + "/_dump/img0000.png");
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->GetWidth(), 128);
        // Pixel 5 is 0xFF50A0F0 (5 times 0x102030, opaque); it must survive both the palette and
        // the PNG unchanged.
        EXPECT_EQ(full->GetBits()[5], words[5]);
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/_dump/img0002.png"))
            << "0 x 0 writes no picture";
    }
    SetAppDataFolder(oldFolder);
}

} // namespace
} // namespace KestoWindowTest
