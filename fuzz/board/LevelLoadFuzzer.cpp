// Reads the input as a scene document and a level document, cut at the first form feed (0x0C;
// without one the input serves as both), and puts them through a level's life on the floor:
// the scene's objects are created, the level's settings applied, every part registered for
// drawing and the drawing order solved, every clickable item hit-tested on a grid and at its
// outline's corners, the items activated, updated for a few steps and drawn onto a small image
// in the solved order (rebuilt with the walking parts' lines moved about, and with parts attached
// after them), then cleared and destroyed.
// Workers and period items of the sample data's names find their records; each worker is
// started, soiled, cleaned and put through every state change, and each period item is taken.
// Then the same two documents are played as a level of the game: written as the level's files
// into a folder of the fuzzer's own, loaded by the game board on the sample configuration (its
// cooks, machines and heroine made quick, so a few hundred steps see customers arrive, order,
// get served and pay; a mini-game on the board takes the rush's tokens) and stepped 10 ms at a
// time while the player's clicks go round its clickable items and customers, with a right click
// now and then.
#include "engine/graphics/Graphics.h"
#include "fuzz/common/ScratchFolder.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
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

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

// The sample ui.xml's mini-game alone: the conveyor the bonus rush fills.
XmlNode MiniGameDocument()
{
    static XmlDocument document;
    static const bool loaded = [] {
        XmlDocument ui;
        const std::filesystem::path path =
            std::filesystem::path(KESTO_SAMPLE_CONFIG).replace_filename("ui.xml");
        if (!ui.load_file(path.c_str()))
            return false;
        const XmlNode miniGame = ui.child("root").find_child_by_attribute("element", "name", "minigame");
        if (!miniGame)
            return false;
        document.append_child("root").append_copy(miniGame);
        return true;
    }();
    return loaded ? document.child("root") : XmlNode();
}

// The game board of the fuzzer, made once (its depth grid is large), with its level clearing
// within reach. It has no HUD; the mini-game sits on the board itself, as on a board whose ui
// document has no HUD, so the rush's tokens form chains and their bonuses apply (patience
// spread, the heroine's speed bonus, cleaning, coins, ice).
class PlayBoard final : public KtBoard_Game3
{
public:
    PlayBoard() : KtBoard_Game3(nullptr, XmlNode())
    {
        SetSynchronousLoading(true);
        if (const XmlNode ui = MiniGameDocument()) {
            miniGame = new KtMiniGame(this, nullptr, ui);
            AddNamedChild("minigame", miniGame);
            AttachMiniGame(miniGame);
        }
    }
    // The widget manager would update it in the game; here it is stepped with the board.
    KtMiniGame* miniGame = nullptr;
    void Clear()
    {
        StopPlaying();
        ClearLevel();
    }
};

// The sample configuration with every slow thing made quick.
XmlNode QuickConfig()
{
    static XmlDocument document;
    static const bool loaded = [] {
        if (!document.load_file(KESTO_SAMPLE_CONFIG))
            return false;
        const XmlNode root = document.child("root");
        for (XmlNode pers : root.child("perses").children("pers"))
            pers.attribute("move_speed").set_value(2000);
        for (XmlNode worker : root.child("workers").children("worker"))
            worker.attribute("work_time").set_value(0.05);
        for (XmlNode client : root.child("clients").children("client")) {
            client.attribute("client_decision_timeout").set_value(0.05);
            client.attribute("client_eating_time").set_value(0.1);
            // The pause after arrival before a first scandal, and between scandals.
            client.attribute("client_scandal_timeout").set_value(0.3);
        }
        for (XmlNode item : root.child("period_items").children("period_item")) {
            item.attribute("timeout_min").set_value(0.02);
            item.attribute("timeout_max").set_value(0.05);
        }
        return true;
    }();
    return loaded ? document.child("root") : XmlNode();
}

void WriteFile(const char* path, const char* bytes, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, std::streamsize(size));
}

