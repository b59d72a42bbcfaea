// Partial repaints: after any change the screen the manager painted in parts must equal, pixel
// for pixel, a screen on which the whole tree was drawn afresh.
#include "engine/core/Matrix3.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/PartialRepaints.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetManager.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Kesto {
namespace {

// Small enough to compare all 96 * 64 = 6144 pixels after every step.
constexpr int kScreenW = 96;
constexpr int kScreenH = 64;

// A picture with soft edges and varying alpha, so stretched and turned copies blend.
std::unique_ptr<MemoryImage> MakeSoftPicture()
{
    auto image = std::make_unique<MemoryImage>();
    std::vector<uint32_t> pixels(size_t(13 * 9));
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 13; ++x) {
            // Alpha runs from 40 up to at most 255, so no pixel is fully transparent and a pixel
            // blended twice by mistake can change the result.
            const uint32_t alpha = uint32_t(40 + (x * 17 + y * 23) % 216);
            pixels[size_t(y * 13 + x)] = (alpha << 24) | uint32_t((x * 19) & 0xFF) << 16 |
                                         uint32_t((y * 29) & 0xFF) << 8 | uint32_t((x * y * 7) & 0xFF);
        }
    }
    image->SetPixels(pixels.data(), 13, 9, true);
    return image;
}

// What a widget draws: a see-through fill, a stretched picture, a picture turned about its
// middle under a clip the widget sets itself in screen coordinates (reaching past its own
// rectangle, as the game's textures do), or a fill past its rectangle with its clip off.
enum class PaintLook
{
    Fill,
    Stretch,
    Turned,
    Unclipped
};

// Draw depends on the public fields and the widget's place in the tree. Writing mColour or mAngle
// directly tells the manager nothing, so a test that does so must call MarkDirty itself. The
// picture is borrowed from the fixture.
class PaintedWidget : public Widget
{
public:
    PaintedWidget(PaintLook look, ColorRgba colour, Image* picture) : mLook(look), mColour(colour), mPicture(picture) {}

    void Draw(Graphics* g) override
    {
        switch (mLook) {
        case PaintLook::Fill:
            g->SetColor(mColour);
            g->FillRect(0, 0, mWidth, mHeight);
            break;
        case PaintLook::Stretch:
            g->SetColor(mColour);
            // The fill covers the upper half and the picture is blended across both halves, so
            // part of it mixes with whatever lies below the widget. The sizes used, at least 4 by
            // 4, keep both rectangles from being empty.
            g->FillRect(0, 0, mWidth, mHeight / 2);
            g->DrawImage(mPicture, IntRect(1, 1, mWidth - 2, mHeight - 1), IntRect(0, 0, 13, 9));
            break;
        case PaintLook::Turned: {
            // The matrix and the clip are in screen coordinates, unlike the fills, so the widget's
            // absolute position has to go into both.
            const WidgetPoint at = GetAbsolutePos();
            Matrix3 matrix;
            // Half of 13 by 9, which puts the picture's middle at the origin. This must come
            // before the turn, or the picture would swing around its corner.
            matrix.Translate(-6.5f, -4.5f);
            matrix.RotateDegrees(mAngle);
            matrix.Scale(2.0f, 1.5f);
            matrix.Translate(float(at.mX) + 6.0f, float(at.mY) + 5.0f);
            // This replaces the clip the widget was handed, so a partial repaint has to cope with
            // drawing beyond the area it asked for. A 24 by 10 widget at (20, 20) gets a clip at
            // (12, 14) of 40 by 22, cut to the screen.
            g->mClipRect = IntRect(at.mX - 8, at.mY - 6, mWidth + 16, mHeight + 12)
                               .Intersection(IntRect(0, 0, kScreenW, kScreenH));
            g->DrawImageTransformed(mPicture, matrix, IntRect(0, 0, 13, 9), 0.0f, 0.0f);
            break;
        }
        case PaintLook::Unclipped:
            g->SetColor(mColour);
            // Reaches 3 pixels past the left and right edges and 2 rows above the top. It relies
            // on SetUp turning mClip off for this look.
            g->FillRect(-3, -2, mWidth + 6, 3);
            g->FillRect(0, 0, mWidth, mHeight);
            break;
        }
    }

    PaintLook mLook;
    ColorRgba mColour;
    Image* mPicture;
    float mAngle = 20.0f;
};

