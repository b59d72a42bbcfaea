// The board with the floor's items: hover and clicks on clickable items, survival stage items,
// the drawing order, and the sample levels from the built archives (the same level loaded
// synchronously and threaded, and pictures shared by consecutive levels).
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SharedImageRegistry.h"
#include "engine/pak/PakInterface.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/PeriodTimeouts.h"
#include "game/floor/WorkerParams.h"
#include "game/shell/GameRandom.h"
#include "game/shell/XmlHelpers.h"
#include "tests/game/board/RecordingBoard.h"

#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace {

using BoardTest::Captured;
using BoardTest::DataFolder;
using BoardTest::RecordingBoard;

// The members are built in this order and destroyed in reverse, so the board goes first, while the
// data folder and the captured log it works with still exist.
struct FloorFixture : ::testing::Test
{
    DataFolder folder{"levels"};
    Captured captured;
    RecordingBoard board;

    // Synchronous loading must be chosen before Start, and Show must follow, since a hidden board
    // cannot play and would ignore the mouse. The two Take calls throw away what the start
    // recorded, so a test compares just its own calls and trace lines.
    void SetUp() override
    {
        board.SetSynchronousLoading(true);
        board.Start(2, false);
        board.Show();
        board.Take();
        captured.TakeTrace();
    }
    KtPickItem* Pick(const char* name) { return FindPickItem(name); }
};

using KtBoard_GameFloor = FloorFixture;

// Null becomes "-", the value the case tables use for nothing hovered or nothing queued.
std::string NameOf(const KtPickItem* item)
{
    return item ? item->GetName() : "-";
}

