// Route search on a walk graph shaped like a cafe floor: a corridor of waypoints from the door
// along the tables to the kitchen, each table, store, worker table, the wash stand and the trash
// bin hanging off it as access points, with cross links that make routes of equal length.
// FindRoute/cafe/ours is the walk graph's search (goal: at most 0.2 ms per search);
// FindRoute/cafe/dijkstra is a textbook binary-heap Dijkstra on the same graph for scale.
//
// The z-order solver on a cafe-like scene (tables with z-children, stores, workers, walls, a
// counter, walkers): ZOrderSolve/cafe/ours (grid clear, registration and solve; goal 5 ms)
// beside ZOrderSolve/cafe/memset (clearing the grid alone), and DrawList/cafe_walking/ours, the
// per-step rebuild of the draw list with the heroine walking (goal: 1 % of the 10 ms step).
#include "game/floor/RouteMover.h"
#include "game/floor/ZOrderSolver.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace {

struct CafeFixture
{
    pugi::xml_document scene;
    pugi::xml_document level;
    RouteMover mover{"boss"};
    std::vector<std::pair<std::string, std::string>> pairs;

    CafeFixture()
    {
        std::string points;
        std::string edges;
        auto point = [&](const std::string& name, int x, int y, const char* direction) {
            points += "<point name='" + name + "' x='" + std::to_string(x) + "' y='" + std::to_string(y) +
                      "' direction='" + direction + "'/>";
        };
        auto edge = [&](const std::string& a, const std::string& b) {
            edges += "<edge p1='" + a + "' p2='" + b + "'/>";
        };
        // Two rows of corridor waypoints, joined across and along.
        for (int i = 0; i < 8; ++i) {
            point("way_a" + std::to_string(i), 120 + i * 110, 430, "");
            point("way_b" + std::to_string(i), 120 + i * 110, 560, "");
            edge("way_a" + std::to_string(i), "way_b" + std::to_string(i));
            if (i > 0) {
                edge("way_a" + std::to_string(i - 1), "way_a" + std::to_string(i));
                edge("way_b" + std::to_string(i - 1), "way_b" + std::to_string(i));
                edge("way_a" + std::to_string(i - 1), "way_b" + std::to_string(i));
            }
        }
        point("door", 500, 740, "t");
        edge("door", "way_b3");
        edge("door", "way_b4");
        // Tables below the lower row, worker tables and stores above the upper one.
        for (int i = 0; i < 8; ++i) {
            const std::string way = std::to_string(i);
            edge("client_place0" + way, "way_b" + way);
            edge("table0" + way, "way_a" + way);
            edge("material0" + way, "way_a" + way);
        }
        edge("trash", "way_b0");
        edge("wash", "way_a7");
        edge("tray", "way_b7");
        scene.load_string(("<scene><graphs><graph name='boss'><points>" + points + "</points><edges>" +
                           edges + "</edges></graph></graphs></scene>")
                              .c_str());
        level.load_string("<level><graphs><graph name='boss'><points>"
                          "<point name='way_a3' x='1' y='1'/></points><edges>"
                          "<edge p1='way_b2' p2='way_a3'/><edge p1='way_a3' p2='way_b2'/></edges>"
                          "</graph></graphs></level>");

        std::vector<WalkPoint> access;
        for (int i = 0; i < 8; ++i) {
            access.push_back({120 + i * 110, 640, "client_place0" + std::to_string(i), "b"});
            access.push_back({120 + i * 110, 360, "material0" + std::to_string(i), "t"});
            access.push_back({150 + i * 110, 380, "table0" + std::to_string(i), "tr"});
        }
        access.push_back({60, 600, "trash", "l"});
        access.push_back({980, 400, "wash", "r"});
        access.push_back({980, 600, "tray", "br"});
        mover.LoadSceneGraph(scene.document_element());
        mover.AddAccessPoints(access);
        mover.LoadLevelGraph(level.document_element());

        for (const auto& [from, p] : mover.WorkingGraph().Points()) {
            for (const auto& [to, q] : mover.WorkingGraph().Points()) {
                if (from != to) {
                    pairs.emplace_back(from, to);
                }
            }
        }
    }
};

CafeFixture& Cafe()
{
    static CafeFixture fixture;
    return fixture;
}

