// The board's drawing order and walk graphs: fixture scenes loaded through the board, their draw
// lists and the solver's messages; walkers registered with the board, moved, with parts attached
// after them; the developer overlay; the walkers' graphs loaded and cleared with the level.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/RouteMover.h"
#include "tests/game/board/RecordingBoard.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using BoardTest::Captured;
using BoardTest::DataFolder;
using BoardTest::RecordingBoard;
using Lines = std::vector<std::string>;

Lines DrawNames(RecordingBoard& board, bool force)
{
    Lines names;
    for (const ZOrderPart* entry : board.GetZOrderSolver().GetDrawList(force))
        names.push_back(entry->part->GetOwner()->GetName() + ":" + entry->part->GetName());
    return names;
}

// The log lines but the board's own and the part paths' warnings.
Lines SolverLines(const Lines& log)
{
    Lines kept;
    for (const std::string& line : log)
        if (line.rfind("WARNING: Invalid part name", 0) != 0)
            kept.push_back(line);
    return kept;
}

TEST(KtBoard_GameZOrder, FixtureScenesDrawInDepthOrder)
{
    struct Case
    {
        int level;
        const char* what;
        Lines drawn;
        Lines log;
    };
    const std::string hyphens(44, '-');
    const Case cases[] = {
        {1,
         "the upper of two lines in shared columns first; a line of its own columns is a root",
         {"lamp:body", "shelf:body", "bench:body"},
         {}},
        {2, "front waits for both back and middle", {"back:body", "middle:body", "front:body"}, {}},
        {3,
         "a part without order attributes is a root",
         {"back:body", "sign:body", "front:body"},
         {"WARNING: Invalid part (no zorder, no zparent): <sign:body>"}},
        {4,
         "children, then the grandchild, right after their top-level parent",
         {"table:top", "table:cup", "table:plate", "table:steam", "front:body"},
         {"WARNING: Crossparent part: part: <table:plate>, parent: <table:top>",
          "         primary part: <table:cup>\n"}},
        {5,
         "children whose parents name each other are isolated and not drawn",
         {"floor:body"},
         {"Error! Isolated parts (no zorder, no zparent):", hyphens, "   --- part: <ghost:arm>",
          "   --- part: <ghost:hand>", "-end" + std::string(40, '-')}},
        {6,
         "zover parts last, in registration order",
         {"floor:body", "popup:shadow", "cursor:body", "popup:body"},
         {}},
        {7,
         "a cycle below a root still draws, by the y of the lines",
         {"roof:body", "down:body", "up:body"},
         {"!!!Critical Error: Can't find root object, remake z-order"}},
        {8,
         "a cycle without any root still draws",
         {"down:body", "up:body"},
         {"!!!Critical Error: Can't find root object, remake z-order"}},
    };
    DataFolder folder{"zorder"};
    RecordingBoard board;
    board.SetSynchronousLoading(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Captured captured;
        board.Start(c.level, false);
        EXPECT_EQ(DrawNames(board, false), c.drawn);
        EXPECT_EQ(SolverLines(captured.log), c.log);
        // Rebuilding changes nothing for static parts.
        EXPECT_EQ(DrawNames(board, true), c.drawn);
    }
    board.Shutdown();
    EXPECT_TRUE(board.GetZOrderSolver().GetDrawList(true).empty());
}

// A scene with a table (a child on its top), a counter below it and a zover cursor, and walkers
// the test registers with the board as the level's walking items would be.
struct WalkerFixture : ::testing::Test
{
    DataFolder folder{"zorder"};
    RecordingBoard board;

    void SetUp() override
    {
        board.SetSynchronousLoading(true);
        board.Start(9, false);
    }
    void TearDown() override { board.Shutdown(); }

    // A walking item of one part ("body"), owned by the item list, so the level's clear
    // destroys it; its line stands on one row around (x, y).
    KtItemPart* Walker(const std::string& name, int x, int y, const char* extraPart = nullptr)
    {
        XmlDocument document;
        const std::string xml = "<object name=\"" + name + "\"><part name=\"body\"/>" +
                                (extraPart ? "<part name=\"" + std::string(extraPart) + "\"/>" : "") +
                                "</object>";
        EXPECT_TRUE(XmlLoadBuffer(xml.data(), xml.size(), document));
        auto* item = new KtItem();
        item->LoadFromXml(document.child("object"));
        AddItem(item);
        KtItemPart* body = item->GetParts().front();
        Place(body, x, y);
        board.AddPart(body, true);
        return body;
    }
    void Place(KtItemPart* part, int x, int y)
    {
        part->SetZLine({ItemPoint{x - 20, y}, ItemPoint{x, y}, ItemPoint{x + 20, y}});
        board.MarkZOrderDirty();
    }
};

using KtBoard_GameZOrderWalkers = WalkerFixture;

