/*
 * Checks the texture that widgets paint with: loading its frames from XML, stepping through them
 * by elapsed time, drawing the current one and holding locks on the images. A frame is a handle
 * into a shared library, and the locks taken through it decide how long the image stays in memory.
 * Drawing needs a current frame that exists and a clip rectangle, and it locks a frame that nobody
 * locked before. Log lines are captured to pin down which of these steps warn.
 */
#include "game/ui/KtTexture.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/raster/TriangleRaster.h"
#include "game/shell/GameLog.h"
#include "tests/game/shell/textures/TextureTestSupport.h"
#include "tests/game/ui/UiTestSupport.h"

#include <gtest/gtest.h>

using TextureTest::CountingLibrary;

namespace {

using UiTest::Parse;
using UiTest::Pixel;

// Opaque red over the empty screen (the blend may leave the red channel one short of 255).
bool IsRedOverEmpty(uint32_t pixel)
{
    // The first mask leaves out the red byte and demands full alpha with no green or blue; red is
    // then checked alone. 0xFFFE0000 passes, while an untouched pixel of 0 fails on its alpha.
    return (pixel & 0xFF00FFFFu) == 0xFF000000u && (pixel >> 16 & 0xFF) >= 0xFE;
}

} // namespace

TEST(KtTexture, LoadsAnimationFramesAndAttributes)
{
    CountingLibrary fixture({"coin00", "coin01", "coin02", "still"});
    struct Case
    {
        const char* xml;
        std::vector<std::string> frames;
        Kesto::IntRect source;
        bool additive;
    };
    // With a count, the frame number is appended to the id as two digits. Without a width and
    // height the source is the 30 x 40 passed to the load. The mode is compared with its case, so
    // "Additive" is not additive. An unknown id still gives one frame, without a description,
    // while no texture attribute gives none.
    const Case cases[] = {
        {"<t texture='coin' fps='10' count='3' u='1' v='2' width='5' height='6' mode='additive'/>",
         {"coin00", "coin01", "coin02"},
         {1, 2, 5, 6},
         true},
        {"<t texture='still' mode='Additive'/>", {"still"}, {0, 0, 30, 40}, false},
        {"<t texture='nosuch'/>", {""}, {0, 0, 30, 40}, false},
        {"<t/>", {}, {0, 0, 30, 40}, false},
    };
    for (const Case& c : cases) {
        KtTexture texture;
        XmlDocument document = Parse(c.xml);
        texture.LoadFromXml(document.first_child(), 30, 40, fixture.library);
        std::vector<std::string> frames;
        for (const KtImageHandle& frame : texture.GetFrames())
            frames.push_back(
                frame.GetDesc() ? frame.GetDesc()->path.substr(fixture.folder.string().size() + 1) : "");
        // Cuts the four characters of ".png", so that "coin00.png" compares equal to the id.
        for (std::string& frame : frames)
            if (!frame.empty())
                frame.resize(frame.size() - 4);
        EXPECT_EQ(frames, c.frames) << c.xml;
        EXPECT_EQ(texture.GetSourceRect(), c.source) << c.xml;
        EXPECT_EQ(texture.IsAdditive(), c.additive) << c.xml;
    }
}