// Keeps a tree of ten widgets and the screen the manager paints in parts. Tests change the tree,
// call DrawScreen, then compare the screen with DrawnAfresh. widgets[0] is the opaque back, 1 to 6
// are further top-level widgets, and 7 to 9 start as children of 1 to 3.
class ManagerRepaint : public testing::Test
{
protected:
    void SetUp() override
    {
        picture = MakeSoftPicture();
        std::vector<uint32_t> pixels(size_t(kScreenW * kScreenH), 0xFF101010u);
        screen.SetPixels(pixels.data(), kScreenW, kScreenH, true);
        manager.mScreenImage = &screen;
        // The switch is not a member of the manager, so its earlier value is kept and put back in
        // TearDown for other tests.
        previousPartial = PartialRepaintsOn();
        SetPartialRepaints(true);
        manager.SetScreenRects(IntRect(0, 0, kScreenW, kScreenH), IntRect(0, 0, kScreenW, kScreenH));
        // An opaque back covers the screen, so every pixel belongs to some widget.
        Add(nullptr, PaintLook::Fill, ColorRgba(30, 60, 90, 255), IntRect(0, 0, kScreenW, kScreenH));
        // A fixed seed, so a failing layout comes up again on the next run.
        std::mt19937 random(7);
        const PaintLook looks[] = {PaintLook::Fill, PaintLook::Stretch, PaintLook::Turned, PaintLook::Unclipped};
        for (int i = 0; i < 9; ++i) {
            // For i = 6, 7 and 8 this picks widgets 1, 2 and 3. Index 0 is skipped because it is
            // the back.
            PaintedWidget* parent = i >= 6 ? widgets[size_t(1 + i % 3)].get() : nullptr;
            // Children are shifted by up to -40 and -20, so they can stick out of their parents.
            // Top-level widgets can cross the right and bottom edges of the screen: 69 + 31 = 100
            // is past 96.
            const IntRect rect(int(random() % 70) - (parent ? 40 : 0), int(random() % 48) - (parent ? 20 : 0),
                               8 + int(random() % 24), 6 + int(random() % 16));
            PaintedWidget* w = Add(parent, looks[i % 4],
                             ColorRgba(int(random() % 256), int(random() % 256), int(random() % 256),
                                       i % 2 ? 255 : 140),
                             rect);
            w->mClip = w->mLook != PaintLook::Unclipped;
            w->mHasAlpha = i % 2 == 0;
        }
    }
    void TearDown() override
    {
        SetPartialRepaints(previousPartial);
        for (auto& w : widgets) {
            // A random step may have left a widget without a parent. The others are detached while
            // their parents and the manager still exist.
            if (w->GetParent() != nullptr) {
                w->GetParent()->RemoveChild(w.get());
            }
        }
    }

    // The fixture owns the widget. The returned pointer stays valid as the vector grows, because
    // just the unique_ptr moves.
    PaintedWidget* Add(PaintedWidget* parent, PaintLook look, ColorRgba colour, const IntRect& rect)
    {
        widgets.push_back(std::make_unique<PaintedWidget>(look, colour, picture.get()));
        PaintedWidget* w = widgets.back().get();
        w->Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
        if (parent != nullptr) {
            parent->AddChild(w);
        } else {
            manager.AddChild(w);
        }
        return w;
    }

    // The whole tree drawn afresh on its own screen, leaving the tree's repaint records as
    // they were (so that the partial repaints are checked on their own bookkeeping).
    std::vector<uint32_t> DrawnAfresh()
    {
        // The repaint bookkeeping of one node, which DrawAll may change while it draws.
        struct Saved
        {
            WidgetContainer* node;
            IntRect own, area;
            bool dirty, changed, below;
        };
        std::vector<Saved> saved;
        // Walks hidden widgets as well, so their records are kept too. A widget taken out of the
        // tree is not reached, and it is not drawn either. The std::function lets the lambda call
        // itself.
        std::function<void(WidgetContainer*)> save = [&](WidgetContainer* node) {
            saved.push_back({node, node->mDrawnOwnArea, node->mDrawnArea, node->mDirty, node->mChanged,
                             node->mChangeBelow});
            for (Widget* child : node->GetChildren()) {
                save(child);
            }
        };
        save(&manager);

        MemoryImage fresh;
        std::vector<uint32_t> pixels(size_t(kScreenW * kScreenH), 0xFF101010u);
        fresh.SetPixels(pixels.data(), kScreenW, kScreenH, true);
        WidgetFlagsRecord record;
        manager.InitFlagsRecord(record);
        for (Widget* w : manager.GetChildren()) {
            // DrawAll is called directly on the top-level widgets, so hidden ones have to be left
            // out here.
            if (!w->mVisible) {
                continue;
            }
            // A new Graphics for each top-level widget, so the translation and clip left by one do
            // not carry over to the next. Going in child order draws the lowest first.
            Graphics g(&fresh);
            g.SetFastStretch(true);
            g.Translate(w->mX, w->mY);
            w->DrawAll(record, &g);
        }
        // Put back after drawing. Without this the comparison would make the manager believe areas
        // were painted that its own screen never got.
        for (const Saved& s : saved) {
            s.node->mDrawnOwnArea = s.own;
            s.node->mDrawnArea = s.area;
            s.node->mDirty = s.dirty;
            s.node->mChanged = s.changed;
            s.node->mChangeBelow = s.below;
        }
        return std::vector<uint32_t>(fresh.GetPixels(), fresh.GetPixels() + kScreenW * kScreenH);
    }

