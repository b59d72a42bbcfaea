// The presenter under the SDL dummy driver with the software renderer: frames in 5-6-5 and
// 8-8-8 reach the window in the presentation rectangle with black bars, the cursor last.
#include "platform/display/Presenter.h"

#include "platform/display/DisplayHost.h"
#include "platform/display/FrameConvert.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace Kesto::Platform {
namespace {

TEST(FrameConvert, WidensByRepeatingTopBits)
{
    const struct
    {
        SurfacePixelFormat format;
        uint16_t value;
        uint32_t wide;
    } cases[] = {
        {SurfacePixelFormat::Rgb565(), 0x0000, 0xFF000000},
        {SurfacePixelFormat::Rgb565(), 0xFFFF, 0xFFFFFFFF},
        {SurfacePixelFormat::Rgb565(), 0xF800, 0xFFFF0000},
        {SurfacePixelFormat::Rgb565(), 0x0020, 0xFF000400},
        {SurfacePixelFormat::Rgb565(), 0x0004, 0xFF000021},
        {SurfacePixelFormat::Rgb565(), 0x8410, 0xFF848284},
        {SurfacePixelFormat::Rgb555(), 0x7FFF, 0xFFFFFFFF},
        {SurfacePixelFormat::Rgb555(), 0x03E0, 0xFF00FF00},
        {SurfacePixelFormat::Rgb555(), 0x4210, 0xFF848484},
    };
    for (const auto& c : cases) {
        uint32_t out = 0;
        ASSERT_TRUE(ConvertToXrgb(reinterpret_cast<const uint8_t*>(&c.value), 2, c.format, &out, 4, 1, 1));
        EXPECT_EQ(out, c.wide) << std::hex << c.value;
    }
    const uint32_t words[2] = {0x12345678, 0x00ABCDEF};
    uint32_t out[2] = {};
    ASSERT_TRUE(ConvertToXrgb(reinterpret_cast<const uint8_t*>(words), 8, SurfacePixelFormat::Xrgb8888(), out,
                              8, 2, 1));
    EXPECT_EQ(out[0], 0xFF345678u);
    EXPECT_EQ(out[1], 0xFFABCDEFu);
}

// SDL widens a little differently (by table); every channel stays within one step of it.
TEST(FrameConvert, StaysWithinOneStepOfSdlOnEverySixteenBitValue)
{
    const struct
    {
        SurfacePixelFormat format;
        Uint32 sdlFormat;
    } cases[] = {
        {SurfacePixelFormat::Rgb565(), SDL_PIXELFORMAT_RGB565},
        {SurfacePixelFormat::Rgb555(), SDL_PIXELFORMAT_RGB555},
    };
    std::vector<uint16_t> all(65536);
    for (uint32_t v = 0; v < 65536; ++v) {
        all[v] = uint16_t(v);
    }
    for (const auto& c : cases) {
        std::vector<uint32_t> ours(65536);
        std::vector<uint32_t> sdl(65536);
        ASSERT_TRUE(ConvertToXrgb(reinterpret_cast<const uint8_t*>(all.data()), 256 * 2, c.format,
                                  ours.data(), 256 * 4, 256, 256));
        ASSERT_EQ(SDL_ConvertPixels(256, 256, c.sdlFormat, all.data(), 256 * 2, SDL_PIXELFORMAT_ARGB8888,
                                    sdl.data(), 256 * 4),
                  0);
        for (uint32_t v = 0; v < 65536; ++v) {
            if (c.format == SurfacePixelFormat::Rgb555() && (v & 0x8000) != 0) {
                continue;
            }
            for (int shift : {0, 8, 16}) {
                const int a = int((ours[v] >> shift) & 0xFF);
                const int b = int((sdl[v] >> shift) & 0xFF);
                ASSERT_LE(std::abs(a - b), 1) << std::hex << v;
            }
        }
    }
    EXPECT_FALSE(ConvertToXrgb(nullptr, 0, {24, 0xFF0000, 0xFF00, 0xFF}, nullptr, 0, 1, 1));
}

class PresenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mWindow = ScratchWindow::Create(64, 48);
        if (!mWindow) {
            GTEST_SKIP() << "no video: " << SDL_GetError();
        }
        mPresenter = Presenter::Create(mWindow->GetHandle(), false, true);
        ASSERT_NE(mPresenter, nullptr) << SDL_GetError();
    }

    // A fresh presenter: the window holds one renderer at a time.
    void Renew()
    {
        mPresenter.reset();
        mPresenter = Presenter::Create(mWindow->GetHandle(), false, true);
    }
    // Reads back what the window was composed with, for At.
    bool ReadShown() { return mPresenter->ReadBack(mShown, mShownWidth, mShownHeight); }
    uint32_t At(int x, int y) const { return mShown[size_t(y) * size_t(mShownWidth) + size_t(x)]; }

    std::unique_ptr<ScratchWindow> mWindow;
    std::unique_ptr<Presenter> mPresenter;
    std::vector<uint32_t> mShown;
    int mShownWidth = 0;
    int mShownHeight = 0;
};

