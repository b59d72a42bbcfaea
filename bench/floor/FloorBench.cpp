// Route search on the first level's walk graph: the heroine's working graph (the scene's graph,
// the access points of the clickable items and the level's graph) with searches between every
// pair of its points in turn. FindRoute/l001/ours is the walk graph's search (goal: at most 0.2 ms
// per search); FindRoute/l001/dijkstra is a textbook binary-heap Dijkstra on the same graph for
// scale.
//
// The z-order solver on each sample scene, loaded as the board loads a level of that cafe:
// ZOrderSolve/<scene>/ours (grid clear, registration of every part and the solve; goal 5 ms)
// beside ZOrderSolve/<scene>/memset (clearing the grid alone), and DrawList/l001_walking/ours, the
// per-step rebuild of the draw list with the heroine walking, both hands full (goal: 1 % of the
// 10 ms step). The levels are read from the generated data tree.
#include "game/floor/ItemBoard.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/LevelObjects.h"
#include "game/floor/RouteMover.h"
#include "game/floor/ZOrderSolver.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <queue>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using RoutePairs = std::vector<std::pair<std::string, std::string>>;

void SearchOurs(benchmark::State& state, const WalkGraph& working, const RoutePairs& pairs)
{
    WalkGraph graph;
    graph.Assign(working);
    size_t next = 0;
    size_t found = 0;
    for (auto _ : state) {
        const auto& [from, to] = pairs[next];
        next = (next + 1) % pairs.size();
        found += graph.FindRoute(from, to) ? 1 : 0;
        benchmark::DoNotOptimize(graph.Route().data());
    }
    if (found != size_t(state.iterations())) {
        state.SkipWithError("a route was not found");
    }
    state.counters["points"] = double(graph.Points().size());
    state.counters["edges"] = double(graph.Edges().size());
}

// Dijkstra over index adjacency built once, names looked up per search as the walk graph does.
void SearchDijkstra(benchmark::State& state, const WalkGraph& graph, const RoutePairs& pairs)
{
    std::vector<std::string> names;
    std::vector<std::pair<int, int>> places;
    for (const auto& [name, point] : graph.Points()) {
        names.push_back(name);
        places.emplace_back(point.x, point.y);
    }
    auto index = [&](const std::string& name) {
        return int(std::lower_bound(names.begin(), names.end(), name) - names.begin());
    };
    std::vector<std::vector<std::pair<int, float>>> adjacent(names.size());
    for (const WalkEdge& edge : graph.Edges()) {
        const int a = index(edge.p1);
        const int b = index(edge.p2);
        const float length =
            std::hypot(float(places[a].first - places[b].first), float(places[a].second - places[b].second));
        adjacent[a].emplace_back(b, length);
        adjacent[b].emplace_back(a, length);
    }
    std::vector<float> best(names.size());
    std::vector<int> previous(names.size());
    std::vector<int> route;
    size_t next = 0;
    for (auto _ : state) {
        const auto& [from, to] = pairs[next];
        next = (next + 1) % pairs.size();
        const int start = index(from);
        const int target = index(to);
        std::fill(best.begin(), best.end(), INFINITY);
        std::fill(previous.begin(), previous.end(), -1);
        best[start] = 0;
        std::priority_queue<std::pair<float, int>, std::vector<std::pair<float, int>>, std::greater<>> open;
        open.emplace(0.0f, start);
        while (!open.empty()) {
            const auto [d, p] = open.top();
            open.pop();
            if (d > best[p]) {
                continue;
            }
            for (const auto& [q, length] : adjacent[p]) {
                if (d + length < best[q]) {
                    best[q] = d + length;
                    previous[q] = p;
                    open.emplace(best[q], q);
                }
            }
        }
        route.clear();
        for (int p = target; p >= 0; p = previous[p]) {
            route.push_back(p);
        }
        benchmark::DoNotOptimize(route.data());
    }
}

// A level of the sample data built as the board builds it: the level document and its scene read
// from the generated data tree, the scene's objects created, the level's settings applied, and
// the parts registered with the z-order solver through a board stand-in that does what the game
// board does (the heroine's parts count as walking). Clip files are not read: drawing order needs
// only the parts' lines.
class SampleLevel final : public ItemBoard
{
public:
    explicit SampleLevel(const std::string& levelFile)
    {
        mPrevious = SetItemBoard(this);
        ItemServices services;
        services.images = [](const std::string&) { return Kesto::SharedImageHandle(); };
        mPreviousServices = SetItemServices(services);
        if (!mLevel.load_file(Generated("cfg/" + levelFile).c_str()))
            throw std::runtime_error("cannot read " + levelFile + " in " KESTO_DATA_OUT);
        std::string doc = mLevel.child("level").attribute("doc").value();
        std::replace(doc.begin(), doc.end(), '\\', '/');
        if (!mScene.load_file(Generated(doc).c_str()))
            throw std::runtime_error("cannot read " + doc);
        CreateLevelObjects(mScene.child("root"));
        ApplyLevelObjectSettings(mLevel.child("level"));
        RegisterAllPartsForZOrder();
    }
    ~SampleLevel()
    {
        solver.Clear();
        ClearLevelObjects();
        SetItemServices(mPreviousServices);
        SetItemBoard(mPrevious);
    }

    // What the board does once per level: the grid cleared, every part registered, one solve.
    void Solve()
    {
        solver.Clear();
        walkers.clear();
        RegisterAllPartsForZOrder();
    }