TEST_F(KtBoard_GameZOrderWalkers, WalkersFollowTheOwnerOfTheNearestLineAbove)
{
    KtItemPart* boss = Walker("boss", 300, 400, "held_items");
    KtItemPart* bird = Walker("bird", 520, 50);
    KtItemPart* held = boss->GetOwner()->GetParts().back();

    struct Case
    {
        const char* what;
        int bossX, bossY;
        bool attach;
        Lines drawn;
    };
    const Case cases[] = {
        {"below the table: after the table's group, before the counter; no line above the bird",
         300,
         400,
         false,
         {"table:top", "table:cup", "boss:body", "counter:body", "bird:body", "cursor:body"}},
        {"held parts right after her, for one rebuild",
         300,
         400,
         true,
         {"table:top", "table:cup", "boss:body", "boss:held_items", "counter:body", "bird:body",
          "cursor:body"}},
        {"below the counter",
         300,
         700,
         false,
         {"table:top", "table:cup", "counter:body", "boss:body", "bird:body", "cursor:body"}},
        {"no line above either walker: appended in placing order, the lower line first",
         300,
         20,
         false,
         {"table:top", "table:cup", "counter:body", "bird:body", "boss:body", "cursor:body"}},
        {"partly off the left edge, below the counter",
         5,
         700,
         false,
         {"table:top", "table:cup", "counter:body", "boss:body", "bird:body", "cursor:body"}},
        {"wholly off the screen: no line above, placed before the bird",
         -500,
         2000,
         false,
         {"table:top", "table:cup", "counter:body", "boss:body", "bird:body", "cursor:body"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(boss, c.bossX, c.bossY);
        if (c.attach) {
            board.AttachAfter(boss, held);
            board.AttachAfter(boss, held);
        }
        ASSERT_TRUE(board.IsZOrderDirty());
        EXPECT_EQ(DrawNames(board, board.IsZOrderDirty()), c.drawn);
    }
    (void)bird;
}

TEST_F(KtBoard_GameZOrderWalkers, DrawingRebuildsTheListOnlyWhenMarkedDirty)
{
    KtItemPart* boss = Walker("boss", 300, 400);
    Kesto::MemoryImage image;
    image.Create(16, 16);
    Kesto::Graphics g(&image);
    board.Draw(&g);
    EXPECT_FALSE(board.IsZOrderDirty());
    const Lines before = DrawNames(board, false);

    // Moved without the mark, the list stands; the mark makes the next draw rebuild it.
    boss->SetZLine({ItemPoint{280, 700}, ItemPoint{300, 700}, ItemPoint{320, 700}});
    board.Draw(&g);
    EXPECT_EQ(DrawNames(board, false), before);
    board.MarkZOrderDirty();
    board.Draw(&g);
    EXPECT_FALSE(board.IsZOrderDirty());
    EXPECT_EQ(DrawNames(board, false),
              (Lines{"table:top", "table:cup", "counter:body", "boss:body", "cursor:body"}));
}

} // namespace

namespace {

TEST_F(KtBoard_GameZOrderWalkers, DeveloperOverlayDrawsTheLinesInTheirColours)
{
    Walker("boss", 300, 400);
    board.GetZOrderSolver().GetDrawList(true);

    Kesto::MemoryImage image;
    image.Create(1024, 768);
    const uint32_t black = 0xFF000000;
    const uint32_t yellow = 0xFFFAFA96;
    const uint32_t red = 0xFFFF3232;
    {
        Kesto::Graphics g(&image);
        g.SetColor(Kesto::ColorRgba(0, 0, 0, 255));
        g.FillRect(0, 0, 1024, 768);
        // Outside developer mode the board draws no overlay.
        board.Draw(&g);
        board.DrawDeveloperOverlay(g, true, false);
    }
    struct Case
    {
        const char* what;
        int x, y;
        uint32_t argb;
    };
    // The table's line runs along row 300 from 200 to 400, the counter's along row 600 from 0
    // to 1000; the heroine's reference is the last column of her line under the table's
    // (x 319), from her row up by the depth there (101 rows).
    const Case cases[] = {
        {"table, first point", 200, 300, yellow},    {"table, middle point", 300, 300, yellow},
        {"table, last point", 400, 300, yellow},     {"before the table's line", 199, 300, black},
        {"after the table's line", 401, 300, black}, {"above the table's line", 250, 299, black},
        {"below the table's line", 250, 301, black}, {"counter, left edge", 0, 600, yellow},
        {"counter, last point", 1000, 600, yellow},  {"after the counter's line", 1001, 600, black},
        {"heroine, at her row", 319, 400, red},      {"heroine, crossing the table's line", 319, 300, red},
        {"heroine, top end", 319, 299, red},         {"above her line", 319, 298, black},
        {"beside her line", 318, 350, black},        {"beside her line, right", 320, 350, black},
        {"below her row", 319, 401, black},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image.GetPixels()[c.y * 1024 + c.x], c.argb) << c.what;
}

TEST(KtBoard_GameWatchValues, StoredOnlyInDeveloperMode)
{
    // The tests run outside developer mode: the overlay's values are never stored.
    DataFolder folder{"zorder"};
    RecordingBoard board;
    board.SetWatchValue("fps", "%d", 60);
    EXPECT_TRUE(board.GetWatchValues().empty());
}

struct WatchBoard : RecordingBoard
{
    using KtBoard_Game::StoreWatchValue;
};

TEST(KtBoard_GameWatchValues, OneTextLinePerValueFromTheTopLeft)
{
    DataFolder folder{"zorder"};
    WatchBoard board;
    board.StoreWatchValue("fps", "fps: 60");
    board.StoreWatchValue("money", "money: 1200");
    Kesto::MemoryImage image;
    image.Create(256, 128);
    {
        Kesto::Graphics g(&image);
        g.SetColor(Kesto::ColorRgba(0, 0, 0, 255));
        g.FillRect(0, 0, 256, 128);
        board.DrawDeveloperOverlay(g, false, true);
    }
    // Rows holding any lit pixel: two bands of text, the first from the top, nothing at the
    // right or far below.
    std::vector<int> litRows;
    int rightmost = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            if ((image.GetPixels()[y * 256 + x] & 0xFFFFFF) != 0) {
                if (litRows.empty() || litRows.back() != y)
                    litRows.push_back(y);
                rightmost = std::max(rightmost, x);
            }
    ASSERT_FALSE(litRows.empty());
    EXPECT_LT(litRows.front(), 6);
    EXPECT_LT(litRows.back(), 48);
    EXPECT_LT(rightmost, 160);
    int bands = 1;
    for (size_t i = 1; i < litRows.size(); ++i)
        bands += litRows[i] > litRows[i - 1] + 1 ? 1 : 0;
    EXPECT_EQ(bands, 2);
}

} // namespace

namespace {

std::vector<std::string> PointLines(const WalkGraph& graph)
{
    std::vector<std::string> lines;
    for (const auto& [name, point] : graph.Points())
        lines.push_back(name + " " + std::to_string(point.x) + "," + std::to_string(point.y) + " " +
                        point.direction);
    return lines;
}

std::vector<std::string> EdgeLines(const WalkGraph& graph)
{
    std::vector<std::string> lines;
    for (const WalkEdge& edge : graph.Edges())
        lines.push_back(edge.p1 + "-" + edge.p2);
    return lines;
}

TEST(KtBoard_GameWalkGraphs, LoadedWithTheLevelAndClearedWithIt)
{
    DataFolder folder{"graphs"};
    RecordingBoard board;
    board.SetSynchronousLoading(true);
    board.Start(1, false);

    // The items reach the movers through their board; only walkers have one.
    RouteMover* mover = GetItemBoard()->GetRouteMover("boss");
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover, board.GetRouteMover("boss"));
    EXPECT_EQ(GetItemBoard()->GetRouteMover("cat"), nullptr);

    // Access points: each clickable item's first point for the heroine, named after the item.
    EXPECT_EQ(PointLines(mover->AccessGraph()), (Lines{"bin 650,250 tr", "stove 150,250 t"}));
    // The scene's points win over the level's; an edge the scene has reversed is merged once.
    EXPECT_EQ(PointLines(mover->WorkingGraph()), (Lines{"bin 650,250 tr", "corner 650,400 ", "door 400,700 t",
                                                        "hall 400,250 ", "stove 150,250 t"}));
    EXPECT_EQ(EdgeLines(mover->WorkingGraph()),
              (Lines{"door-hall", "hall-stove", "door-corner", "corner-bin"}));

    ASSERT_TRUE(mover->SetCurrentPoint("stove"));
    ASSERT_TRUE(mover->FindRouteTo("bin", 100.0f));
    std::vector<std::string> route;
    for (const RouteSegment& segment : mover->WorkingGraph().Route())
        route.push_back(std::to_string(segment.x2) + "," + std::to_string(segment.y2));
    EXPECT_EQ(route, (Lines{"400,250", "400,700", "650,400", "650,250"}));

    // A level without graphs (its document is missing) leaves every graph empty.
    board.Start(2, false);
    EXPECT_TRUE(mover->WorkingGraph().Points().empty());
    EXPECT_TRUE(mover->SceneGraph().Points().empty());
    EXPECT_TRUE(mover->LevelGraph().Points().empty());
    EXPECT_TRUE(mover->AccessGraph().Points().empty());
    EXPECT_TRUE(mover->CurrentPoint().empty());
    board.Shutdown();
}

} // namespace