TEST_F(PresenterTest, FramesFillThePresentationRectangleWithBlackBars)
{
    const struct
    {
        const char* name;
        SurfacePixelFormat format;
        uint32_t value;
        uint32_t shown;
    } cases[] = {
        {"565 red", SurfacePixelFormat::Rgb565(), 0xF800, 0xFFFF0000},
        {"565 mid grey", SurfacePixelFormat::Rgb565(), 0x8410, 0xFF848284},
        {"555 green", SurfacePixelFormat::Rgb555(), 0x03E0, 0xFF00FF00},
        {"888 colour", SurfacePixelFormat::Xrgb8888(), 0x00336699, 0xFF336699},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface frame(32, 24, c.format, kCapsSystemMemory);
        frame.Blt(nullptr, nullptr, nullptr, kBltColorFill, c.value);
        ASSERT_TRUE(mPresenter->Compose(frame, {0, 0, 32, 24}, {16, 12, 48, 36}, nullptr));
        ASSERT_TRUE(ReadShown());
        ASSERT_EQ(mShownWidth, 64);
        ASSERT_EQ(mShownHeight, 48);
        EXPECT_EQ(At(16, 12), c.shown);
        EXPECT_EQ(At(47, 35), c.shown);
        EXPECT_EQ(At(15, 12) & 0xFFFFFF, 0u);
        EXPECT_EQ(At(48, 35) & 0xFFFFFF, 0u);
        EXPECT_EQ(At(16, 11) & 0xFFFFFF, 0u);
        EXPECT_EQ(At(0, 0) & 0xFFFFFF, 0u);
        mPresenter->Show();
    }
}

TEST_F(PresenterTest, TheCursorIsTheLastLayerAndStaysInsideThePicture)
{
    Surface frame(32, 24, SurfacePixelFormat::Xrgb8888(), kCapsSystemMemory);
    frame.Blt(nullptr, nullptr, nullptr, kBltColorFill, 0x0000FF);
    // An opaque 4 x 4 cursor with a transparent corner.
    std::vector<uint32_t> cursor(16, 0xFFFFFFFF);
    cursor[0] = 0x00000000;
    CursorLayer layer{cursor.data(), 4, 4, 10, 6};
    ASSERT_TRUE(mPresenter->Compose(frame, {0, 0, 32, 24}, {0, 0, 32, 24}, &layer));
    ASSERT_TRUE(ReadShown());
    EXPECT_EQ(At(10, 6), 0xFF0000FFu);
    EXPECT_EQ(At(11, 6), 0xFFFFFFFFu);
    EXPECT_EQ(At(13, 9), 0xFFFFFFFFu);
    EXPECT_EQ(At(14, 9), 0xFF0000FFu);

    // At the corner of the picture only the part inside it is drawn, never over the bars.
    CursorLayer corner{cursor.data(), 4, 4, 30, 22};
    ASSERT_TRUE(mPresenter->Compose(frame, {0, 0, 32, 24}, {0, 0, 32, 24}, &corner));
    ASSERT_TRUE(ReadShown());
    EXPECT_EQ(At(31, 23), 0xFFFFFFFFu);
    EXPECT_EQ(At(32, 23) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(31, 24) & 0xFFFFFF, 0u);
    mPresenter->Show();
}

