// Route search on a walk graph shaped like a cafe floor: a corridor of waypoints from the door
// along the tables to the kitchen, each table, store, worker table, the wash stand and the trash
// bin hanging off it as access points, with cross links that make routes of equal length.
// FindRoute/cafe/ours is the walk graph's search (goal: at most 0.2 ms per search);
// FindRoute/cafe/dijkstra is a textbook binary-heap Dijkstra on the same graph for scale.
#include "game/floor/RouteMover.h"

#include <benchmark/benchmark.h>
#include <cmath>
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

} // namespace

BENCHMARK(FindRouteOurs)->Name("FindRoute/cafe/ours");
BENCHMARK(FindRouteDijkstra)->Name("FindRoute/cafe/dijkstra");
