/*
 * Runs the generated levels through data checks and through the floor code's own loader, graph and
 * solver. The tests that walk the whole set gather plain-text faults in a list and expect it to be
 * empty at the end, so one run shows the problems of many levels together. Some tests read the XML
 * directly and rebuild just enough of the game's structures from it; the loader test builds real
 * objects inside a temporary world of global services. The floor code keeps its log sink, board
 * and tables in global state, so the helper classes here install theirs on construction and put
 * things back on destruction.
 */
#include "tests/data/DataLevels.h"

#include "game/effects/EffectDocument.h"
#include "game/floor/CharacterDef.h"
#include "game/floor/FloorLog.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/LevelObjects.h"
#include "game/floor/PeriodTimeouts.h"
#include "game/floor/ProductCode.h"
#include "game/floor/RouteMover.h"
#include "game/floor/WorkerParams.h"
#include "game/floor/ZOrderSolver.h"
#include "game/shell/GameLog.h"

#include <gtest/gtest.h>

namespace DataTest {
namespace {

// Collects the floor code's log lines while alive.
class LogCapture
{
public:
    // The sink is a lambda holding this object's address, so the capture has to stay where it was
    // built until its destructor runs. Captures that overlap must end in reverse order, because
    // each one puts back the sink it found.
    LogCapture()
    {
        mPrevious = SetFloorLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { SetFloorLogSink(mPrevious); }
    std::vector<std::string> lines;

private:
    FloorLogSink mPrevious;
};

// The heroine's working graph of a level: the scene's graph, the level's, and the access
// points of every clickable object, merged as the game merges them.
std::unique_ptr<RouteMover> HeroineGraph(const LevelFile& level)
{
    // The order of the three loads is part of the result: scene graph first, then the access
    // points, then the level's own graph on top.
    auto mover = std::make_unique<RouteMover>("boss");
    mover->LoadSceneGraph(level.Root());
    // Keyed by object name, so an object contributes one point and the points are handed over in
    // name order, not in scene order.
    std::map<std::string, WalkPoint> access;
    for (pugi::xml_node object : level.Root().child("objects").children("object")) {
        if (!IsPickClass(object.attribute("class").value()))
            continue;
        // Takes the first point whose owner is "boss" and leaves the loop; points of other owners
        // are passed over. An object without such a point adds nothing here, and the reachability
        // test reports it if the level uses it.
        for (pugi::xml_node point : object.children("point"))
            if (std::string(point.attribute("owner").value()) == "boss") {
                WalkPoint made;
                made.name = object.attribute("name").value();
                made.x = point.attribute("offs_x").as_int();
                made.y = point.attribute("offs_y").as_int();
                made.direction = point.attribute("direction").value();
                // emplace keeps an entry that is already there, so of two scene objects with the
                // same name the first one's point counts.
                access.emplace(made.name, made);
                break;
            }
    }
    std::vector<WalkPoint> points;
    for (const auto& [name, point] : access)
        points.push_back(point);
    mover->AddAccessPoints(points);
    mover->LoadLevelGraph(level.Level());
    return mover;
}

std::string StartPoint(const LevelFile& level)
{
    // Without a "boss" object or the attribute this gives an empty string, since pugixml reads a
    // missing node or attribute as empty. The caller checks the name against the graph before it
    // searches.
    return level.SceneObject("boss").attribute("start_point").value();
}

TEST(DataLevels, EveryLevelCarriesItsSettings)
{
    // Faults are gathered over all levels and asserted once at the end, so a bad level does not
    // hide those after it.
    std::vector<std::string> faults;
    for (const auto& level : AllLevels()) {
        const pugi::xml_node node = level->Level();
        // A missing "param" node yields empty attributes, so it ends in the same fault as a
        // missing skin and needs no check of its own.
        const pugi::xml_node param = level->Root().child("param");
        if (!param.attribute("upgrade_skin") || !param.attribute("default_skin"))
            faults.push_back(level->name + ": the scene has no param with both skins");
        const pugi::xml_node params = node.child("params");
        // as_int() gives 0 for a missing attribute, so absent goals fail the comparison 0 < normal
        // < expert too. Equal goals fail as well: 500 / 500 is a fault, 500 / 800 passes.
        const int normal = params.attribute("normal").as_int();
        const int expert = params.attribute("expert").as_int();
        if (!(0 < normal && normal < expert))
            faults.push_back(level->name + ": goals " + std::to_string(normal) + " / " +
                             std::to_string(expert));
        const pugi::xml_node part = node.child("partparams");
        // Adds up the five token weights only; "speed" is the belt speed and is tested on its own
        // below, although it sits in the same node.
        double sum = 0;
        for (const char* kind :
             {"bonus_coin", "bonus_happy", "bonus_clean", "bonus_speed", "bonus_ice", "speed"})
            if (!part.attribute(kind))
                faults.push_back(level->name + ": partparams without " + kind);
        for (const char* kind : {"bonus_coin", "bonus_happy", "bonus_clean", "bonus_speed", "bonus_ice"})
            sum += part.attribute(kind).as_double();
        // A single weight may be zero as long as the sum is above 0.01. Missing weights count as 0
        // here, so a level lacking all five is reported by this check and by the loop above.
        if (sum <= 0.01 || part.attribute("speed").as_double() <= 0)
            faults.push_back(level->name + ": token weights or belt speed too small");
        if (!level->survival) {
            for (const char* kind : {"coin", "happy", "clean", "speed", "ice"})
                if (!node.child("achparams").attribute(kind))
                    faults.push_back(level->name + ": achparams without " + kind);
            const std::string upgrade = node.attribute("upgrade").value();
            if (upgrade != "func" && upgrade != "vis")
                faults.push_back(level->name + ": no upgrade kind");
        } else {
            // Stage records begin at 2. The counter moves on whether or not a record matches, so
            // each one is compared with its position: numbers 2, 4, 4 give one fault, for the
            // second record, and the third is accepted.
            int expected = 2;
            for (pugi::xml_node stage : node.child("stages").children("stage"))
                if (stage.attribute("num").as_int() != expected++)
                    faults.push_back(level->name + ": stage records are not numbered 2, 3, ...");
        }
        // Every object the level names exists in the scene, and every survival stage object
        // is in the level, stopped until its stage.
        const auto named = level->Named();
        // SceneObject returns an empty node for an unknown name, and an empty node tests as false.
        for (const auto& [name, entry] : named)
            if (!level->SceneObject(name))
                faults.push_back(level->name + ": names the missing object " + name);
        // Runs for career levels too, where a level without stages simply selects nothing.
        for (pugi::xpath_node found : node.select_nodes("stages/stage/object")) {
            const std::string name = found.node().attribute("name").value();
            const auto entry = named.find(name);
            // Two faults share this message: the object is absent from the level's list, or its
            // "stop" is missing or false. The end() test must come first, as the iterator is
            // dereferenced after it.
            if (entry == named.end() || !entry->second.attribute("stop").as_bool())
                faults.push_back(level->name + ": stage object " + name + " is not stopped in the level");
        }
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST(DataLevels, EveryUsedAccessPointIsReachableFromTheStart)
{
    // Takes the floor code's lines for the length of the test; the verdict rests on the faults
    // list alone.
    LogCapture log;
    std::vector<std::string> faults;
    for (const auto& level : AllLevels()) {
        auto mover = HeroineGraph(*level);
        const WalkGraph& graph = mover->WorkingGraph();
        // Checks the merged graph, so an edge from the scene and one from the level are held to
        // the same rules. Both ends must have a position before they are compared; two ends on the
        // same spot, such as (100, 200) and (100, 200), make an edge without length.
        for (const WalkEdge& edge : graph.Edges()) {
            int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (!graph.GetPointPosition(edge.p1, x1, y1) || !graph.GetPointPosition(edge.p2, x2, y2))
                faults.push_back(level->name + ": edge " + edge.p1 + "-" + edge.p2 +
                                 " names a missing point");
            else if (x1 == x2 && y1 == y2)
                faults.push_back(level->name + ": edge " + edge.p1 + "-" + edge.p2 + " has no length");
        }
        const std::string start = StartPoint(*level);
        // With no start point each search from it would fail, so the level gets this one fault and
        // the rest of its checks are skipped.
        if (!graph.HasPoint(start)) {
            faults.push_back(level->name + ": no start point '" + start + "'");
            continue;
        }
        // Used() includes objects that are stopped until a survival stage, so their access points
        // must be reachable from the outset as well.
        for (const std::string& name : level->Used()) {
            const pugi::xml_node object = level->SceneObject(name);
            if (!IsPickClass(object.attribute("class").value()))
                continue;
            if (!graph.HasPoint(name)) {
                faults.push_back(level->name + ": " + name + " has no access point");
                continue;
            }
            // FindRoute leaves its route in the graph it runs on, as the tutorial test shows by
            // reading Route() afterwards. A fresh copy per target keeps the working graph
            // unchanged and the searches independent.
            WalkGraph copy;
            copy.Assign(graph);
            if (!copy.FindRoute(start, name))
                faults.push_back(level->name + ": " + name + " cannot be reached from " + start);
        }
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// The scene's parts as the solver sees them: every part but "held_items" and the zover parts,
// the heroine's parts movable.
struct SceneParts
{
    // Held by pointer because the parts' zParent links and the solver refer to them by address;
    // the addresses stay the same when the vector grows or the struct is moved out of PartsOf.
    std::vector<std::unique_ptr<ZOrderPart>> parts;
    // Runs parallel to parts: entry i belongs to parts[i], so both must be extended together.
    std::vector<bool> movable;
};

// Works in two passes, because a part may name a z-parent that comes later in the scene. The first
// pass makes and indexes the parts, the second turns the parent paths into pointers.
SceneParts PartsOf(const LevelFile& level)
{
    SceneParts scene;
    // Maps "item:part" to the parts of that name in scene order, since several parts may share a
    // name and a path can pick one by number.
    std::map<std::string, std::vector<ZOrderPart*>> byItemAndName;
    // Parallel to scene.parts. It is filled after the skip below, so that skipped parts do not
    // shift the indexes.
    std::vector<std::string> parentPaths;
    for (pugi::xml_node object : level.Root().child("objects").children("object")) {
        const std::string item = object.attribute("name").value();
        const bool movable = std::string(object.attribute("class").value()) == "boss";
        for (pugi::xml_node part : object.children("part")) {
            const std::string name = part.attribute("name").value();
            // A skipped part is not indexed either, so a parent path that names one stays
            // unresolved and the test reports it.
            if (name == "held_items" || part.attribute("zover").as_bool())
                continue;
            auto made = std::make_unique<ZOrderPart>();
            made->itemName = item;
            made->partName = name;
            // Reads the three points from order0_x, order0_y up to order2_x, order2_y; a missing
            // coordinate reads as 0.
            for (int i = 0; i < 3; ++i) {
                made->zLine[size_t(i)].x =
                    part.attribute(("order" + std::to_string(i) + "_x").c_str()).as_int();
                made->zLine[size_t(i)].y =
                    part.attribute(("order" + std::to_string(i) + "_y").c_str()).as_int();
            }
            parentPaths.push_back(part.attribute("parent_z").value());
            // Records that a parent was asked for, apart from whether it is found. A part with
            // this flag set and no zParent is how the test recognises a broken path.
            made->hasZParentPath = !parentPaths.back().empty();
            // The raw pointer is taken before the move in the next step; moving the unique_ptr
            // hands over ownership but does not move the part itself.
            byItemAndName[item + ":" + name].push_back(made.get());
            scene.parts.push_back(std::move(made));
            scene.movable.push_back(movable);
        }
    }
    for (size_t i = 0; i < scene.parts.size(); ++i) {
        std::string path = parentPaths[i];
        if (path.empty())
            continue;
        size_t index = 0;
        // A "$n" suffix picks the n-th part of that name, counted from 1: "item:part$2" becomes
        // the path "item:part" with index 1. Without a suffix the index stays 0, the first such
        // part. "$0" wraps round to the largest size_t and then fails the bounds check below.
        if (const size_t dollar = path.find('$'); dollar != std::string::npos) {
            index = std::stoul(path.substr(dollar + 1)) - 1;
            path.resize(dollar);
        }
        // Looked up with find, so an unknown path does not create an empty entry. An unknown name
        // or a number past the last part leaves zParent unset.
        const auto found = byItemAndName.find(path);
        if (found != byItemAndName.end() && index < found->second.size())
            scene.parts[i]->zParent = found->second[index];
    }
    return scene;
}

TEST(DataLevels, EverySceneHasASolvableDrawingOrder)
{
    // Several levels share a scene, so each scene document is solved once, at the first level that
    // names it; faults are therefore labelled with the document, not with the level.
    std::set<std::string> solved;
    std::vector<std::string> faults;
    for (const auto& level : AllLevels()) {
        const std::string doc = level->Level().attribute("doc").value();
        if (!solved.insert(doc).second)
            continue;
        SceneParts scene = PartsOf(*level);
        // Made anew for each scene, so the lines read at the end of the round belong to that scene
        // alone.
        LogCapture log;
        ZOrderSolver solver;
        for (size_t i = 0; i < scene.parts.size(); ++i) {
            const ZOrderPart* part = scene.parts[i].get();
            // The part goes to the solver even when its parent is missing, so the remaining checks
            // still run for the scene.
            if (part->hasZParentPath && part->zParent == nullptr)
                faults.push_back(doc + ": " + part->itemName + ":" + part->partName +
                                 " names a missing z-parent");
            solver.AddPart(part, scene.movable[i]);
        }
        solver.Solve();
        const std::vector<const ZOrderPart*>& drawn = solver.GetDrawList(true);
        // A set of addresses: the solver was given pointers to the scene's parts and returns the
        // same pointers, so a part that was left out is found by a lookup.
        const std::set<const ZOrderPart*> placed(drawn.begin(), drawn.end());
        for (size_t i = 0; i < scene.parts.size(); ++i)
            if (!placed.count(scene.parts[i].get()))
                faults.push_back(doc + ": " + scene.parts[i]->itemName + ":" + scene.parts[i]->partName +
                                 " is never drawn");
        // Any line the floor code logs while solving is a fault here, whatever its wording. The
        // loader test further down is milder and picks out warnings and errors.
        for (const std::string& line : log.lines)
            faults.push_back(doc + ": " + line);
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// What the floor loader hands the board for the drawing order, kept for a real solver.
class SolvingBoard : public ItemBoard
{
public:
    // One registration as it arrived. The part pointer is borrowed from the loaded level and is
    // good until ClearLevelObjects().
    struct Entry
    {
        KtItemPart* part;
        bool movable;
        bool zover;
    };
    // Lets the handle go at once, as no drawing frame is pending that might still need the image.
    void DeferImageRelease(Kesto::SharedImageHandle) override {}
    void AddPart(KtItemPart* part, bool movable) override { entries.push_back({part, movable, false}); }
    void AddZOverPart(KtItemPart* part) override { entries.push_back({part, false, true}); }
    // Solves nothing and just counts the calls, so the test can demand exactly one per level and
    // run a solver of its own on the entries.
    void SolveZOrder() override { ++solves; }

    // Kept in registration order, which is also the order in which the parts are passed on to the
    // real solver.
    std::vector<Entry> entries;
    int solves = 0;
};

// The floor's world while a level loads through the game's own loader: the generated data
// folder as the working folder (so "anm\NAME.anm" reads the generated clips), the generated
// effect document, a recording board, and every log line of the shell and the floor.
class FloorWorld
{
public:
    FloorWorld()
    {
        // Must be read before the folder changes, since the destructor returns to it.
        mOldFolder = fs::current_path();
        fs::current_path(Out() / "data");
        const std::string effects = ReadFile(GeneratedFile("cfg\\effect.xml"));
        LoadEffectBuffer(effects.data(), effects.size());
        LoadCallbackParamDecls();
        // Shell and floor have separate log hooks. Both are pointed at the same list, so lines
        // from either side stand in the order they were logged.
        SetLogCapture([this](const std::string& line) { lines.push_back(line); });
        mOldSink = SetFloorLogSink([this](const std::string& line) { lines.push_back(line); });
        mOldBoard = SetItemBoard(&board);
        ItemServices services;
        // The clips' pictures are only looked up here; LevelPictures in bench_data decodes them.
        services.images = [this](const std::string& file) {
            // A missing picture is written as a line starting with "ERROR", so the test's scan of
            // the log turns it into a fault of the level being loaded.
            if (!GeneratedFileExists(file))
                lines.push_back("ERROR: missing picture " + file);
            // An empty handle goes back whether or not the file exists, so objects are built
            // without picture data.
            return Kesto::SharedImageHandle();
        };
        mOldServices = SetItemServices(std::move(services));
        // The records the floor's objects take from the configuration, as the board loads them.
        const pugi::xml_node config = mConfig.load_file(GeneratedFile("cfg\\cfg.xml").c_str())
                                          ? mConfig.child("root")
                                          : pugi::xml_node();
        // If cfg.xml cannot be read, config is an empty node and the three loaders are still
        // called with it. The document is a member, not a local, because pugixml nodes are mere
        // handles into it and become invalid once it is gone.
        LoadCharacterDefs(config);
        LoadWorkersConfig(config);
        LoadPeriodItems(config);
    }
    ~FloorWorld()
    {
        // Objects go first, while the services, board and tables they were built with are still in
        // place. The worker parameters are then detached before the worker table is unloaded.
        DestroyAllItems();
        DetachWorkerParams();
        UnloadWorkerTable();
        UnloadPeriodItemTable();
        UnloadCharacterDefs();
        SetItemServices(std::move(mOldServices));
        SetItemBoard(mOldBoard);
        SetFloorLogSink(mOldSink);
        // Clears the shell's hook instead of restoring one; for the floor's sink, the board and
        // the services the earlier values were kept and are put back.
        SetLogCapture({});
        FreeEffectFile();
        ResetEffectConstants();
        fs::current_path(mOldFolder);
    }
    // A copy would undo the global setup a second time, and the log hooks would still point at the
    // first object.
    FloorWorld(const FloorWorld&) = delete;
    FloorWorld& operator=(const FloorWorld&) = delete;

    SolvingBoard board;
    std::vector<std::string> lines;

private:
    pugi::xml_document mConfig;
    fs::path mOldFolder;
    FloorLogSink mOldSink;
    ItemBoard* mOldBoard = nullptr;
    ItemServices mOldServices;
};

// Every level through the floor's own loader, as the level-loading thread runs it: the scene's
// objects from the class table, the level's settings, the drawing-order registration; no line of
// the log is a WARNING or an ERROR, every object the level names exists, and the parts the loader
// registers come out of a real z-order solver, each of them drawn. Lists every fault.
TEST(DataLevels, EveryLevelLoadsThroughTheFloorLoaderAndSolvesItsDrawingOrder)
{
    std::vector<std::string> faults;
    // One world serves all the levels, so the configuration and the effect document are loaded
    // once; what a level leaves behind has to be cleared inside the loop.
    FloorWorld world;
    for (const auto& level : AllLevels()) {
        // The records start empty for each level, so that a log line, a part or a solve is charged
        // to the level that caused it.
        world.lines.clear();
        world.board.entries.clear();
        world.board.solves = 0;
        // The steps build on one another: objects are created from the scene, the level's settings
        // are applied to them, and then their parts are registered with the board. The checks
        // below read what all three left behind.
        CreateLevelObjects(level->Root());
        ApplyLevelObjectSettings(level->Level());
        RegisterAllPartsForZOrder();
        const std::string at = level->name + ": ";
        for (const auto& [name, node] : level->Named())
            if (!FindItem(name))
                faults.push_back(at + "the level names the missing object " + name);
        if (world.board.solves != 1)
            faults.push_back(at + "the drawing order was solved " + std::to_string(world.board.solves) +
                             " times");

        // Solver records keyed by the loaded part, so that GetZParent(), which returns a loaded
        // part, can be translated into the matching record. The map owns the records and outlives
        // the solver.
        std::map<const KtItemPart*, std::unique_ptr<ZOrderPart>> records;
        for (const SolvingBoard::Entry& entry : world.board.entries) {
            auto record = std::make_unique<ZOrderPart>();
            record->itemName = entry.part->GetOwner()->GetName();
            record->partName = entry.part->GetName();
            for (size_t i = 0; i < 3; ++i)
                record->zLine[i] = {entry.part->GetZLine()[i].x, entry.part->GetZLine()[i].y};
            record->hasZParentPath = !entry.part->GetZParentPath().empty();
            records[entry.part] = std::move(record);
        }
        ZOrderSolver solver;
        // A second loop, because a parent may be registered after its child; all records have to
        // exist before the links are set.
        for (const SolvingBoard::Entry& entry : world.board.entries) {
            ZOrderPart* record = records[entry.part].get();
            if (record->hasZParentPath) {
                // A parent that was not resolved, or that was resolved but not registered with the
                // board, is missing from the map. Both count as a missing z-parent.
                const auto parent = records.find(entry.part->GetZParent());
                if (parent == records.end())
                    faults.push_back(at + record->itemName + ":" + record->partName +
                                     " names a missing z-parent");
                else
                    record->zParent = parent->second.get();
            }
            // The heroine walks: her parts follow her, whatever class stands in for her yet.
            const bool walker = entry.movable || record->itemName == "boss";
            // The walker flag applies to ordinary parts alone; zover parts take a separate way
            // into the solver, which has no such flag.
            if (entry.zover)
                solver.AddZOverPart(record);
            else
                solver.AddPart(record, walker);
        }
        solver.Solve();
        const std::vector<const ZOrderPart*>& drawn = solver.GetDrawList(true);
        const std::set<const ZOrderPart*> placed(drawn.begin(), drawn.end());
        // Covers the zover parts too, as they have records like the others: both kinds must turn
        // up in the draw list.
        for (const auto& [part, record] : records)
            if (!placed.count(record.get()))
                faults.push_back(at + record->itemName + ":" + record->partName + " is never drawn");
        // rfind with position 0 matches at the very start, so "ERROR: missing picture" counts and
        // a line that merely mentions ERROR further on does not.
        for (const std::string& line : world.lines)
            if (line.rfind("WARNING", 0) == 0 || line.rfind("ERROR", 0) == 0)
                faults.push_back(at + line);
        // Comes last in the round, since the entries point at the level's parts. The faults hold
        // copies of the names and outlast the clearing.
        ClearLevelObjects();
        DetachWorkerParams();
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// Regions may overlap at the edges; what is ruled out is one object's polygon containing another's
// centre, where a click meant for the second would also hit the first.
TEST(DataLevels, HitPolygonsDoNotCoverEachOthersCentres)
{
    std::vector<std::string> faults;
    for (const auto& level : AllLevels()) {
        std::map<std::string, std::vector<std::pair<int, int>>> regions;
        for (const std::string& name : level->Used()) {
            const pugi::xml_node object = level->SceneObject(name);
            if (!IsPickClass(object.attribute("class").value()))
                continue;
            regions[name] = Region(object);
            // Fewer than three points enclose no area. The region stays in the map, and an empty
            // one is skipped below.
            if (regions[name].size() < 3)
                faults.push_back(level->name + ": " + name + " has a hit polygon of fewer than three points");
        }
        // Runs over ordered pairs, so a and b are tested both ways: a large region may cover the
        // centre of a small one without the reverse being true.
        for (const auto& [a, polygon] : regions)
            for (const auto& [b, other] : regions) {
                // Leaving out empty regions also keeps the division by other.size() from dividing
                // by zero.
                if (a == b || other.empty())
                    continue;
                // The centre is the mean of the corner points, not the centre of area: (0,0),
                // (10,0), (10,10), (0,10) give (5,5). Extra corners on one side pull it that way.
                double cx = 0, cy = 0;
                for (const auto& [x, y] : other) {
                    cx += x;
                    cy += y;
                }
                cx /= other.size();
                cy /= other.size();
                if (PolygonContains(polygon, cx, cy))
                    faults.push_back(level->name + ": " + a + " covers the centre of " + b);
            }
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// What the level's cooks, stores and machines hand out, as single products.
std::set<std::string> Products(const LevelFile& level, const Documents& docs)
{
    // Looks up a worker's product by the worker's name in the configuration. The level refers to
    // that name in its "skin" setting.
    std::map<std::string, std::string> made;
    for (pugi::xml_node worker : docs.cfg.child("root").child("workers").children("worker"))
        made[worker.attribute("name").value()] = worker.attribute("product").value();
    std::set<std::string> products;
    // Goes over the objects the level names, including stopped ones, so products that arrive with
    // a later survival stage count from the start.
    for (const auto& [name, entry] : level.Named()) {
        const pugi::xml_node object = level.SceneObject(name);
        const std::string cls = object.attribute("class").value();
        // The skin comes from the level's entry, whereas the class comes from the scene object of
        // the same name. A skin without a worker record adds no product.
        if (cls == "worker" && made.count(entry.attribute("skin").value()))
            products.insert(made[entry.attribute("skin").value()]);
        // Trays and period items hand out the "thing" of the scene object. "wash_stand" is left
        // out by name, as its class alone would let it in.
        if ((cls == "tray" || cls == "period_item") && name != "wash_stand")
            products.insert(object.attribute("thing").value());
    }
    return products;
}

bool Makeable(const std::string& code, const std::set<std::string>& products)
{
    // This guard also protects the substr calls below, since substr(2, 2) throws on a string
    // shorter than two characters.
    if (code.size() != 4)
        return false;
    // A code is two halves of two characters, and each half padded with "00" is a single product.
    // "1200" gives "1200" and "0000", so the one product is enough; "1203" gives "1200" and
    // "0300", and both must be on offer.
    const std::string first = code.substr(0, 2) + "00";
    const std::string second = code.substr(2, 2) + "00";
    if (second == "0000")
        return products.count(first) > 0;
    // Both halves being available is not enough: the pair must be allowed, and combining it must
    // give back this very code. A code spelled in a way CombineProducts does not produce is
    // rejected.
    return products.count(first) && products.count(second) && CanCombineProducts(first, second) &&
           CombineProducts(first, second) == code;
}

TEST(DataLevels, GoalsAreReachableAndOrdersCanBeMade)
{
    const Documents docs;
    // Maps a customer's name to client_money01_g, the amount counted per order in the income sum.
    // It also serves as the list of known customers.
    std::map<std::string, int> green;
    for (pugi::xml_node client : docs.cfg.child("root").child("clients").children("client"))
        green[client.attribute("name").value()] = client.attribute("client_money01_g").as_int();
    std::vector<std::string> faults;
    for (const auto& level : AllLevels()) {
        const std::set<std::string> products = Products(*level, docs);
        const pugi::xml_node queue = level->Level().child("events_queue");
        // Shared by career arrivals and survival templates. Empty person slots are passed over,
        // but a filled one must name a known customer, and person1 must be filled.
        auto checkPerson = [&](pugi::xml_node node) {
            for (const char* key : {"person1", "person2", "person3", "person4"})
                if (const char* skin = node.attribute(key).value(); *skin && !green.count(skin))
                    faults.push_back(level->name + ": no customer record for " + skin);
            if (!*node.attribute("person1").value())
                faults.push_back(level->name + ": an arrival without person1");
        };
        if (level->survival) {
            for (pugi::xpath_node found : queue.select_nodes("templates/order_template//order"))
                if (!Makeable(found.node().attribute("name").value(), products))
                    faults.push_back(level->name + ": order " + found.node().attribute("name").value() +
                                     " cannot be made");
            // Collected before the stages are read, so an arrival may refer to any template
            // regardless of its place in the document.
            std::set<std::string> templates;
            for (pugi::xml_node made : queue.child("templates").children("order_template"))
                templates.insert(made.attribute("name").value());
            for (pugi::xpath_node found : queue.select_nodes("stages/stage/time_point_template")) {
                checkPerson(found.node());
                if (!templates.count(found.node().attribute("order_template").value()))
                    faults.push_back(level->name + ": unknown order template");
            }
            // Survival levels stop here; the income check below applies to career levels.
            continue;
        }
        // The most the level can bring in by this reckoning: each order of an arrival counts at
        // the rate of the best-paying customer in that group. With customers worth 20 and 30 and
        // three orders, the arrival adds 3 * 30 = 90.
        int perfect = 0;
        for (pugi::xml_node point : queue.children("time_point")) {
            checkPerson(point);
            // The count() test in the condition comes before green[skin], so an unknown customer
            // neither raises the amount nor gains an entry in the map.
            int best = 0;
            for (const char* key : {"person1", "person2", "person3", "person4"})
                if (const char* skin = point.attribute(key).value(); *skin && green.count(skin))
                    best = std::max(best, green[skin]);
            for (pugi::xml_node order : point.children("param")) {
                perfect += best;
                if (!Makeable(order.attribute("name").value(), products))
                    faults.push_back(level->name + ": order " + order.attribute("name").value() +
                                     " cannot be made");
            }
        }
        const int normal = level->Level().child("params").attribute("normal").as_int();
        const int expert = level->Level().child("params").attribute("expert").as_int();
        // An expert goal equal to the perfect income still passes; one unit more is a fault.
        if (!(0 < normal && normal < expert && expert <= perfect))
            faults.push_back(level->name + ": goals " + std::to_string(normal) + " / " +
                             std::to_string(expert) + " against a perfect income of " +
                             std::to_string(perfect));
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// Level 1 against the tutorial's script: its objects, the order of the customer pools, the
// early arrivals and orders, and walks that fit the rush timeout.
TEST(DataLevels, LevelOneFitsTheTutorial)
{
    const Documents docs;
    // AllLevels() loads career level 1 first. The name is asserted straight after, because the
    // expectations below fit that level alone.
    const LevelFile& level = *AllLevels().front();
    ASSERT_EQ(level.name, "cfg\\l001.xml");
    const auto named = level.Named();
    const std::vector<std::string> blocked = {"table01",
                                              "table02",
                                              "table03",
                                              "client_place01",
                                              "client_place02",
                                              "client_place03",
                                              "client_sit_place01",
                                              "client_sit_place02",
                                              "trash_bin",
                                              "wash_stand"};
    // The ten blocked objects plus the cooks and customers must be in the level and not stopped.
    // count() is tested first because at() throws on a missing name.
    for (const char* name :
         {"table01", "table02", "table03", "client_place01", "client_place02", "client_place03",
          "client_sit_place01", "client_sit_place02", "trash_bin", "wash_stand", "worker01", "worker02",
          "worker03", "client01", "client02", "client03", "client_sit01", "client_sit02"})
        EXPECT_TRUE(named.count(name) && !named.at(name).attribute("stop").as_bool()) << name;
    // Nothing else can be clicked: the script's first rule blocks exactly these.
    for (const auto& [name, entry] : named) {
        // The other direction of the check: a clickable object that is not in the list would stay
        // open to clicks during the script's first rule.
        if (IsPickClass(level.SceneObject(name).attribute("class").value())) {
            EXPECT_NE(std::find(blocked.begin(), blocked.end(), name), blocked.end()) << name;
        }
    }
    // The pools hand out client01 and client_sit01 first: scene order.
    std::vector<std::string> standing, seated;
    // Walks the scene and not named, because the map is sorted by name and would hide the order
    // being tested.
    for (pugi::xml_node object : level.Root().child("objects").children("object")) {
        const std::string cls = object.attribute("class").value();
        if (cls == "client")
            standing.push_back(object.attribute("name").value());
        if (cls == "client_sit")
            seated.push_back(object.attribute("name").value());
    }
    // Assertions rather than expectations, as the indexing that follows would run past the end of
    // a shorter list.
    ASSERT_GE(standing.size(), 3u);
    ASSERT_GE(seated.size(), 2u);
    EXPECT_EQ(standing[0], "client01");
    EXPECT_EQ(standing[1], "client02");
    EXPECT_EQ(seated[0], "client_sit01");

    // Products of the three cooks.
    std::map<std::string, std::string> made;
    for (pugi::xml_node worker : docs.cfg.child("root").child("workers").children("worker"))
        made[worker.attribute("name").value()] = worker.attribute("product").value();
    // A skin without a worker record yields an empty product here, while a missing worker makes
    // at() throw and the test fail.
    const std::string p1 = made[named.at("worker01").attribute("skin").value()];
    const std::string p2 = made[named.at("worker02").attribute("skin").value()];
    const std::string p3 = made[named.at("worker03").attribute("skin").value()];

    std::vector<pugi::xml_node> stand, family;
    // Splits the arrivals by type and keeps their order in the queue: "client" goes to stand, any
    // other type to family.
    for (pugi::xml_node point : level.Level().child("events_queue").children("time_point"))
        (std::string(point.attribute("type").value()) == "client" ? stand : family).push_back(point);
    // The checks below index up to stand[4] and family[1], so these sizes have to hold first.
    ASSERT_GE(stand.size(), 5u);
    ASSERT_GE(family.size(), 2u);
    // The first customer wants cook 1's product; the second the product of cooks 2 and 3.
    EXPECT_EQ(stand[0].child("param").attribute("name").value(), p1);
    EXPECT_EQ(stand[1].child("param").attribute("name").value(), CombineProducts(p2, p3));
    // No group comes before the second customer, and five arrivals after it fill every place;
    // the guests after those come later on the schedule. The schedule's clock runs on through
    // the lessons, which hold the arrivals back: the five are due within 45 s, before the
    // quickest newcomer who reads the hints reaches the step that lets them in (after about
    // 50 s), so they come as one wave.
    EXPECT_GE(family[0].attribute("time").as_double(), stand[1].attribute("time").as_double());
    EXPECT_GE(stand[0].attribute("time").as_double(), 0.0);
    // Becomes the due time of the last of the five arrivals in the wave, and is the mark that
    // later guests are compared with.
    double later = 0.0;
    for (const pugi::xml_node point : {stand[2], stand[3], stand[4], family[0], family[1]})
        later = std::max(later, point.attribute("time").as_double());
    EXPECT_LE(later, 45.0);
    // Strictly later: if the wave ends at 40, a further guest due at 40 fails and one due at 41
    // passes.
    for (size_t i = 5; i < stand.size(); ++i)
        EXPECT_GT(stand[i].attribute("time").as_double(), later);
    for (size_t i = 2; i < family.size(); ++i)
        EXPECT_GT(family[i].attribute("time").as_double(), later);

    // The rush: eight clicks in a row, each walk shorter than the rush timeout; six tokens
    // come of them.
    const pugi::xml_node rush = docs.cfg.child("root").child("bonus_config");
    const double timeout = rush.attribute("rush_timeout").as_double();
    const int startCount = rush.attribute("start_count").as_int();
    // Tokens start with the click numbered start_count, and each further click gives one more.
    // With a start_count of 3, clicks 3 to 8 give 8 - 3 + 1 = 6, which just passes; a start_count
    // of 4 gives 5 and fails.
    EXPECT_GE(8 - startCount + 1, 6);
    // The character table has to be loaded before the lookup. The boss pointer is used until the
    // last walk, so the table is unloaded after the loop.
    LoadCharacterDefs(docs.cfg.child("root"));
    const CharacterDef* boss = FindCharacterDef("boss");
    ASSERT_NE(boss, nullptr);
    auto mover = HeroineGraph(level);
    EXPECT_TRUE(mover->WorkingGraph().HasPoint("client_place02"));
    // Nine stops make the eight walks. "client_place02" occurs twice, first as the starting place
    // and then as a target.
    const std::vector<std::string> order = {
        "client_place02",    "table01",        "table02",        "table03",
        "client_place01",    "client_place02", "client_place03", "client_sit_place02",
        "client_sit_place01"};
    // Consecutive stops are taken in pairs, and each walk is measured by itself; what is left over
    // from a short walk does not help a long one.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        WalkGraph graph;
        graph.Assign(mover->WorkingGraph());
        ASSERT_TRUE(graph.FindRoute(order[i], order[i + 1])) << order[i] << " -> " << order[i + 1];
        // Sums the segments of the route found, so the real path counts and not the straight
        // distance. A route of 300 at a speed of 200 takes 1.5 s, or 2.0 s with the interaction,
        // and the timeout must be longer than that.
        float length = 0;
        for (const RouteSegment& segment : graph.Route())
            length += segment.length;
        // Half a second for the interaction on arrival.
        EXPECT_LT(length / boss->moveSpeed + 0.5, timeout) << order[i] << " -> " << order[i + 1];
    }
    UnloadCharacterDefs();
}

} // namespace
} // namespace DataTest
