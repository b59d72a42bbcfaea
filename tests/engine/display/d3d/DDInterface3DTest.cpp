// The display with the 3D renderer switched on: drawing on the screen image reaches the render
// device, a failed device call fails the next present and falls back to 2D, and a refusing 3D test
// keeps the 2D path.
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/display/DisplayHost.h"
#include "platform/display/RecordingRenderDevice.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace Kesto {
namespace {

using Platform::RecordingRenderDevice;
using Call = RecordingRenderDevice::Call;

// Edges in target pixels; right and bottom are the largest vertex coordinates, not a width and a
// height.
struct Bounds
{
    float left, top, right, bottom;
};

Bounds VertexBounds(const std::vector<Platform::RenderVertex>& vertices)
{
    // Starts inside out, so the first vertex sets all four edges. An empty list would leave it
    // that way.
    Bounds b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& v : vertices) {
        b.left = std::min(b.left, v.x);
        b.top = std::min(b.top, v.y);
        b.right = std::max(b.right, v.x);
        b.bottom = std::max(b.bottom, v.y);
    }
    return b;
}

// Stands for the application: an image's end releases its textures in the display's renderer.
class ForwardingHost : public ImageHost
{
public:
    void RemoveMemoryImage(MemoryImage* image) override
    {
        // The pointer stays null until the fixture has a running display, and an image that ends
        // before then has nothing to release.
        if (display != nullptr) {
            display->ReleaseImage3DData(image);
        }
    }
    DDInterface* display = nullptr;
};

// Gives each test a 64 x 48 display already in 3D on a recording device. A fatal failure in SetUp
// keeps the test body from running, so the tests use screen and device without checking them
// again.
class DDInterface3D : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.desktop.bitsPerPixel = 32;
        display = std::make_unique<DDInterface>(nullptr, &host);
        display->mRequest.width = 64;
        display->mRequest.height = 48;
        auto recording = std::make_unique<RecordingRenderDevice>(64, 48);
        // Taken before the move, because SetRenderDevice receives the ownership; good only while
        // the display keeps the device.
        device = recording.get();
        display->SetRenderDevice(std::move(recording));
        // The device and the 3D switch are in place before Init, and the checks after it confirm
        // that the display came up in 3D with the screen image as its render target.
        display->SetIs3D(true);
        ASSERT_EQ(display->Init(nullptr, true), RESULT_OK) << display->GetErrorText();
        ASSERT_TRUE(display->Is3D());
        imageHost.display = display.get();
        screen = display->GetScreenImage();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->Is3DRenderTarget());
        // Drops whatever start-up recorded, so that a test counts only the calls it causes itself.
        device->ClearEvents();
    }

    void TearDown() override
    {
        // Textures go before the images they belong to.
        display->Cleanup();
    }

    std::unique_ptr<MemoryImage> Sprite(int width, int height, uint32_t argb)
    {
        std::vector<uint32_t> words(size_t(width) * size_t(height), argb);
        // Tying the image to imageHost is what lets its end reach the display's renderer.
        auto image = std::make_unique<MemoryImage>(&imageHost);
        image->SetPixels(words.data(), width, height, true);
        return image;
    }

    // Members are destroyed in reverse order, so the display goes before the host whose address it
    // was given.
    Platform::FakeDisplayHost host;
    ForwardingHost imageHost;
    std::unique_ptr<DDInterface> display;
    RecordingRenderDevice* device = nullptr;
    DDImage* screen = nullptr;
};