// Only what changed goes up and is shown: the same frame again shows nothing; a changed pixel,
// a moved cursor or a new place is shown whole, with the rest of the picture as it was.
TEST_F(PresenterTest, ShowsOnlyFramesThatChanged)
{
    for (const SurfacePixelFormat& format : {SurfacePixelFormat::Xrgb8888(), SurfacePixelFormat::Rgb565()}) {
        SCOPED_TRACE(format.bitCount);
        Renew();
        ASSERT_NE(mPresenter, nullptr);
        Surface frame(32, 24, format, kCapsSystemMemory);
        frame.Blt(nullptr, nullptr, nullptr, kBltColorFill, 0);
        const SurfaceRect all{0, 0, 32, 24};
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr));
        EXPECT_TRUE(mPresenter->Show());
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr));
        EXPECT_FALSE(mPresenter->Show());

        const uint32_t white = format.bitCount == 16 ? 0xFFFF : 0xFFFFFF;
        frame.SetPixel(20, 7, white);
        frame.SetPixel(3, 15, white);
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr));
        ASSERT_TRUE(ReadShown());
        EXPECT_EQ(At(20, 7), 0xFFFFFFFFu);
        EXPECT_EQ(At(3, 15), 0xFFFFFFFFu);
        EXPECT_EQ(At(19, 7), 0xFF000000u);
        EXPECT_EQ(At(4, 10), 0xFF000000u);
        EXPECT_TRUE(mPresenter->Show());

        // The pixel back as it was.
        frame.SetPixel(20, 7, 0);
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr));
        ASSERT_TRUE(ReadShown());
        EXPECT_EQ(At(20, 7), 0xFF000000u);
        EXPECT_EQ(At(3, 15), 0xFFFFFFFFu);
        EXPECT_TRUE(mPresenter->Show());

        std::vector<uint32_t> cursor(4, 0xFFFF0000);
        CursorLayer layer{cursor.data(), 2, 2, 5, 5};
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, &layer));
        EXPECT_TRUE(mPresenter->Show());
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, &layer));
        EXPECT_FALSE(mPresenter->Show());
        layer.x = 6;
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, &layer));
        EXPECT_TRUE(mPresenter->Show());
        ASSERT_TRUE(mPresenter->Compose(frame, all, {16, 12, 48, 36}, &layer));
        EXPECT_TRUE(mPresenter->Show());
    }
}

// The window keeps the picture between presents where the frame stays in place: only what
// changed is copied onto it, yet where the cursor was shows the frame again, and a cursor
// drawn again over the same place (blending its soft pixels) shows as it did the first time.
TEST_F(PresenterTest, CopiesWhatChangedWithTheCursorsOldAndNewPlaces)
{
    Surface frame(32, 24, SurfacePixelFormat::Xrgb8888(), kCapsSystemMemory);
    frame.Blt(nullptr, nullptr, nullptr, kBltColorFill, 0x0000FF);
    const SurfaceRect all{0, 0, 32, 24};
    std::vector<uint32_t> cursor(4, 0x80FF0000);
    CursorLayer layer{cursor.data(), 2, 2, 5, 5};
    ASSERT_TRUE(mPresenter->Compose(frame, all, all, &layer));
    ASSERT_TRUE(ReadShown());
    const uint32_t blended = At(5, 5);
    ASSERT_NE(blended, 0xFF0000FFu);
    mPresenter->Show();

    // The frame as it should show without the cursor.
    std::vector<uint32_t> picture(32 * 24, 0xFF0000FFu);
    const struct
    {
        const char* name;
        int cursorX;
        int cursorY;
        int whiteX; // a pixel of row 11 made white, or -1
    } steps[] = {
        {"cursor moved", 20, 10, -1},
        {"a pixel changed, the cursor still", 20, 10, 2},
        {"a pixel changed under the cursor", 20, 10, 21},
        {"cursor moved back", 5, 5, -1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        layer.x = step.cursorX;
        layer.y = step.cursorY;
        if (step.whiteX >= 0) {
            frame.SetPixel(step.whiteX, 11, 0xFFFFFF);
            picture[11 * 32 + size_t(step.whiteX)] = 0xFFFFFFFFu;
        }
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, &layer));
        ASSERT_TRUE(ReadShown());
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                const uint32_t under = picture[size_t(y) * 32 + size_t(x)];
                const bool covered = x >= layer.x && x < layer.x + 2 && y >= layer.y && y < layer.y + 2;
                if (!covered) {
                    ASSERT_EQ(At(x, y), under) << x << "," << y;
                } else if (under == 0xFF0000FFu) {
                    ASSERT_EQ(At(x, y), blended) << x << "," << y;
                } else {
                    ASSERT_NE(At(x, y), under) << x << "," << y;
                }
            }
        }
        mPresenter->Show();
    }
}