TEST(KtTexture, AnimationMovesAtMostOneFramePerAdvance)
{
    CountingLibrary fixture({"a00", "a01", "a02"});
    struct Case
    {
        int oneshot;
        std::vector<float> steps;
        int frame;
        bool playing;
    };
    // At 10 fps a frame lasts 0.1 s. A step of 0.35 moves one frame and keeps the rest of the
    // time, so even a following step of 0 moves on. A one-shot stops on its last frame, 2, and
    // ends playing; a loop goes from 2 back to 0.
    const Case cases[] = {
        {1, {0.1f}, 1, true},
        {1, {0.35f}, 1, true},
        {1, {0.35f, 0.0f}, 2, true},
        {1, {0.1f, 0.1f, 0.1f, 0.1f}, 2, false},
        {0, {0.1f, 0.1f, 0.1f}, 0, true},
        {0, {0.1f, 0.1f, 0.1f, 0.1f}, 1, true},
    };
    for (const Case& c : cases) {
        KtTexture texture;
        const std::string xml =
            "<t texture='a' fps='10' count='3' oneshot='" + std::to_string(c.oneshot) + "'/>";
        XmlDocument document = Parse(xml);
        texture.LoadFromXml(document.first_child(), 1, 1, fixture.library);
        for (float step : c.steps)
            texture.Advance(step);
        EXPECT_EQ(texture.GetFrame(), c.frame) << c.oneshot << " " << c.steps.size();
        EXPECT_EQ(texture.IsPlaying(), c.playing) << c.oneshot << " " << c.steps.size();
    }
}

TEST(KtTexture, DrawsTheCurrentFrameThroughItsTransform)
{
    // Transformed drawing runs through the software triangle rasteriser.
    Kesto::InitTriRasterTable();
    CountingLibrary fixture({"red"}, 4, 3, 0xFFFF0000);
    Kesto::MemoryImage screen;
    screen.Create(32, 32);
    Kesto::Graphics g(&screen);
    KtTexture texture;
    texture.SetImage(fixture.library.GetHandle("red"), {0, 0, 4, 3});
    Kesto::Matrix3 transform;
    // The 4 x 3 image then covers columns 10 to 13 and rows 20 to 22. The checks below take two
    // opposite corners and the pixels just outside.
    transform.Translate(10, 20);
    texture.SetTransform(transform);
    // The clip rectangle starts empty: nothing is drawn until the owner sets it.
    texture.Draw(g);
    EXPECT_EQ(Pixel(screen, 11, 21), 0u);
    texture.SetClipRect({0, 0, 32, 32});
    texture.Draw(g);
    EXPECT_TRUE(IsRedOverEmpty(Pixel(screen, 10, 20)));
    EXPECT_TRUE(IsRedOverEmpty(Pixel(screen, 13, 22)));
    EXPECT_EQ(Pixel(screen, 9, 20), 0u);
    EXPECT_EQ(Pixel(screen, 14, 20), 0u);
    EXPECT_EQ(Pixel(screen, 10, 23), 0u);
    // Draw has to leave the graphics in mode 0 for whatever is drawn next.
    EXPECT_EQ(g.GetDrawMode(), 0);
}

TEST(KtTexture, DrawsNothingWhileTheFrameIndexIsPastTheFrames)
{
    Kesto::InitTriRasterTable();
    CountingLibrary fixture({"a00", "a01", "a02", "red"});
    XmlDocument document = Parse("<t texture='a' fps='10' count='3'/>");
    KtTexture texture;
    texture.LoadFromXml(document.first_child(), 4, 3, fixture.library);
    texture.Advance(0.1f);
    texture.Advance(0.1f);
    ASSERT_EQ(texture.GetFrame(), 2);
    // Swaps three frames for one but keeps the frame index at 2, which now points past the end.
    texture.SetImage(fixture.library.GetHandle("red"), {0, 0, 4, 3});
    texture.SetClipRect({0, 0, 8, 8});
    Kesto::MemoryImage screen;
    screen.Create(8, 8);
    Kesto::Graphics g(&screen);
    texture.Draw(g);
    // Both ways of drawing have to check the index, as either would otherwise read beyond the
    // single frame.
    texture.DrawStretched(g, {0, 0, 8, 8});
    EXPECT_EQ(Pixel(screen, 1, 1), 0u);
    // Puts the index back to 0, where the new frame is, so the same Draw now paints.
    texture.Rewind();
    texture.Draw(g);
    EXPECT_TRUE(IsRedOverEmpty(Pixel(screen, 1, 1)));
}