TEST_F(DDInterface3D, FillAndBlitOnTheScreenImageDrawThroughTheDevice)
{
    // The rectangle is x, y, width, height: it spans 2 to 12 and 3 to 8, and half a pixel less
    // gives the edges 1.5, 2.5, 11.5 and 7.5 checked below.
    screen->FillRect(IntRect(2, 3, 10, 5), ColorRgba(255, 0, 0, 255), 0);
    auto sprite = Sprite(4, 4, 0xFF00FF00u);
    screen->Blit(sprite.get(), 20, 10, IntRect(0, 0, 4, 4), ColorRgba(255, 255, 255, 255), 0);

    const auto draws = device->EventsOf(Call::DrawPrimitive);
    ASSERT_EQ(draws.size(), 2u);

    // Quads sit half a pixel up and left, so their edges fall between pixel centres.
    const Bounds fill = VertexBounds(draws[0]->vertices);
    EXPECT_FLOAT_EQ(fill.left, 1.5f);
    EXPECT_FLOAT_EQ(fill.top, 2.5f);
    EXPECT_FLOAT_EQ(fill.right, 11.5f);
    EXPECT_FLOAT_EQ(fill.bottom, 7.5f);
    for (const auto& v : draws[0]->vertices) {
        EXPECT_EQ(v.diffuse, 0xFFFF0000u);
    }

    const Bounds blit = VertexBounds(draws[1]->vertices);
    EXPECT_FLOAT_EQ(blit.left, 19.5f);
    EXPECT_FLOAT_EQ(blit.top, 9.5f);
    EXPECT_FLOAT_EQ(blit.right, 23.5f);
    EXPECT_FLOAT_EQ(blit.bottom, 13.5f);
    // The blit came after the fill, so the last texture set is the sprite's and must have a real
    // id.
    const auto textures = device->EventsOf(Call::SetTexture);
    ASSERT_FALSE(textures.empty());
    EXPECT_NE(textures.back()->texture, 0u);

    // Nothing reached the draw surface itself.
    EXPECT_EQ(display->GetDrawSurface()->GetPixel(5, 5) & 0x00FFFFFFu, 0u);
    // Has to follow the surface check: a present copies the rendered frame to the draw surface,
    // and pixel (5, 5) lies inside the filled rectangle.
    EXPECT_TRUE(display->Redraw(nullptr));
    EXPECT_TRUE(display->Is3D());
}

// Asks only that each drawing method sends at least one primitive to the device and leaves the
// draw surface black; where the primitives land is not checked here.
TEST_F(DDInterface3D, EveryDrawingCallOnTheScreenImageReachesTheDevice)
{
    auto sprite = Sprite(8, 8, 0xFF808080u);
    MemoryImage* source = sprite.get();
    const ColorRgba white(255, 255, 255, 255);
    const IntRect all(0, 0, 8, 8);
    const IntRect clip(0, 0, 64, 48);
    const PolygonPoint polygon[] = {{4, 4}, {20, 4}, {12, 20}};
    TriVertex triangle[3];
    triangle[0].x = 4.0f;
    triangle[0].y = 4.0f;
    triangle[1].x = 20.0f;
    triangle[1].y = 4.0f;
    triangle[1].u = 1.0f;
    triangle[2].x = 12.0f;
    triangle[2].y = 20.0f;
    triangle[2].v = 1.0f;
    struct Case
    {
        const char* name;
        std::function<void()> draw;
    };
    // The clipped case starts at 60.5 and is 8 wide, so it crosses the clip's right edge at 64 and
    // must still draw the part inside.
    const Case cases[] = {
        {"DrawLine", [&] { screen->DrawLine(1.0, 1.0, 30.0, 20.0, white, 0); }},
        {"DrawLineAntiAliased", [&] { screen->DrawLineAntiAliased(1.0, 1.0, 30.0, 20.0, white, 1); }},
        {"FillPolygon", [&] { EXPECT_TRUE(screen->FillPolygon(polygon, 3, clip, white, 0, 0, 0)); }},
        {"BlitAtFloat", [&] { screen->BlitAtFloat(source, 3.5f, 2.25f, all, clip, white, 0); }},
        {"BlitAtFloat clipped", [&] { screen->BlitAtFloat(source, 60.5f, 2.25f, all, clip, white, 0); }},
        {"BlitRotated",
         [&] { screen->BlitRotated(source, 10.0f, 10.0f, all, clip, white, 0, 0.5, 4.0f, 4.0f); }},
        {"BlitStretched",
         [&] { screen->BlitStretched(source, IntRect(0, 0, 16, 16), all, clip, white, 0, false); }},
        {"BlitStretchedMirrored",
         [&] { screen->BlitStretchedMirrored(source, IntRect(0, 0, 16, 16), all, clip, white, 0, true); }},
        {"BlitMirrored", [&] { screen->BlitMirrored(source, 5, 5, all, white, 1); }},
        {"BlitTransformed",
         [&] {
             screen->BlitTransformed(source, 10.0f, 10.0f, Matrix3(), clip, white, 0, all, false, nullptr,
                                     IntRect(), IntRect(), Matrix3());
         }},
        {"BlitTriangles",
         [&] { screen->BlitTriangles(source, triangle, 1, clip, white, 0, 0.0f, 0.0f, false); }},
    };
    for (const Case& c : cases) {
        // Without this, a primitive from an earlier case would let a later method pass that draws
        // nothing.
        device->ClearEvents();
        c.draw();
        EXPECT_FALSE(device->EventsOf(Call::DrawPrimitive).empty()) << c.name;
    }
    // None of it went to the draw surface.
    for (int y = 0; y < 48; ++y) {
        // The whole surface is read, with the top byte masked off. No Redraw may come before this
        // loop, as it would copy the frame here.
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(display->GetDrawSurface()->GetPixel(x, y) & 0x00FFFFFFu, 0u) << x << "," << y;
        }
    }
}