// A changed run of pixels goes up whole wherever it starts and ends in a row: at the row's
// ends, across the eight-byte steps the rows are compared in, and in an odd-width row's tail.
TEST_F(PresenterTest, UploadsEveryChangedRunOfARow)
{
    const struct
    {
        int first;
        int last;
    } runs[] = {{0, 0}, {1, 1}, {12, 12}, {0, 12}, {3, 4}, {4, 4}, {1, 11}, {6, 12}, {11, 12}};
    for (const SurfacePixelFormat& format : {SurfacePixelFormat::Xrgb8888(), SurfacePixelFormat::Rgb565()}) {
        Renew();
        ASSERT_NE(mPresenter, nullptr);
        // 13 pixels: rows of 26 or 52 bytes end in a part of a step.
        Surface frame(13, 4, format, kCapsSystemMemory);
        frame.Blt(nullptr, nullptr, nullptr, kBltColorFill, 0);
        const SurfaceRect all{0, 0, 13, 4};
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr));
        const uint32_t white = format.bitCount == 16 ? 0xFFFF : 0xFFFFFF;
        for (const auto& run : runs) {
            SCOPED_TRACE(testing::Message() << format.bitCount << " bits, pixels " << run.first << ".." << run.last);
            for (int x = run.first; x <= run.last; ++x) {
                frame.SetPixel(x, 2, white);
            }
            ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr));
            ASSERT_TRUE(ReadShown());
            for (int x = 0; x < 13; ++x) {
                const bool lit = x >= run.first && x <= run.last;
                EXPECT_EQ(At(x, 2), lit ? 0xFFFFFFFFu : 0xFF000000u) << "x " << x;
            }
            mPresenter->Show();
            frame.Blt(nullptr, nullptr, nullptr, kBltColorFill, 0);
        }
    }
}

// Told where the frame changed, the presenter looks there only: small told areas are still
// compared (the same pixels show nothing new), large ones go up as they are, and what changed
// outside them is left as the window shows it until a present that tells nothing.
TEST_F(PresenterTest, LooksOnlyWhereItIsToldTheFrameChanged)
{
    for (const SurfacePixelFormat& format : {SurfacePixelFormat::Xrgb8888(), SurfacePixelFormat::Rgb565()}) {
        SCOPED_TRACE(format.bitCount);
        Renew();
        ASSERT_NE(mPresenter, nullptr);
        Surface frame(32, 24, format, kCapsSystemMemory);
        frame.Blt(nullptr, nullptr, nullptr, kBltColorFill, 0);
        const SurfaceRect all{0, 0, 32, 24};
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr));
        EXPECT_TRUE(mPresenter->Show());
        const uint32_t white = format.bitCount == 16 ? 0xFFFF : 0xFFFFFF;

        frame.SetPixel(20, 7, white);
        frame.SetPixel(3, 15, white);
        const std::vector<SurfaceRect> small{{16, 4, 24, 10}};
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr, &small));
        ASSERT_TRUE(ReadShown());
        EXPECT_EQ(At(20, 7), 0xFFFFFFFFu);
        EXPECT_EQ(At(3, 15), 0xFF000000u) << "not told";
        EXPECT_TRUE(mPresenter->Show());
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr, &small));
        EXPECT_FALSE(mPresenter->Show()) << "a small told area is compared";

        // Nothing told: nothing new, whatever the frame holds; untold: all compared.
        const std::vector<SurfaceRect> none;
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr, &none));
        EXPECT_FALSE(mPresenter->Show());
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr));
        ASSERT_TRUE(ReadShown());
        EXPECT_EQ(At(3, 15), 0xFFFFFFFFu);
        EXPECT_TRUE(mPresenter->Show());

        // A large told area goes up as it is; a small one after it is shown too.
        frame.SetPixel(5, 20, white);
        frame.SetPixel(30, 22, white);
        const std::vector<SurfaceRect> large{{0, 16, 32, 24}};
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr, &large));
        ASSERT_TRUE(ReadShown());
        EXPECT_EQ(At(5, 20), 0xFFFFFFFFu);
        EXPECT_EQ(At(30, 22), 0xFFFFFFFFu);
        EXPECT_TRUE(mPresenter->Show());
        frame.SetPixel(30, 22, 0);
        const std::vector<SurfaceRect> corner{{28, 20, 32, 24}};
        ASSERT_TRUE(mPresenter->Compose(frame, all, all, nullptr, &corner));
        ASSERT_TRUE(ReadShown());
        EXPECT_EQ(At(30, 22), 0xFF000000u);
        EXPECT_EQ(At(5, 20), 0xFFFFFFFFu);
        EXPECT_TRUE(mPresenter->Show());
    }
}