    void ExpectSameAsAfresh(const std::string& step)
    {
        const std::vector<uint32_t> expected = DrawnAfresh();
        const uint32_t* pixels = screen.GetPixels();
        for (int y = 0; y < kScreenH; ++y) {
            for (int x = 0; x < kScreenW; ++x) {
                // Stops at the first differing pixel, but ASSERT leaves just this helper: the
                // calling test goes on with its next step.
                ASSERT_EQ(pixels[size_t(y * kScreenW + x)], expected[size_t(y * kScreenW + x)])
                    << "pixel " << x << "," << y << " after " << step;
            }
        }
    }

    // The picture comes before the widgets that point to it, so it is destroyed after them.
    std::unique_ptr<MemoryImage> picture;
    MemoryImage screen;
    WidgetManager manager{nullptr};
    std::vector<std::unique_ptr<PaintedWidget>> widgets;
    bool previousPartial = false;
};

TEST_F(ManagerRepaint, PartialRepaintsMatchAFreshDrawing)
{
    manager.DrawScreen();
    ExpectSameAsAfresh("the first repaint");
    std::mt19937 random(11);
    for (int step = 0; step < 300; ++step) {
        // Picks 1 to 9 of the ten widgets. The back at index 0 is never changed, so the screen
        // stays covered.
        PaintedWidget* w = widgets[size_t(1 + random() % (widgets.size() - 1))].get();
        std::string what;
        switch (random() % 7) {
        case 0:
            what = "moving";
            // Moves by -10 to 10 across and -7 to 7 down. Like the other calls on the widget or
            // its parent, this has to record the change without a MarkDirty from the test.
            w->Move(w->mX + int(random() % 21) - 10, w->mY + int(random() % 15) - 7);
            break;
        case 1:
            what = "hiding or showing";
            w->SetVisible(!w->mVisible);
            break;
        case 2:
            what = "recolouring";
            w->mColour = ColorRgba(int(random() % 256), int(random() % 256), int(random() % 256),
                                   random() % 2 ? 255 : 100);
            w->MarkDirty();
            break;
        case 3:
            what = "turning";
            w->mAngle += 15.0f;
            w->MarkDirty();
            break;
        case 4:
            what = "raising";
            // An earlier step may have taken the widget out, and then there is nothing to raise.
            if (w->GetParent() != nullptr) {
                w->GetParent()->RaiseToTop(w);
            }
            break;
        case 5:
            what = "resizing";
            w->Resize(w->mX, w->mY, 4 + int(random() % 30), 4 + int(random() % 20));
            break;
        case 6:
            what = "taking out or putting back";
            if (w->GetParent() != nullptr) {
                w->GetParent()->RemoveChild(w);
            } else {
                // Goes back under the manager whatever its former parent was, so a former child
                // becomes top-level, and its position now counts from the screen corner. Its own
                // children stay with it when it leaves and returns.
                manager.AddChild(w);
            }
            break;
        }
        // Repainting after each single change means a mismatch points at the step named in the
        // message, not at a mixture of several.
        manager.DrawScreen();
        ExpectSameAsAfresh("step " + std::to_string(step) + ", " + what);
    }
}