TEST_F(DDInterface3D, FloatBlitOutsideTheClipDrawsNothing)
{
    auto sprite = Sprite(8, 8, 0xFF808080u);
    // The sprite starts at 70, past the clip's right edge at 64, so no part of it is visible and
    // the device must get no primitive.
    screen->BlitAtFloat(sprite.get(), 70.0f, 2.0f, IntRect(0, 0, 8, 8), IntRect(0, 0, 64, 48),
                        ColorRgba(255, 255, 255, 255), 0);
    EXPECT_TRUE(device->EventsOf(Call::DrawPrimitive).empty());
}

TEST_F(DDInterface3D, ImageTexturesAreReadBackAndReleasedThroughTheDisplay)
{
    auto sprite = Sprite(3, 2, 0xFF336699u);
    screen->Blit(sprite.get(), 0, 0, IntRect(0, 0, 3, 2), ColorRgba(255, 255, 255, 255), 0);
    // The renderer counts images and the device counts textures. One image may take several
    // textures, so the second check only asks for more than none.
    ASSERT_EQ(display->GetD3D().TextureImageCount(), 1u);
    ASSERT_GT(device->TextureCount(), 0u);

    // Room for 3 * 2 pixels, zeroed so that one the read back misses shows up in the loop.
    std::vector<uint32_t> pixels(6, 0);
    ASSERT_TRUE(display->ReadBackTexture(sprite.get(), pixels.data()));
    for (uint32_t p : pixels) {
        EXPECT_EQ(p, 0xFF336699u);
    }

    // Ending the image calls RemoveMemoryImage on the host, which has the display release the
    // textures; neither count may keep anything.
    sprite.reset();
    EXPECT_EQ(display->GetD3D().TextureImageCount(), 0u);
    EXPECT_EQ(device->TextureCount(), 0u);
}

TEST_F(DDInterface3D, PresentCopiesTheRenderedFrameToTheDrawSurface)
{
    device->targetColor = 0xFF123456u;
    ASSERT_TRUE(display->Redraw(nullptr));
    // (0, 0) and (63, 47) are opposite corners, so the two checks show that the copy spans the
    // frame.
    EXPECT_EQ(display->GetDrawSurface()->GetPixel(0, 0) & 0x00FFFFFFu, 0x123456u);
    EXPECT_EQ(display->GetDrawSurface()->GetPixel(63, 47) & 0x00FFFFFFu, 0x123456u);
    ASSERT_EQ(host.presents.size(), 1u);
}

