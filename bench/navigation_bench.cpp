// Navigation timings on a map of the main scene's size: 60 x 60 ground with 12 building
// footprints, the ground outside the buildings' shooting areas marked as its own area.
//   BM_NavMeshBuild       one whole build of the mesh (target: under 150 ms)
//   BM_Replan             one opponent replan: sample a point near a building, path to it from
//                         the leader, read the corners (mean time)
//   BM_ReplanPercentiles  the same replans timed one by one; counters p50_us and p99_us
//                         (target: p99 under 20 us)
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshComponents.h"
#include "platform/navigation/NavigationWorld.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

using Platform::Vec3;

constexpr float kShootingRange = 6.0f;

struct MapFixture {
    Platform::Engine engine;
    Platform::NavigationWorld world;
    std::vector<Vec3> buildings;

    MapFixture() {
        engine.AddModule(world);
        Platform::Scene& scene = engine.scene();
        auto* ground = scene.CreateObject("Ground");
        auto* g = ground->AddComponent<Platform::NavMeshSource>();
        g->size = Vec3{60, 1, 60};
        g->center = {0, -0.5f, 0};
        auto* outside = scene.CreateObject("Outside")->AddComponent<Platform::NavMeshAreaVolume>();
        outside->size = Vec3{60, 2, 60};
        outside->area.value = "Not Building Trigger Area";
        // 4 x 3 buildings of 6 x 6, each with a shooting area of radius 6 around it.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                const Vec3 at{-22.5f + 15.0f * static_cast<float>(i), 0,
                              -18.0f + 18.0f * static_cast<float>(j)};
                buildings.push_back(at);
                auto* b = scene.CreateObject("Building");
                b->transform().SetLocalPosition({at.x, 10, at.z});
                b->transform().SetLocalEulerAngles({0, 15.0f * static_cast<float>(i + j), 0});
                auto* s = b->AddComponent<Platform::NavMeshSource>();
                s->size = Vec3{6, 20, 6};
                s->role = Platform::NavSourceRole::Obstacle;
                auto* area = scene.CreateObject("ShootingArea");
                area->transform().SetLocalPosition(at);
                auto* v = area->AddComponent<Platform::NavMeshAreaVolume>();
                v->shape = Platform::NavShape::Cylinder;
                v->radius = kShootingRange;
                v->height = 2;
                v->area.value = "Walkable";
            }
        world.OnSceneSettings({{"navigation",
                                {{"agentRadius", 0.4},
                                 {"agentHeight", 2.0},
                                 {"agentClimb", 0.4},
                                 {"cellSize", 0.2},
                                 {"cellHeight", 0.1},
                                 {"areas", {"Not Building Trigger Area"}}}}});
    }
};

// Leader positions and building choices for replans, drawn once.
struct ReplanCase {
    Vec3 leader;
    Vec3 building;
};
std::vector<ReplanCase> MakeCases(const MapFixture& map, int count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-28.0f, 28.0f);
    std::uniform_int_distribution<std::size_t> pick(0, map.buildings.size() - 1);
    std::vector<ReplanCase> cases;
    while (static_cast<int>(cases.size()) < count) {
        Platform::NavMeshHit hit;
        const Vec3 p{coord(rng), 0, coord(rng)};
        if (Platform::NavMesh::SamplePosition(p, 1.0f, -1, hit))
            cases.push_back({hit.position, map.buildings[pick(rng)]});
    }
    return cases;
}

// What an opponent does when it picks a building: the point at shooting range on the line to the
// leader, snapped to the mesh, then a path to it.
int Replan(const ReplanCase& c, Platform::NavMeshPath& path) {
    const Vec3 towards = (c.leader - c.building).Normalized();
    const Vec3 raw = c.building + towards * kShootingRange;
    Platform::NavMeshHit hit;
    if (!Platform::NavMesh::SamplePosition(raw, kShootingRange, -1, hit))
        return 0;
    const Vec3 target{hit.position.x, 0, hit.position.z};
    if (Platform::NavMesh::CalculatePath(c.leader, target, -1, path) != Platform::NavMeshPathStatus::Complete)
        return 0;
    int n = 0;
    for (const Vec3& corner : path)
        n += corner.x > -1e9f ? 1 : 0;
    return n;
}

void BM_NavMeshBuild(benchmark::State& state) {
    MapFixture map;
    for (auto _ : state) {
        const bool built = map.world.Rebuild();
        benchmark::DoNotOptimize(built);
    }
    state.counters["polygons"] = map.world.PolygonCount();
}
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond);

void BM_Replan(benchmark::State& state) {
    MapFixture map;
    map.world.Rebuild();
    const std::vector<ReplanCase> cases = MakeCases(map, 1024);
    Platform::NavMeshPath path;
    std::size_t i = 0;
    long corners = 0;
    for (auto _ : state) {
        corners += Replan(cases[i], path);
        i = (i + 1) % cases.size();
    }
    benchmark::DoNotOptimize(corners);
    state.counters["corners"] =
        benchmark::Counter(static_cast<double>(corners), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Replan)->Unit(benchmark::kMicrosecond);

void BM_ReplanPercentiles(benchmark::State& state) {
    MapFixture map;
    map.world.Rebuild();
    const std::vector<ReplanCase> cases = MakeCases(map, 1024);
    Platform::NavMeshPath path;
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations) * cases.size());
    long corners = 0;
    for (auto _ : state) {
        for (const ReplanCase& c : cases) {
            const auto t0 = std::chrono::steady_clock::now();
            corners += Replan(c, path);
            const auto t1 = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    benchmark::DoNotOptimize(corners);
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        return micros[std::min(micros.size() - 1,
                               static_cast<std::size_t>(q * static_cast<double>(micros.size())))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
    state.counters["replans"] = static_cast<double>(micros.size());
}
BENCHMARK(BM_ReplanPercentiles)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
