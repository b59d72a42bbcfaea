// Reads the input as a scene document and a level document, cut at the first form feed (0x0C;
// without one the input serves as both), and puts them through a level's life on the floor:
// the scene's objects are created, the level's settings applied, every part registered for
// drawing and the drawing order solved, every clickable item hit-tested on a grid and at its
// outline's corners, the items activated, updated for a few steps and drawn onto a small image
// in the solved order (rebuilt with the walking parts' lines moved about, and with parts attached
// after them), then cleared and destroyed.
// Workers and period items of the sample data's names find their records; each worker is
// started, soiled, cleaned and put through every state change, and each period item is taken.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtPeriodItem.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/KtWorker.h"
#include "game/floor/LevelObjects.h"
#include "game/floor/PeriodTimeouts.h"
#include "game/floor/PlaceOccupant.h"
#include "game/floor/WorkerParams.h"
#include "game/floor/ZOrderSolver.h"
#include "game/shell/GameClock.h"
#include "game/shell/XmlHelpers.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Orders the registered parts with the board's solver and drops released pictures at once.
class FuzzBoard final : public ItemBoard
{
public:
    void DeferImageRelease(Kesto::SharedImageHandle) override {}
    void AddPart(KtItemPart* part, bool movable) override
    {
        solver.AddPart(part->PrepareZOrderRecord(), movable);
        if (movable)
            walkers.push_back(part);
    }
    void AddZOverPart(KtItemPart* part) override { solver.AddZOverPart(part->PrepareZOrderRecord()); }
    void SolveZOrder() override { solver.Solve(); }
    void AttachAfter(KtItemPart* movable, KtItemPart* part) override
    {
        solver.AttachAfter(movable->GetZOrderRecord(), part->GetZOrderRecord());
    }

    ZOrderSolver& solver = Solver();
    std::vector<KtItemPart*> walkers;

private:
    // One grid for every input, as the board allocates it once.
    static ZOrderSolver& Solver()
    {
        static ZOrderSolver shared;
        return shared;
    }
};

void DrawInOrder(FuzzBoard& board, Kesto::Graphics& g)
{
    for (const ZOrderPart* entry : board.solver.GetDrawList(true)) {
        KtItemPart* part = entry->part;
        if (part != nullptr && part->GetOwner() != nullptr && part->GetOwner()->IsVisible() &&
            part->IsVisible())
            part->Draw(g);
    }
}

// Short works and pauses, so the few steps below see the states change.
const char kConfig[] =
    "<root><workers tidiness_g_level='60' tidiness_y_level='30' tidiness_r_level='15'>"
    "<worker name='sandwich' work_time='0.02' tidiness_up='8' tidiness_down='6000'"
    " direct_character_break_frame='2' direct_character_break_time='0.5' upgrade_tidiness_down='0.5'"
    " upgrade_work_speed='0.7' idle_rastart_time_min='0' idle_rastart_time_max='0.01' idle_stop_frame='0'"
    " snd_worker_begin='work_chop' product='0600' product_type='0600'/>"
    "<worker name='salad' work_time='0' tidiness_up='0' tidiness_down='0'/>"
    "<worker name='soup' work_time='0.01' tidiness_up='1e30' tidiness_down='-5'/>"
    "<worker name='pizza'/><worker name='cake'/><worker name='pasta'/>"
    "</workers><period_items>"
    "<period_item name='coffeemachine' timeout_min='0' timeout_max='0.01'/>"
    "<period_item name='colamachine' timeout_min='0.02' timeout_max='0'/>"
    "<period_item name='candymachine'/><period_item name='super_material' timeout_min='-1' timeout_max='0'/>"
    "</period_items></root>";

void LoadTables()
{
    XmlDocument config;
    if (XmlLoadBuffer(kConfig, sizeof kConfig - 1, config)) {
        LoadWorkersConfig(config.child("root"));
        LoadPeriodItems(config.child("root"));
    }
}

void Step(int count)
{
    frameTime = 0.01f;
    for (int step = 0; step < count; ++step) {
        GameClock::Advance();
        UpdateAllItems();
    }
    frameTime = 0.0f;
}