TEST_F(ManagerRepaint, OnlyTheChangedAreasArePainted)
{
    manager.DrawScreen();
    ASSERT_EQ(manager.GetRepaintedAreas(), (std::vector<IntRect>{IntRect(0, 0, kScreenW, kScreenH)}));
    PaintedWidget* w = widgets[1].get();
    // Copied before the move, because DrawScreen overwrites it with the new area.
    const IntRect before = w->mDrawnArea;
    w->Move(w->mX + 3, w->mY + 2);
    EXPECT_TRUE(manager.DrawScreen());
    // Where it was and where it is now, and nothing else.
    const IntRect after = w->mDrawnArea;
    ASSERT_NE(before, after);
    int64_t painted = 0;
    IntRect hull;
    for (const IntRect& area : manager.GetRepaintedAreas()) {
        painted += int64_t(area.mWidth) * area.mHeight;
        hull = hull.Union(area);
    }
    // The hull shows that both places were reached, and the pixel sum shows that nothing much
    // beyond them was. A 20 by 10 area moved by (3, 2) has a hull of 23 * 12 = 276 pixels, within
    // the limit of 200 + 200.
    EXPECT_EQ(hull, before.Union(after));
    EXPECT_LE(painted, int64_t(before.mWidth) * before.mHeight + int64_t(after.mWidth) * after.mHeight);
    // Nothing changed: nothing painted.
    EXPECT_FALSE(manager.DrawScreen());
    EXPECT_TRUE(manager.GetRepaintedAreas().empty());
}

// The application presents a frame only when DrawScreen says it drew: with no dirty top-level
// widget it draws nothing and says so, also on a new screen and with changes recorded on
// widgets that were then marked clean. The changes are painted with the next repaint.
TEST_F(ManagerRepaint, NoDirtyTopLevelWidgetDrawsNothing)
{
    for (const bool drawnBefore : {false, true}) {
        SCOPED_TRACE(drawnBefore ? "after a repaint" : "children just added");
        if (drawnBefore) {
            manager.DrawScreen();
            // Recorded on widgets 2 and 4, so they have changes waiting when their dirty marks are
            // wiped. Widget 1, marked dirty later, is a different one.
            widgets[2]->mColour = ColorRgba(250, 10, 10, 255);
            widgets[2]->MarkDirty();
            widgets[4]->Move(widgets[4]->mX + 5, widgets[4]->mY + 3);
        }
        // Clears mDirty and leaves mChanged and mChangeBelow alone, which is what lets the changes
        // survive until the next repaint.
        std::function<void(WidgetContainer*)> clean = [&](WidgetContainer* node) {
            node->mDirty = false;
            for (Widget* child : node->GetChildren()) {
                clean(child);
            }
        };
        clean(&manager);
        // Kept so the screen can be restored later: a partial repaint relies on the earlier
        // picture in the places it does not paint.
        const std::vector<uint32_t> shown(screen.GetPixels(), screen.GetPixels() + kScreenW * kScreenH);
        // A plain marker colour, so that any pixel DrawScreen writes would show.
        std::vector<uint32_t> marker(size_t(kScreenW * kScreenH), 0xFF445566u);
        screen.SetPixels(marker.data(), kScreenW, kScreenH, true);
        EXPECT_FALSE(manager.DrawScreen());
        EXPECT_TRUE(manager.GetRepaintedAreas().empty());
        for (int i = 0; i < kScreenW * kScreenH; ++i) {
            ASSERT_EQ(screen.GetPixels()[i], 0xFF445566u) << "pixel " << i % kScreenW << "," << i / kScreenW;
        }
        // Asked again, because the first refusal must not itself leave something dirty.
        EXPECT_FALSE(manager.DrawScreen());
        // Something dirty again: what was recorded before is painted with it.
        screen.SetPixels(shown.data(), kScreenW, kScreenH, true);
        widgets[1]->MarkDirty();
        EXPECT_TRUE(manager.DrawScreen());
        ExpectSameAsAfresh("the repaint after the clean ones");
    }
}

