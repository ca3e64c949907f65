// The simulation's own sines and inverses against the C library's float routines they replace.
//   BM_TrigSinCos / BM_LibSinCos: one sine and cosine pair (animation blends, steering turns).
//   BM_TrigAcos / BM_LibAcos, BM_TrigAtan2 / BM_LibAtan2: the inverses (rotation angles, Euler
//   angles). The ratio within each pair is the price of the same bits on every platform.
#include "platform/core/Trig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using Platform::Trig;

namespace {

// Arguments spread over the ranges the game uses, made once so the loops time the routines only.
std::vector<float> Spread(float lo, float hi) {
    std::vector<float> v(4096);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = lo + (hi - lo) * static_cast<float>((i * 2654435761u) % 4096) / 4095.0f;
    return v;
}

const std::vector<float>& Angles() {
    static const std::vector<float> v = Spread(-6.3f, 6.3f);
    return v;
}

const std::vector<float>& Cosines() {
    static const std::vector<float> v = Spread(-1.0f, 1.0f);
    return v;
}

template <class F> void Run(benchmark::State& state, const std::vector<float>& args, F f) {
    float sum = 0;
    for (auto _ : state) {
        for (const float a : args)
            sum += f(a);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(args.size()));
}

void BM_TrigSinCos(benchmark::State& state) {
    Run(state, Angles(), [](float a) {
        float s, c;
        Trig::SinCos(a, s, c);
        return s + c;
    });
}
BENCHMARK(BM_TrigSinCos);

void BM_LibSinCos(benchmark::State& state) {
    Run(state, Angles(), [](float a) { return std::sin(a) + std::cos(a); });
}
BENCHMARK(BM_LibSinCos);

void BM_TrigAcos(benchmark::State& state) {
    Run(state, Cosines(), [](float a) { return Trig::Acos(a); });
}
BENCHMARK(BM_TrigAcos);

void BM_LibAcos(benchmark::State& state) {
    Run(state, Cosines(), [](float a) { return std::acos(a); });
}
BENCHMARK(BM_LibAcos);

void BM_TrigAtan2(benchmark::State& state) {
    Run(state, Cosines(), [](float a) { return Trig::Atan2(a, 0.75f - a); });
}
BENCHMARK(BM_TrigAtan2);

void BM_LibAtan2(benchmark::State& state) {
    Run(state, Cosines(), [](float a) { return std::atan2(a, 0.75f - a); });
}
BENCHMARK(BM_LibAtan2);

} // namespace

BENCHMARK_MAIN();