// The frame stretched whole onto a black window-sized picture by SDL's own software renderer:
// the picture a scaled present must show, however little of it was scaled again.
std::vector<uint32_t> StretchedWhole(const Surface& frame, int outputWidth, int outputHeight, const SDL_Rect& to)
{
    std::vector<uint32_t> pixels(size_t(outputWidth) * size_t(outputHeight));
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, outputWidth, outputHeight, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                        frame.GetWidth(), frame.GetHeight())
                                    : nullptr;
    void* texels = nullptr;
    int pitch = 0;
    if (texture && SDL_LockTexture(texture, nullptr, &texels, &pitch) == 0) {
        ConvertToXrgb(frame.GetBits(), frame.GetPitch(), frame.GetFormat(), static_cast<uint32_t*>(texels), pitch,
                      frame.GetWidth(), frame.GetHeight());
        SDL_UnlockTexture(texture);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &to);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), outputWidth * 4);
    }
    if (renderer) {
        SDL_DestroyRenderer(renderer);
    }
    if (target) {
        SDL_FreeSurface(target);
    }
    return pixels;
}

// A scaled picture (larger, smaller, uneven, with bars) shows, after every present, exactly
// what stretching the whole frame shows, though only what changed is scaled again: changed
// pixels told or found, at the picture's edges, a large told area, and where the cursor was.
TEST(PresenterScaling, PartsScaledMatchTheWholeFrameScaled)
{
    const struct
    {
        const char* name;
        int frameWidth;
        int frameHeight;
        int windowWidth;
        int windowHeight;
        SDL_Rect to;
    } cases[] = {
        {"larger, uneven", 64, 48, 80, 64, {0, 2, 80, 62}},
        {"smaller", 64, 48, 48, 36, {0, 0, 48, 36}},
        {"bars at the sides", 64, 48, 100, 60, {10, 0, 80, 60}},
        {"odd steps", 40, 30, 97, 71, {3, 2, 91, 67}},
    };
    for (const SurfacePixelFormat& format : {SurfacePixelFormat::Xrgb8888(), SurfacePixelFormat::Rgb565()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << format.bitCount << " bits");
            auto window = ScratchWindow::Create(c.windowWidth, c.windowHeight);
            if (!window) {
                GTEST_SKIP() << "no video: " << SDL_GetError();
            }
            auto presenter = Presenter::Create(window->GetHandle(), false, true);
            ASSERT_NE(presenter, nullptr) << SDL_GetError();
            Surface frame(c.frameWidth, c.frameHeight, format, kCapsSystemMemory);
            // Every pixel unlike its neighbours, so a texel taken from the wrong column or row shows.
            auto paint = [&](int left, int top, int right, int bottom, uint32_t seed) {
                for (int y = top; y < bottom; ++y) {
                    for (int x = left; x < right; ++x) {
                        frame.SetPixel(x, y, (uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ seed) & 0xFFFFFF);
                    }
                }
            };
            paint(0, 0, c.frameWidth, c.frameHeight, 0);
            const SurfaceRect all{0, 0, c.frameWidth, c.frameHeight};
            const SurfaceRect dest{c.to.x, c.to.y, c.to.x + c.to.w, c.to.y + c.to.h};
            std::vector<uint32_t> cursorPixels(16, 0xFFFFFFFFu);
            CursorLayer cursor{cursorPixels.data(), 4, 4, 9, 7};
            const int w = c.frameWidth;
            const int h = c.frameHeight;
            const struct
            {
                const char* name;
                SurfaceRect painted; // empty: none
                bool told;
                int cursorX;
            } steps[] = {
                {"the whole frame", {0, 0, 0, 0}, false, 9},
                {"a pixel found changed", {13, 11, 14, 12}, false, 9},
                {"an area told", {5, 6, 17, 15}, true, 9},
                {"the right and bottom edges", {w - 3, h - 2, w, h}, true, 9},
                {"the left and top edges", {0, 0, 2, 3}, false, 9},
                {"the cursor moved", {0, 0, 0, 0}, true, 25},
                {"a large area told, the cursor moved back", {2, 1, w - 1, h - 4}, true, 9},
            };
            uint32_t seed = 0;
            for (const auto& step : steps) {
                SCOPED_TRACE(step.name);
                std::vector<SurfaceRect> told;
                if (step.painted.right > step.painted.left) {
                    seed += 0x00404040;
                    paint(step.painted.left, step.painted.top, step.painted.right, step.painted.bottom, seed);
                    told.push_back(step.painted);
                }
                cursor.x = step.cursorX;
                ASSERT_TRUE(presenter->Compose(frame, all, dest, &cursor, step.told ? &told : nullptr));
                std::vector<uint32_t> shown;
                int shownWidth = 0;
                int shownHeight = 0;
                ASSERT_TRUE(presenter->ReadBack(shown, shownWidth, shownHeight));
                ASSERT_EQ(shownWidth, c.windowWidth);
                ASSERT_EQ(shownHeight, c.windowHeight);
                const std::vector<uint32_t> expected = StretchedWhole(frame, shownWidth, shownHeight, c.to);
                // The cursor's own pixels (its scaled square, a pixel of margin) are left out.
                const double sx = double(c.to.w) / w;
                const double sy = double(c.to.h) / h;
                const int cursorLeft = c.to.x + int(cursor.x * sx) - 1;
                const int cursorTop = c.to.y + int(cursor.y * sy) - 1;
                const int cursorRight = cursorLeft + int(cursor.width * sx) + 3;
                const int cursorBottom = cursorTop + int(cursor.height * sy) + 3;
                int wrong = 0;
                for (int y = 0; y < shownHeight; ++y) {
                    for (int x = 0; x < shownWidth; ++x) {
                        if (x >= cursorLeft && x < cursorRight && y >= cursorTop && y < cursorBottom) {
                            continue;
                        }
                        const size_t at = size_t(y) * size_t(shownWidth) + size_t(x);
                        if (shown[at] != expected[at] && ++wrong <= 5) {
                            ADD_FAILURE() << "at " << x << "," << y << std::hex << ": " << shown[at] << " not "
                                          << expected[at];
                        }
                    }
                }
                ASSERT_EQ(wrong, 0);
                presenter->Show();
            }
        }
    }
}