// A failed draw is remembered, not acted on at once. Redraw is what returns false, leaves the
// host's present count as it was, switches to 2D and puts the name of the device error in the
// error text.
TEST_F(DDInterface3D, FailedDeviceCallFailsThePresentAndSwitchesToTwoDimensions)
{
    device->failures[Call::DrawPrimitive] = Platform::kDDERR_SURFACELOST;
    screen->FillRect(IntRect(0, 0, 8, 8), ColorRgba(0, 0, 255, 255), 0);
    // Still 3D until the frame is presented.
    EXPECT_TRUE(display->Is3D());

    // The incomplete frame is not shown: the present fails, so the application recovers.
    const size_t presents = host.presents.size();
    EXPECT_FALSE(display->Redraw(nullptr));
    EXPECT_EQ(host.presents.size(), presents);
    EXPECT_FALSE(display->Is3D());
    EXPECT_NE(display->GetErrorText().find("DDERR_SURFACELOST"), std::string::npos)
        << display->GetErrorText();

    // The next frame draws in software, on the draw surface.
    device->ClearEvents();
    // The same image pointer and the same call now take the software path, so callers need not
    // fetch the screen image again after the switch.
    screen->FillRect(IntRect(0, 0, 8, 8), ColorRgba(0, 0, 255, 255), 0);
    EXPECT_TRUE(device->EventsOf(Call::DrawPrimitive).empty());
    const uint32_t drawn = display->GetDrawSurface()->GetPixel(3, 3);
    // The mask covers red and green, which must be zero; blue may fall a little short of 255.
    EXPECT_EQ(drawn & 0x00FFFF00u, 0u);
    EXPECT_GE(drawn & 0xFFu, 0xF0u);
}

TEST_F(DDInterface3D, RefusedRenderTargetIsFlaggedUntilCleared)
{
    device->failures[Call::SetRenderTarget] = Platform::kDDERR_SURFACELOST;
    // One fill is enough to meet the refused SetRenderTarget and raise the flag, which an explicit
    // call then lowers.
    screen->FillRect(IntRect(0, 0, 8, 8), ColorRgba(0, 0, 255, 255), 0);
    EXPECT_TRUE(display->RenderTargetFailed());
    display->ClearRenderTargetFailure();
    EXPECT_FALSE(display->RenderTargetFailed());
}

// No device is supplied, so the display makes its own for the test. Init still succeeds when 3D is
// refused: the reason stays readable in the tester, and the display runs in 2D.
TEST(DDInterface3DTest, RefusingTesterLeavesThreeDimensionsOff)
{
    Platform::FakeDisplayHost host;
    host.desktop.bitsPerPixel = 32;
    DDInterface display(nullptr, &host);
    display.mRequest.width = 64;
    display.mRequest.height = 48;
    display.mRequest.test3D = true;
    display.mRequest.auto3D = true;
    // The default test device is SDL's software renderer, which the tester refuses.
    ASSERT_EQ(display.Init(nullptr, true), RESULT_OK) << display.GetErrorText();
    ASSERT_NE(display.GetTester(), nullptr);
    EXPECT_FALSE(display.GetTester()->mFailureReason.empty());
    EXPECT_FALSE(display.Is3D());
    EXPECT_FALSE(display.Is3DSupported());
    EXPECT_FALSE(display.Is3DRecommended());
    EXPECT_FALSE(display.GetScreenImage()->Is3DRenderTarget());

    // The test runs once per display.
    const D3DTester* tester = display.GetTester();
    // Initialising the display again must keep the tester and its result, which the unchanged
    // pointer stands for.
    ASSERT_EQ(display.Init(nullptr, true), RESULT_OK);
    EXPECT_EQ(display.GetTester(), tester);
}

// test3D is left at its default, so Init creates no tester and 3D stays off.
TEST(DDInterface3DTest, NoTestWithoutTheRequest)
{
    Platform::FakeDisplayHost host;
    DDInterface display(nullptr, &host);
    display.mRequest.width = 64;
    display.mRequest.height = 48;
    ASSERT_EQ(display.Init(nullptr, true), RESULT_OK);
    EXPECT_EQ(display.GetTester(), nullptr);
    EXPECT_FALSE(display.Is3D());
}

} // namespace
} // namespace Kesto