// The cases run on one board without a reset, so each move must also undo the highlight of the
// case before: after "overlap" leaves cup_b lit, the move to 120,120 has to clear it and light
// cup_a.
TEST_F(KtBoard_GameFloor, HoverTakesTheLastNameWhereRegionsOverlap)
{
    ASSERT_NE(Pick("cup_a"), nullptr);
    ASSERT_NE(Pick("cup_b"), nullptr);
    struct Case
    {
        const char* name;
        int x;
        int y;
        const char* hovered;
    };
    const Case cases[] = {
        {"overlap", 175, 175, "cup_b"},  {"only a", 120, 120, "cup_a"}, {"only b", 240, 240, "cup_b"},
        {"stopped item", 450, 150, "-"}, {"nothing", 700, 600, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.MouseMove(c.x, c.y);
        EXPECT_EQ(NameOf(board.GetHoveredItem()), c.hovered);
        // Only the hovered item is highlighted, even where both regions hold the point.
        EXPECT_EQ(Pick("cup_a")->IsHighlighted(), std::string(c.hovered) == "cup_a");
        EXPECT_EQ(Pick("cup_b")->IsHighlighted(), std::string(c.hovered) == "cup_b");
        EXPECT_FALSE(Pick("cup_c")->IsHighlighted());
    }
}

TEST_F(KtBoard_GameFloor, HoverDoesNothingWhileTheBoardCannotPlay)
{
    board.MouseMove(120, 120);
    ASSERT_EQ(NameOf(board.GetHoveredItem()), "cup_a");
    board.Pause();
    // The point 240,240 belongs to cup_b, so a hover that still names cup_a shows that the move
    // was ignored, not that it missed.
    board.MouseMove(240, 240);
    EXPECT_EQ(NameOf(board.GetHoveredItem()), "cup_a");
    EXPECT_TRUE(Pick("cup_a")->IsHighlighted());
    // A left click while paused queues nothing.
    board.MouseDownEncoded(120, 120, 1);
    // cup_a is still hovered and holds the point 120,120, so without the pause this click would
    // have been queued.
    EXPECT_TRUE(board.GetClickQueue().empty());
    board.Resume();
}

// A click needs both the item hovered by the last MouseMove and a down point inside that item's
// region; the press does not look for an item by itself. That is why a press at 120,120, well
// inside cup_a, queues nothing after a move to 700,600.
TEST_F(KtBoard_GameFloor, LeftClickQueuesTheHoveredItemWhenItsRegionHoldsTheDownPoint)
{
    struct Case
    {
        const char* name;
        int moveX, moveY;
        int downX, downY;
        const char* queued;
    };
    const Case cases[] = {
        {"inside the hovered item", 120, 120, 130, 130, "cup_a"},
        {"outside its region", 120, 120, 300, 300, "-"},
        {"inside another item's region", 120, 120, 240, 240, "-"},
        {"nothing hovered", 700, 600, 120, 120, "-"},
        {"overlap", 175, 175, 160, 160, "cup_b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Click counts add up over the cases, so each case compares against the counts it started
        // with.
        const int countA = Pick("cup_a")->GetClickCount();
        const int countB = Pick("cup_b")->GetClickCount();
        board.MouseMove(c.moveX, c.moveY);
        board.MouseDownEncoded(c.downX, c.downY, 1);
        const std::string queued = board.GetClickQueue().empty() ? "-" : NameOf(board.GetClickQueue().back());
        EXPECT_EQ(queued, c.queued);
        EXPECT_LE(board.GetClickQueue().size(), 1u);
        EXPECT_EQ(Pick("cup_a")->GetClickCount(), countA + (queued == "cup_a" ? 1 : 0));
        EXPECT_EQ(Pick("cup_b")->GetClickCount(), countB + (queued == "cup_b" ? 1 : 0));
        // The update empties the queue, which the next case needs: its size check allows one entry
        // at most.
        board.Update();
        EXPECT_TRUE(board.GetClickQueue().empty());
    }
}

// Clicks wait in the queue until Update hands them to the rules. In the first half a right click
// empties the queue, so the update after it reports no click; in the second half two clicks arrive
// in the order they were made.
TEST_F(KtBoard_GameFloor, QueuedClicksReachTheRulesInOrderAndARightClickDropsThem)
{
    board.MouseMove(120, 120);
    board.MouseDownEncoded(120, 120, 1);
    board.MouseMove(240, 240);
    board.MouseDownEncoded(240, 240, 1);
    ASSERT_EQ(board.GetClickQueue().size(), 2u);
    board.MouseDownEncoded(240, 240, -1);
    EXPECT_TRUE(board.GetClickQueue().empty());
    EXPECT_EQ(board.Take(), (std::vector<std::string>{"cancel"}));
    board.Update();
    EXPECT_TRUE(board.Take().empty());

    // No move is needed here: the pointer last moved to 240,240, and neither the right click nor
    // the update changed the hovered item.
    board.MouseDownEncoded(240, 240, 1);
    board.MouseMove(120, 120);
    board.MouseDownEncoded(120, 120, 1);
    board.Update();
    EXPECT_EQ(board.Take(), (std::vector<std::string>{"clicked cup_b", "clicked cup_a"}));
    EXPECT_EQ(
        captured.TakeTrace(),
        (std::vector<std::string>{"click queued cup_a", "click queued cup_b", "right click",
                                  "click queued cup_b", "click queued cup_a", "click cup_b", "click cup_a"}));
}

// The shine belongs to table1, which comes before cup_a, yet it is drawn after cup_a.body. The
// other parts keep the order in which they were registered.
TEST_F(KtBoard_GameFloor, PartsWithoutLinesDrawInRegistrationOrderWithZOverLast)
{
    std::vector<std::string> order;
    for (const ZOrderPart* entry : board.GetZOrderSolver().GetDrawList(false))
        order.push_back(entry->part->GetOwner()->GetName() + "." + entry->part->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{"table1.top", "table1.legs", "cup_a.body", "table1.shine"}));
}

// The built archives beside the program.
struct SampleArchives
{
    // The result is kept in a flag for the test to assert on, because a fatal gtest assertion
    // cannot be used in a constructor.
    SampleArchives()
    {
        const std::filesystem::path bin = std::filesystem::path(ZAVETTE_PROGRAM).parent_path();
        ok = pak.AddPakFile((bin / "data.pak").string());
    }
    PakInterface pak;
    bool ok = false;
};

// What a loaded level consists of, one line per item and per drawn part.
std::vector<std::string> Snapshot(RecordingBoard& board)
{
    // The lines are copies of text, not pointers to items, so a snapshot can still be compared
    // after the next start has replaced the level.
    std::vector<std::string> lines;
    for (const KtItem* item : GetItemList()) {
        lines.push_back(item->GetName() + " visible=" + std::to_string(item->IsVisible()) +
                        " enabled=" + std::to_string(item->IsEnabled()) + " skin=" + item->GetSkin() +
                        " clip=" + item->GetCurrentClip() +
                        " parts=" + std::to_string(item->GetParts().size()));
    }
    // The draw lines follow the solver's order, so comparing two snapshots also compares the
    // drawing order.
    for (const ZOrderPart* entry : board.GetZOrderSolver().GetDrawList(false))
        lines.push_back("draw " + entry->part->GetOwner()->GetName() + "." + entry->part->GetName());
    lines.push_back("queues " + std::to_string(board.GetClientFlow().GetQueueSize(0)) + " " +
                    std::to_string(board.GetClientFlow().GetQueueSize(1)));
    lines.push_back("comix " + board.GetOnStartComix() + " " + board.GetOnFinishComix());
    return lines;
}

TEST(KtBoard_GameSample, LevelOneLoadsTheSameSynchronouslyAndThreaded)
{
    DataFolder folder{"levels"};
    SampleArchives archives;
    ASSERT_TRUE(archives.ok);
    Captured captured;
    // The workers' and period items' tables, as the game's board loads them with the configuration.
    const std::unique_ptr<XmlDocument> config = XmlOpen("cfg\\cfg.xml");
    ASSERT_TRUE(config);
    LoadWorkersConfig(config->child("root"));
    LoadPeriodItems(config->child("root"));
    RecordingBoard board;
    // Both builds draw the same random numbers (the heroine's idle clip among them).
    board.SetSynchronousLoading(true);
    SeedGameRandom(1);
    board.Start(1, false);
    const std::vector<std::string> synchronous = Snapshot(board);
    board.SetSynchronousLoading(false);
    // The first build has advanced the random sequence; seeding again rewinds it for the second
    // one.
    SeedGameRandom(1);
    board.Start(1, false);
    // Nothing joins the loading thread here, so the snapshot relies on Start returning with the
    // threaded load finished.
    const std::vector<std::string> threaded = Snapshot(board);
    EXPECT_EQ(synchronous, threaded);
    // Two empty levels would compare equal too, so these counts make sure that something was
    // loaded.
    EXPECT_GT(GetItemList().size(), 10u);
    EXPECT_GT(board.GetZOrderSolver().GetDrawList(false).size(), 10u);
    EXPECT_EQ(board.GetOnStartComix(), "intro");
    EXPECT_TRUE(captured.Errors().empty()) << captured.Errors().front();
    board.Shutdown();
    UnloadWorkerTable();
    UnloadPeriodItemTable();
}

// Counts the decodes of every picture file.
class CountingLoader : public Kesto::SharedImageLoader
{
public:
    std::unique_ptr<Kesto::MemoryImage> LoadImageFile(const std::string& path) override
    {
        {
            // The lock covers the counting and is released before the decode, so parallel loads do
            // not wait for each other's pictures.
            std::lock_guard lock(mutex);
            ++loads[path];
        }
        return Kesto::SharedImageLoader::LoadImageFile(path);
    }
    std::mutex mutex;
    std::map<std::string, int> loads;
};

// Pictures of the first level must stay held until the second has requested its own. If they were
// let go earlier, the clean-up pass in the next request would drop them and a shared picture would
// be decoded twice.
TEST(KtBoard_GameSample, APictureSharedByConsecutiveLevelsLoadsOnce)
{
    DataFolder folder{"levels"};
    SampleArchives archives;
    ASSERT_TRUE(archives.ok);
    CountingLoader loader;
    // The registry keeps a pointer to the loader, so the loader is declared first and outlives it.
    Kesto::SharedImageRegistry registry(nullptr, &loader);
    {
        RecordingBoard board;
        // A clean-up pass before every request, as the main thread's updates may run one at
        // any time while a level loads: only a picture somebody holds survives it.
        ItemServices services;
        services.images = [&](const std::string& file) {
            registry.CleanSharedImages();
            return registry.GetSharedImage(file, "");
        };
        const ItemServices previous = SetItemServices(services);
        board.SetSynchronousLoading(true);
        board.Start(1, false);
        const size_t firstLevel = loader.loads.size();
        board.Start(2, false);
        // Without this check the loop below could pass by having no pictures to look at.
        EXPECT_GT(firstLevel, 0u);
        for (const auto& [path, count] : loader.loads)
            EXPECT_EQ(count, 1) << path;
        board.Shutdown();
        // The replaced service refers to local variables, so the previous services go back before
        // those end.
        SetItemServices(previous);
    }
    // With the level shut down and the board destroyed, nobody should hold a picture. One that
    // survives this pass points to a reference that was never released.
    registry.CleanSharedImages();
    EXPECT_EQ(registry.SharedImageCount(), 0u);
}

} // namespace