void FindRouteOurs(benchmark::State& state)
{
    CafeFixture& cafe = Cafe();
    WalkGraph graph;
    graph.Assign(cafe.mover.WorkingGraph());
    size_t next = 0;
    size_t found = 0;
    for (auto _ : state) {
        const auto& [from, to] = cafe.pairs[next];
        next = (next + 1) % cafe.pairs.size();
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
void FindRouteDijkstra(benchmark::State& state)
{
    CafeFixture& cafe = Cafe();
    const WalkGraph& graph = cafe.mover.WorkingGraph();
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
        const auto& [from, to] = cafe.pairs[next];
        next = (next + 1) % cafe.pairs.size();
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

struct ZScene
{
    std::deque<ZOrderPart> parts;
    std::vector<std::pair<const ZOrderPart*, bool>> registration;
    ZOrderPart* boss = nullptr;
    ZOrderPart* held = nullptr;

    ZOrderPart* Add(const std::string& item, const std::string& name, std::array<ZPoint, 3> line,
                    const ZOrderPart* parent, bool movable)
    {
        ZOrderPart& part = parts.emplace_back();
        part.itemName = item;
        part.partName = name;
        part.zLine = line;
        part.zParent = parent;
        part.hasZParentPath = parent != nullptr;
        registration.emplace_back(&part, movable);
        return &part;
    }

    ZScene()
    {
        Add("wall", "back", {{{0, 120}, {512, 110}, {1023, 120}}}, nullptr, false);
        Add("counter", "body", {{{40, 330}, {500, 340}, {980, 330}}}, nullptr, false);
        for (int i = 0; i < 8; ++i) {
            const int x = 60 + i * 120;
            Add("material0" + std::to_string(i), "body", {{{x, 250}, {x + 40, 255}, {x + 80, 250}}}, nullptr,
                false);
            ZOrderPart* table = Add("table0" + std::to_string(i), "body",
                                    {{{x, 420}, {x + 45, 440}, {x + 90, 420}}}, nullptr, false);
            Add("table0" + std::to_string(i), "soiling", {}, table, false);
            Add("table0" + std::to_string(i), "product", {}, table, false);
            Add("worker0" + std::to_string(i), "body", {{{x + 10, 400}, {x + 45, 405}, {x + 80, 400}}},
                nullptr, false);
            ZOrderPart* place = Add("client_place0" + std::to_string(i), "body",
                                    {{{x, 600}, {x + 45, 620}, {x + 90, 600}}}, nullptr, false);
            Add("client_place0" + std::to_string(i), "shadow", {}, place, false);
            Add("client0" + std::to_string(i), "body", {{{x + 20, 640}, {x + 45, 640}, {x + 70, 640}}},
                nullptr, true);
        }
        Add("trash", "body", {{{20, 560}, {50, 565}, {80, 560}}}, nullptr, false);
        Add("sign", "body", {}, nullptr, false);
        boss = Add("boss", "body", {{{480, 520}, {500, 520}, {520, 520}}}, nullptr, true);
        held = Add("boss", "held", {}, nullptr, false);
        Add("cursor", "zover", {}, nullptr, false);
    }

    void Register(ZOrderSolver& solver) const
    {
        for (const auto& [part, movable] : registration) {
            if (part == held) {
                continue;
            }
            if (part->partName == "zover") {
                solver.AddZOverPart(part);
            } else {
                solver.AddPart(part, movable);
            }
        }
    }
};

void ZOrderSolveOurs(benchmark::State& state)
{
    static ZOrderSolver solver;
    const ZScene scene;
    for (auto _ : state) {
        solver.Clear();
        scene.Register(solver);
        solver.Solve();
        benchmark::DoNotOptimize(solver.OrderList().data());
    }
    state.counters["parts"] = double(scene.registration.size());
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

void DrawListWalkingOurs(benchmark::State& state)
{
    static ZOrderSolver solver;
    ZScene scene;
    solver.Clear();
    scene.Register(solver);
    solver.Solve();
    int step = 0;
    for (auto _ : state) {
        // She walks left and right along the tables, carrying something in her hands.
        const int x = 100 + (step++ % 800);
        scene.boss->zLine = {{{x - 20, 520}, {x, 520}, {x + 20, 520}}};
        solver.AttachAfter(scene.boss, scene.held);
        benchmark::DoNotOptimize(solver.GetDrawList(true).data());
    }
}

} // namespace

BENCHMARK(ZOrderSolveOurs)->Name("ZOrderSolve/cafe/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ZOrderSolveMemset)->Name("ZOrderSolve/cafe/memset")->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawListWalkingOurs)->Name("DrawList/cafe_walking/ours");
BENCHMARK(FindRouteOurs)->Name("FindRoute/cafe/ours");
BENCHMARK(FindRouteDijkstra)->Name("FindRoute/cafe/dijkstra");