// The heroine's part, played on every worker and period item.
void UseWorkersAndPeriodItems()
{
    KtItem* heroine = GetHeroine();
    for (const auto& [name, worker] : GetWorkerMap()) {
        if (KtItem* table = worker->GetTable())
            table->Interact(heroine, true);
        if (worker->Interact(heroine, true))
            worker->Interact(heroine, false);
        for (int from = 0; from < 4; ++from)
            for (int event = -1; event < 5; ++event) {
                worker->HandleEvent(from);
                worker->HandleEvent(event);
            }
        worker->HandleEvent(KtWorker::kWorking);
        worker->AddTidiness(-1000.0f);
        worker->SetHighlighted({}, true);
        worker->SetHighlighted({}, false);
        worker->IsProductReady();
        worker->GetWorkProgress();
        std::string text;
        float level = 0.0f;
        worker->GetLevel(level);
        worker->GetStatusWord(text);
        worker->GetStatusGroup(text);
        worker->GetProductType(text);
    }
    Step(2);
    for (const auto& [name, worker] : GetWorkerMap())
        worker->Clean();
    CleanAllWorkers(1, 5.0f);
    for (KtItem* item : GetItemList())
        if (auto* machine = dynamic_cast<KtPeriodItem*>(item); machine && machine->Interact(heroine, true))
            machine->Interact(heroine, false);
    Step(3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const void* cut = std::memchr(bytes, '\f', size);
    const size_t sceneSize =
        cut != nullptr ? static_cast<size_t>(static_cast<const char*>(cut) - bytes) : size;
    const char* levelBytes = cut != nullptr ? bytes + sceneSize + 1 : bytes;
    const size_t levelSize = cut != nullptr ? size - sceneSize - 1 : size;

    XmlDocument scene;
    XmlDocument level;
    const bool sceneRead = XmlLoadBuffer(data, sceneSize, scene);
    const bool levelRead = XmlLoadBuffer(reinterpret_cast<const uint8_t*>(levelBytes), levelSize, level);
    const XmlNode sceneRoot = sceneRead ? scene.child("root") : XmlNode();
    const XmlNode levelNode = levelRead ? level.child("level") : XmlNode();

    FuzzBoard board;
    board.solver.Clear();
    ItemBoard* previous = SetItemBoard(&board);
    ItemServices services;
    // No picture files: every clip's picture is missing.
    services.images = [](const std::string&) { return Kesto::SharedImageHandle(); };
    services.locateOccupant = &LocatePlaceOccupant;
    ItemServices previousServices = SetItemServices(services);
    static const bool tablesLoaded = (LoadTables(), true);
    (void)tablesLoaded;

    CreateLevelObjects(sceneRoot);
    ApplyLevelObjectSettings(levelNode);
    RegisterAllPartsForZOrder();

    for (const auto& [name, item] : GetPickItemRegistry()) {
        for (int y = -8; y < 800; y += 64)
            for (int x = -8; x < 1040; x += 64)
                item->HitTest(x, y);
        for (const ItemPoint& point : item->GetRegion().Points()) {
            item->HitTest(point.x, point.y);
            item->SetHighlighted(point, true);
            item->SetHighlighted(point, false);
        }
        item->IsPickable(true);
    }

    GameClock::Reset();
    ActivateAllItems();
    Step(4);
    UseWorkersAndPeriodItems();

    Kesto::MemoryImage image;
    image.Create(64, 48);
    {
        Kesto::Graphics g(&image);
        DrawInOrder(board, g);
        // Walkers anywhere, on and off the grid, each with another part attached after it.
        const int32_t spots[][2] = {{0, 0},     {500, 400},  {1023, 767},
                                    {-30, 200}, {1010, 900}, {INT32_MIN, INT32_MAX}};
        for (size_t i = 0; i < board.walkers.size(); ++i) {
            const int32_t x = spots[i % std::size(spots)][0];
            const int32_t y = spots[i % std::size(spots)][1];
            board.walkers[i]->SetZLine({ItemPoint{int32_t(uint32_t(x) - 20u), y}, ItemPoint{x, y},
                                        ItemPoint{int32_t(uint32_t(x) + 20u), y}});
            board.AttachAfter(board.walkers[i], board.walkers[(i + 1) % board.walkers.size()]);
        }
        DrawInOrder(board, g);
    }
    board.solver.Clear();

    ClearLevelObjects();
    SetItemServices(previousServices);
    SetItemBoard(previous);
    return 0;
}