TEST(KtTexture, LocksItsFramesAndUnlocksThemWhenDeleted)
{
    CountingLibrary fixture({"a00", "a01"});
    XmlDocument document = Parse("<t texture='a' fps='5' count='2'/>");
    // The description belongs to the library and not to a texture, so it can still be read after
    // the textures are gone.
    KtImageDesc* first = fixture.library.GetHandle("a00").GetDesc();
    {
        // The inner scope destroys both textures before the final checks.
        KtTexture texture;
        texture.LoadFromXml(document.first_child(), 4, 3, fixture.library);
        texture.LockFrames();
        EXPECT_EQ(first->lockCount, 1);
        KtTexture copy(texture);
        EXPECT_EQ(first->lockCount, 1) << "a copy holds no locks";
        copy.FitToFirstFrame();
        EXPECT_EQ(copy.GetSourceRect(), Kesto::IntRect(0, 0, 4, 3));
        // Fitting needs the image's size, so the copy takes a lock of its own, beside the one the
        // original holds.
        EXPECT_EQ(first->lockCount, 2);
    }
    // Each texture gives back only the locks it took, which brings the count from 2 to exactly 0;
    // at 0 the image is released.
    EXPECT_EQ(first->lockCount, 0);
    EXPECT_EQ(first->image, nullptr);
}

TEST(KtTexture, MissingIdDrawsNothingAndLogsNothing)
{
    std::vector<std::string> lines;
    SetLogCapture([&lines](const std::string& line) { lines.push_back(line); });
    CountingLibrary fixture({"bad"});
    Kesto::MemoryImage screen;
    screen.Create(8, 8);
    Kesto::Graphics g(&screen);
    // "nosuch" is not in the library at all, while "bad" is known to it but has no usable image.
    for (const char* id : {"nosuch", "bad"}) {
        KtTexture texture;
        texture.SetImage(fixture.library.GetHandle(id), {0, 0, 4, 3});
        texture.SetClipRect({0, 0, 8, 8});
        texture.Draw(g);
    }
    // Only the file that failed to decode warns.
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(Pixel(screen, 0, 0), 0u);
    // The capture refers to the local list, so it has to be removed before the test returns.
    SetLogCapture({});
}

// Drawing asks for the frame's rectangle before it locks the frame: a frame its owner never
// locked warns on its first draw, is drawn and stays locked, so later draws are quiet. A
// locked frame never warns.
TEST(KtTexture, AFrameDrawnBeforeItIsLockedWarnsOnceAndStaysLocked)
{
    Kesto::InitTriRasterTable();
    std::vector<std::string> lines;
    SetLogCapture([&lines](const std::string& line) { lines.push_back(line); });
    CountingLibrary fixture({"red"});
    Kesto::MemoryImage screen;
    screen.Create(8, 8);
    Kesto::Graphics g(&screen);
    for (bool lockedFirst : {false, true}) {
        SCOPED_TRACE(lockedFirst);
        // The log and the screen are emptied for each pass; otherwise the red left by the first
        // would satisfy the pixel check of the second. The first pass's texture is already
        // destroyed and has given back its lock, so the second starts unlocked too.
        lines.clear();
        screen.ClearAll();
        KtTexture texture;
        texture.SetImage(fixture.library.GetHandle("red"), {0, 0, 4, 3});
        texture.SetClipRect({0, 0, 8, 8});
        if (lockedFirst)
            texture.LockFrames();
        texture.Draw(g);
        EXPECT_TRUE(IsRedOverEmpty(Pixel(screen, 1, 1)));
        // Holds in both passes, whether LockFrames or the draw itself took the lock.
        EXPECT_TRUE(texture.GetFrames()[0].IsLocked());
        // The second draw must add no line, so the list compared below covers both draws.
        texture.Draw(g);
        const std::vector<std::string> expected =
            lockedFirst ? std::vector<std::string>{}
                        : std::vector<std::string>{"WARNING: Trying to call KtImageDesc::GetRect() with empty image. File: '" +
                                                   (fixture.folder / "red.png").string() + "'"};
        EXPECT_EQ(lines, expected);
    }
    SetLogCapture({});
}