TEST_F(PresenterTest, RefusesSourcesOutsideTheFrame)
{
    Surface frame(8, 8, SurfacePixelFormat::Rgb565(), 0);
    EXPECT_FALSE(mPresenter->Compose(frame, {0, 0, 9, 8}, {0, 0, 8, 8}, nullptr));
    EXPECT_FALSE(mPresenter->Compose(frame, {4, 4, 4, 8}, {0, 0, 8, 8}, nullptr));
}

TEST(SdlDisplayHost, PresentsThroughTheWindow)
{
    auto window = ScratchWindow::Create(64, 48);
    if (!window) {
        GTEST_SKIP() << "no video";
    }
    SdlDisplayHost host(true);
    ASSERT_EQ(host.CreateDirectDraw(), kDD_OK);
    DisplayMode desktop;
    ASSERT_TRUE(host.GetDesktopMode(&desktop));
    EXPECT_GT(desktop.width, 0);
    std::shared_ptr<Surface> primary;
    ASSERT_EQ(host.CreateSurface({0, 0, kCapsPrimarySurface, 0}, &primary), kDD_OK);
    std::shared_ptr<Surface> draw;
    ASSERT_EQ(host.CreateSurface({32, 24, kCapsOffscreenPlain | kCapsSystemMemory, 0}, &draw), kDD_OK);
    EXPECT_EQ(draw->GetFormat(), primary->GetFormat());
    EXPECT_EQ(host.Present(window->GetHandle(), *draw, {0, 0, 32, 24}, {0, 0, 32, 24}, nullptr), kDD_OK);
    EXPECT_EQ(host.Present(nullptr, *draw, {0, 0, 32, 24}, {0, 0, 32, 24}, nullptr), kDDERR_INVALIDPARAMS);
    host.ReleaseDirectDraw();
}

} // namespace
} // namespace Kesto::Platform