// Two areas are joined when their hull has no more pixels than both together. Shifted by 10, the
// hull is 110 * 110 = 12100 against 20000, so they join. Side by side it is 20000 against 20000,
// which still joins. Shifted by 50, it is 150 * 150 = 22500, so both stay.
TEST(WidgetManager, RepaintAreasMergeWhereThatCostsNoMorePixels)
{
    struct Case
    {
        std::vector<IntRect> in;
        std::vector<IntRect> out;
    };
    const IntRect bounds(0, 0, 1000, 1000);
    const Case cases[] = {
        // Overlapping and touching areas become one; one inside another disappears.
        {{IntRect(0, 0, 100, 100), IntRect(10, 10, 100, 100)}, {IntRect(0, 0, 110, 110)}},
        {{IntRect(0, 0, 100, 100), IntRect(100, 0, 100, 100)}, {IntRect(0, 0, 200, 100)}},
        {{IntRect(0, 0, 100, 100), IntRect(10, 10, 5, 5)}, {IntRect(0, 0, 100, 100)}},
        // Apart, or overlapping only a little: both stay.
        {{IntRect(0, 0, 100, 100), IntRect(50, 50, 100, 100)},
         {IntRect(0, 0, 100, 100), IntRect(50, 50, 100, 100)}},
        {{IntRect(0, 0, 100, 100), IntRect(500, 500, 100, 100)},
         {IntRect(0, 0, 100, 100), IntRect(500, 500, 100, 100)}},
        // Outside the screen or empty: dropped; partly outside: cut.
        {{IntRect(-50, -50, 20, 20), IntRect(5, 5, 0, 9), IntRect(990, 990, 20, 20)}, {IntRect(990, 990, 10, 10)}},
    };
    for (const Case& c : cases) {
        std::vector<IntRect> areas = c.in;
        MergeRepaintAreas(areas, bounds);
        EXPECT_EQ(areas, c.out);
    }
    // Many small areas far apart end as a few that still cover them all.
    std::vector<IntRect> many;
    // Eight columns 120 apart and five rows 190 apart. Joining two neighbours in a row costs 130 *
    // 10 = 1300 pixels instead of 200, so these merge just to keep the number of areas down.
    for (int i = 0; i < 40; ++i) {
        many.push_back(IntRect((i % 8) * 120, (i / 8) * 190, 10, 10));
    }
    std::vector<IntRect> merged = many;
    MergeRepaintAreas(merged, bounds);
    EXPECT_LE(merged.size(), 12u);
    for (const IntRect& area : many) {
        bool covered = false;
        for (const IntRect& m : merged) {
            // The intersection equals the area exactly when the area lies wholly inside m, so
            // being covered by two merged areas in part does not count.
            covered = covered || area.Intersection(m) == area;
        }
        EXPECT_TRUE(covered) << area.mX << "," << area.mY;
    }
}

// The parts of an area left by painted rectangles cover exactly its pixels outside them, each
// pixel once.
TEST(WidgetManager, UncoveredPartsAreTheAreaLessThePaintedOnesWithoutOverlap)
{
    struct Case
    {
        IntRect area;
        std::vector<IntRect> painted;
    };
    // Nothing painted, wholly covered, a hole in the middle, one side gone, two corners gone,
    // strips that overlap each other, and an empty area. The one before the empty area has
    // rectangles that touch the edges at x 50 and y 40 without overlapping, so the whole area must
    // remain.
    const Case cases[] = {
        {IntRect(10, 10, 40, 30), {}},
        {IntRect(10, 10, 40, 30), {IntRect(0, 0, 64, 64)}},
        {IntRect(10, 10, 40, 30), {IntRect(20, 15, 10, 10)}},
        {IntRect(10, 10, 40, 30), {IntRect(0, 0, 30, 64)}},
        {IntRect(10, 10, 40, 30), {IntRect(40, 30, 20, 20), IntRect(0, 0, 15, 15)}},
        {IntRect(10, 10, 40, 30), {IntRect(12, 0, 5, 64), IntRect(0, 20, 64, 5), IntRect(14, 12, 30, 30)}},
        {IntRect(10, 10, 40, 30), {IntRect(50, 10, 10, 30), IntRect(10, 40, 40, 5)}},
        {IntRect(0, 0, 0, 5), {IntRect(0, 0, 2, 2)}},
    };
    // The areas end at x 50 and y 40 at the latest, so parts that stay inside them index within
    // the grid.
    constexpr int kGrid = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.painted.size() << " painted over " << c.area.mX << "," << c.area.mY);
        std::vector<int> times(kGrid * kGrid, 0);
        for (const IntRect& part : UncoveredParts(c.area, c.painted)) {
            ASSERT_FALSE(part.IsEmpty());
            for (int y = part.mY; y < part.mY + part.mHeight; ++y) {
                for (int x = part.mX; x < part.mX + part.mWidth; ++x) {
                    // Counting instead of marking tells the two errors apart: 2 means parts
                    // overlap, 0 where 1 is wanted means a gap.
                    ++times[y * kGrid + x];
                }
            }
        }
        for (int y = 0; y < kGrid; ++y) {
            for (int x = 0; x < kGrid; ++x) {
                const bool painted = std::any_of(c.painted.begin(), c.painted.end(),
                                                 [&](const IntRect& r) { return r.Contains(x, y); });
                const int want = c.area.Contains(x, y) && !painted ? 1 : 0;
                ASSERT_EQ(times[y * kGrid + x], want) << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace Kesto
