#include "game/ui/KtFlipBook.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The frame shown after each of count steps of 0.01 s, as digits ('-' for none).
std::string Play(KtFlipBook& book, int count)
{
    std::string frames;
    for (int i = 0; i < count; ++i) {
        book.Advance(10 / 1000.0f);
        frames += book.GetCurrent() < 0 ? '-' : char('0' + book.GetCurrent());
    }
    return frames;
}

} // namespace

TEST(KtFlipBook, FramesFollowTheRate)
{
    struct Case
    {
        int frames;
        int fps;
        bool oneshot;
        int steps;
        std::string shown;
    };
    const Case cases[] = {
        // 100 fps: one frame per step, wrapping.
        {3, 100, false, 7, "1201201"},
        // Once through: stays on the last frame.
        {3, 100, true, 6, "122222"},
        // 25 fps: a frame every four steps of 0.01 s.
        {2, 25, false, 12, "000111100001"},
        // 10 fps: ten steps of 0.01 s add up to a little under 0.1 s in single precision, so
        // the first change comes on the eleventh step.
        {2, 10, false, 12, "000000000011"},
        // Rate 0, or a single frame: a still.
        {3, 0, false, 5, "00000"},
        {1, 100, false, 5, "00000"},
        {1, 100, true, 5, "00000"},
        // A negative rate is a still as well.
        {3, -5, false, 5, "00000"},
    };
    for (const Case& c : cases) {
        KtFlipBook book;
        book.Configure(c.frames, c.fps, c.oneshot);
        EXPECT_EQ(book.GetCurrent(), -1);
        book.Start();
        EXPECT_EQ(Play(book, c.steps), c.shown) << c.frames << " frames at " << c.fps;
    }
}

TEST(KtFlipBook, StartStopAndChanges)
{
    KtFlipBook book;
    book.Configure(3, 100, true);
    // Stopped: nothing to show, no time gathered.
    EXPECT_FALSE(book.Advance(1.0f));
    EXPECT_EQ(book.GetTime(), 0.0f);

    book.Start();
    EXPECT_TRUE(book.Advance(0.01f));
    EXPECT_TRUE(book.Advance(0.01f));
    EXPECT_FALSE(book.Advance(0.01f)) << "stopping on the last frame is no change";
    EXPECT_TRUE(book.IsStopped());
    EXPECT_EQ(book.GetCurrent(), 2);

    // Shown again: from the first frame.
    book.Stop();
    EXPECT_EQ(book.GetCurrent(), -1);
    book.Start();
    EXPECT_EQ(book.GetCurrent(), 0);
    EXPECT_FALSE(book.IsStopped());

    // At most one frame per step, however long the step.
    EXPECT_TRUE(book.Advance(5.0f));
    EXPECT_EQ(book.GetCurrent(), 1);

    // Without frames it never starts.
    KtFlipBook empty;
    empty.Configure(0, 10, false);
    empty.Start();
    EXPECT_EQ(empty.GetCurrent(), -1);
    EXPECT_FALSE(empty.Advance(1.0f));
}