    void DeferImageRelease(Kesto::SharedImageHandle) override {}
    void AddPart(KtItemPart* part, bool movable) override
    {
        movable = movable || part->GetOwner() == GetHeroine();
        solver.AddPart(part->PrepareZOrderRecord(), movable);
        if (movable)
            walkers.push_back(part);
    }
    void AddZOverPart(KtItemPart* part) override { solver.AddZOverPart(part->PrepareZOrderRecord()); }
    void SolveZOrder() override { solver.Solve(); }

    pugi::xml_node SceneRoot() const { return mScene.child("root"); }
    pugi::xml_node LevelNode() const { return mLevel.child("level"); }

    // One for every run, as the board allocates it once.
    static inline ZOrderSolver solver;
    std::vector<KtItemPart*> walkers;

private:
    static std::string Generated(const std::string& path)
    {
        for (const char* archive : {"mod", "loc", "data"}) {
            const std::string file = std::string(KESTO_DATA_OUT) + "/" + archive + "/" + path;
            if (std::ifstream(file).good())
                return file;
        }
        return std::string(KESTO_DATA_OUT) + "/data/" + path;
    }

    pugi::xml_document mLevel;
    pugi::xml_document mScene;
    ItemBoard* mPrevious = nullptr;
    ItemServices mPreviousServices;
};

// Levels that show each sample scene: the first level of each cafe.
const std::pair<const char*, const char*> kSampleScenes[] = {
    {"cafe1", "l001.xml"},
    {"cafe2", "l016.xml"},
    {"cafe3", "l036.xml"},
};

void ZOrderSolveOurs(benchmark::State& state, const char* levelFile)
{
    SampleLevel level(levelFile);
    for (auto _ : state) {
        level.Solve();
        benchmark::DoNotOptimize(SampleLevel::solver.OrderList().data());
    }
    state.counters["parts"] = double(SampleLevel::solver.OrderList().size());
}

void ZOrderSolveMemset(benchmark::State& state)
{
    std::vector<ZOrderSolver::DepthCell> grid(size_t(ZOrderSolver::kWidth) * ZOrderSolver::kHeight);
    for (auto _ : state) {
        std::memset(static_cast<void*>(grid.data()), 0, grid.size() * sizeof(grid[0]));
        benchmark::DoNotOptimize(grid.data());
        benchmark::ClobberMemory();
    }
}

// The heroine's working graph on the first level: the scene's graph, the access points of the
// level's clickable items and the level's graph, merged as the board merges them; routes between
// every pair of its points in turn.
void FindRouteLevelOne(benchmark::State& state, bool ours)
{
    SampleLevel level("l001.xml");
    RouteMover mover("boss");
    mover.LoadSceneGraph(level.SceneRoot());
    std::vector<WalkPoint> access;
    for (const auto& [name, item] : GetPickItemRegistry()) {
        ItemPoint offset;
        std::string direction;
        if (item->GetAccessPoint("boss", offset, direction))
            access.push_back({offset.x, offset.y, name, direction});
    }
    mover.AddAccessPoints(access);
    mover.LoadLevelGraph(level.LevelNode());
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [from, p] : mover.WorkingGraph().Points())
        for (const auto& [to, q] : mover.WorkingGraph().Points())
            if (from != to)
                pairs.emplace_back(from, to);
    if (pairs.empty()) {
        state.SkipWithError("the first level has no walk graph");
        return;
    }
    if (ours)
        SearchOurs(state, mover.WorkingGraph(), pairs);
    else
        SearchDijkstra(state, mover.WorkingGraph(), pairs);
}

// The per-step rebuild of the first level's draw list with the heroine walking along the floor,
// both hands full (her four held parts attached after her body).
void DrawListWalkingOurs(benchmark::State& state)
{
    SampleLevel level("l001.xml");
    KtItem* heroine = GetHeroine();
    if (heroine == nullptr || level.walkers.empty()) {
        state.SkipWithError("the first level has no heroine");
        return;
    }
    KtItemPart* body = level.walkers.front();
    std::vector<KtItemPart*> held;
    for (KtItemPart* part : heroine->GetParts())
        if (part->GetName() == "held_items")
            held.push_back(part);
    int step = 0;
    for (auto _ : state) {
        const int x = 100 + (step % 800);
        const int y = 420 + (step / 800) % 250;
        ++step;
        for (KtItemPart* part : level.walkers)
            part->SetZLine({ItemPoint{x - 20, y}, ItemPoint{x, y}, ItemPoint{x + 20, y}});
        for (KtItemPart* part : held)
            SampleLevel::solver.AttachAfter(body->GetZOrderRecord(), part->GetZOrderRecord());
        benchmark::DoNotOptimize(SampleLevel::solver.GetDrawList(true).data());
    }
    state.counters["held"] = double(held.size());
}

} // namespace

// Registered at start-up: one ZOrderSolve family per sample scene.
[[maybe_unused]] const bool kRegistered = [] {
    for (const auto& [scene, levelFile] : kSampleScenes) {
        const std::string name = std::string("ZOrderSolve/") + scene;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), ZOrderSolveOurs, levelFile)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/memset").c_str(), ZOrderSolveMemset)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("DrawList/l001_walking/ours", DrawListWalkingOurs);
    benchmark::RegisterBenchmark("FindRoute/l001/ours", FindRouteLevelOne, true);
    benchmark::RegisterBenchmark("FindRoute/l001/dijkstra", FindRouteLevelOne, false);
    return true;
}();
