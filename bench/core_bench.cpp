// Engine core costs: per-frame dispatch to components and routine resumption.
//   BM_TickEmptyUpdates / BM_PlainVirtualCalls: the ratio of the two is the dispatch overhead.
//   BM_ResumeWaitingRoutines: time per resumed routine, and heap allocations per frame.
#include "AllocationCounter.h"
#include "platform/core/Engine.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

using namespace Platform;

namespace {

constexpr int kCount = 10000;

struct Empty : Component {
    void Update() override { benchmark::ClobberMemory(); }
};

// One scene of 10,000 components with an empty Update, shared by the two benchmarks below so
// both walk the very same objects in the same memory.
struct EmptyScene {
    Engine engine;
    std::vector<Component*> components;
    EmptyScene() {
        for (int i = 0; i < kCount; ++i)
            components.push_back(engine.scene().CreateObject("o")->AddComponent<Empty>());
        engine.Tick(0.0f); // Start calls
    }
};
EmptyScene& SharedEmptyScene() {
    static EmptyScene scene;
    return scene;
}

void BM_TickEmptyUpdates(benchmark::State& state) {
    EmptyScene& s = SharedEmptyScene();
    const long long before = BenchAllocations::Count();
    for (auto _ : state)
        s.engine.Tick(0.0f);
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(BenchAllocations::Count() - before) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TickEmptyUpdates);

// The same 10,000 virtual calls made by a plain loop over a vector: what Tick is measured against.
void BM_PlainVirtualCalls(benchmark::State& state) {
    EmptyScene& s = SharedEmptyScene();
    for (auto _ : state)
        for (Component* c : s.components)
            c->Update();
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainVirtualCalls);

struct Host : Component {};

Routine EveryFrame() {
    for (;;)
        co_await NextFrame{};
}

void BM_ResumeWaitingRoutines(benchmark::State& state) {
    Engine engine;
    Host* host = engine.scene().CreateObject("h")->AddComponent<Host>();
    engine.routines().Reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        host->StartRoutine(EveryFrame());
    engine.Tick(0.0f);
    const long long before = BenchAllocations::Count();
    for (auto _ : state)
        engine.routines().ResumeReady(Time::frameCount() + 1, 0.0); // every routine's frame wait is over
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(BenchAllocations::Count() - before) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ResumeWaitingRoutines);

} // namespace

BENCHMARK_MAIN();