// Where a click on the item lands: the middle of its outline's corners.
bool ClickSpot(KtPickItem* item, int& x, int& y)
{
    const std::vector<ItemPoint>& points = item->GetRegion().Points();
    if (points.empty())
        return false;
    int64_t sumX = 0;
    int64_t sumY = 0;
    for (const ItemPoint& point : points) {
        sumX += point.x;
        sumY += point.y;
    }
    x = int(sumX / int64_t(points.size()));
    y = int(sumY / int64_t(points.size()));
    return true;
}

// The level as the game plays it: the scene goes to the file the level names (the level's own
// name for it is replaced, so a fuzzed name never reaches outside the folder).
void PlayAsLevel(const char* sceneBytes, size_t sceneSize, XmlDocument& level)
{
    static PlayBoard board;
    XmlNode levelNode = level.child("level");
    if (!levelNode)
        return;
    const FuzzScratch::InFolder inFolder(FuzzScratch::Folder("kesto-level-fuzz-"));
    std::error_code error;
    std::filesystem::create_directories("cfg", error);
    std::filesystem::create_directories("levels", error);
    WriteFile("levels/fuzz.xml", sceneBytes, sceneSize);
    levelNode.remove_attribute("doc");
    levelNode.append_attribute("doc").set_value("levels\\fuzz.xml");
    levelNode.remove_attribute("onstart_comix");
    levelNode.remove_attribute("onfinish_comix");
    level.save_file("cfg/l002.xml");

    board.UnloadConfig();
    board.LoadConfig(QuickConfig());
    board.StartLevel(2, false);
    board.FinishLoading();
    board.Show();

    // The player's rounds, one for each item as the source: every other item is clicked (the
    // customers order), the source is clicked, and again a while later (a cook's table: the
    // work starts, then the dish is taken), every other item again (the dish is served), then
    // a right click, which drops what she has not reached yet. The ingredient stores lead, then
    // the customers' places (standing and seated), then the cooks' tables, so what she reaches
    // in a round takes an ingredient, takes orders and serves. Null stands for the right click,
    // kWait for a pause.
    std::vector<KtPickItem*> sources;
    for (const char* prefix : {"material", "client_"})
        for (const auto& [name, item] : GetPickItemRegistry())
            if (name.rfind(prefix, 0) == 0)
                sources.push_back(item);
    for (const auto& [name, worker] : GetWorkerMap())
        if (auto* table = dynamic_cast<KtPickItem*>(worker->GetTable()))
            sources.push_back(table);
    for (const auto& [name, item] : GetPickItemRegistry())
        if (std::find(sources.begin(), sources.end(), item) == sources.end())
            sources.push_back(item);
    KtPickItem* const kWait = reinterpret_cast<KtPickItem*>(&sources);
    std::vector<KtPickItem*> clicks;
    for (size_t round = 0; round < sources.size() && clicks.size() < 200; ++round) {
        KtPickItem* source = sources[round];
        for (int pass = 0; pass < 2; ++pass) {
            for (KtPickItem* item : sources)
                if (item != source)
                    clicks.push_back(item);
            if (pass == 0) {
                clicks.push_back(source);
                clicks.insert(clicks.end(), 8, kWait);
                clicks.push_back(source);
            }
        }
        clicks.push_back(nullptr);
    }
    size_t next = 0;
    for (int step = 0; step < 800 && board.IsPlaying(); ++step) {
        if (step % 5 == 0 && next < clicks.size()) {
            int x = 0;
            int y = 0;
            if (clicks[next] == nullptr) {
                board.MouseDown(0, 0, 1, 1);
            } else if (clicks[next] != kWait && ClickSpot(clicks[next], x, y)) {
                board.MouseMove(x, y);
                board.MouseDown(x, y, 0, 1);
            }
            ++next;
        }
        board.Update();
        if (board.miniGame)
            board.miniGame->Update();
    }
    board.Clear();
    board.UnloadConfig();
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
    // Loaded for every input: the game board's own configuration replaces them below.
    LoadTables();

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

    if (levelRead)
        PlayAsLevel(bytes, sceneSize, level);
    return 0;
}
