// Costs that grow with the data: saving a settings store of many keys, and tearing down a scene of
// many root objects. Both must grow linearly; compare the per-key and per-root times across sizes
// (the figures are ratios within one run).
//   BM_SettingsSave/N: one save (SetInt of a new key) of a store that already holds N keys.
//   BM_TeardownRoots/N: destroying every object of a scene of N root objects.
#include "platform/core/Engine.h"
#include "platform/core/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <unistd.h>

using namespace Platform;

namespace {

namespace fs = std::filesystem;

// A settings file of `keys` ints in the store's documented layout, checksum included (FNV-1a 64
// over 'i', the key's length and bytes, and the value, for each entry in key order).
std::string SettingsFileOf(int keys) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const auto byte = [&](unsigned char b) {
        hash ^= b;
        hash *= 0x100000001B3ull;
    };
    const auto u64 = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<unsigned char>(v >> (8 * i)));
    };
    std::string ints;
    char key[16];
    for (int i = 0; i < keys; ++i) {
        std::snprintf(key, sizeof key, "key%07d", i);
        byte('i');
        u64(std::strlen(key));
        for (const char* c = key; *c; ++c)
            byte(static_cast<unsigned char>(*c));
        u64(static_cast<std::uint64_t>(i));
        ints += std::string(i ? ",\n" : "\n") + "    \"" + key + "\": " + std::to_string(i);
    }
    char checksum[17];
    std::snprintf(checksum, sizeof checksum, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("{\n  \"format\": \"towertint-settings\",\n  \"version\": 1,\n  \"checksum\": \"") +
           checksum + "\",\n  \"ints\": {" + ints + "\n  },\n  \"strings\": {}\n}\n";
}

void BM_SettingsSave(benchmark::State& state) {
    std::string folder = (fs::temp_directory_path() / "tt-bench-settings-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path file = fs::path(folder) / "settings.json";
    std::ofstream(file, std::ios::binary) << SettingsFileOf(static_cast<int>(state.range(0)));
    SettingsStore store(file);
    if (store.GetInt("key0000001", -1) != 1)
        state.SkipWithError("the store did not read the file");
    int n = 0;
    for (auto _ : state) {
        ++n;
        benchmark::DoNotOptimize(store.SetInt("extra" + std::to_string(n), n));
    }
    state.counters["keys"] = static_cast<double>(state.range(0));
    fs::remove_all(folder);
}

void BM_TeardownRoots(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Engine engine;
        for (int i = 0; i < state.range(0); ++i)
            engine.scene().CreateObject("root");
        state.ResumeTiming();
        engine.scene().DestroyEverything();
        benchmark::DoNotOptimize(engine.scene().ObjectCount());
    }
}

} // namespace

BENCHMARK(BM_SettingsSave)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TeardownRoots)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
