// Whole-match figures, headless (no rendering): simulation time per frame of the main scene in
// steady autopilot play and of a stress scene (the main map with many contestants, big crowds
// and many buildings, made in code from the main scene), the share of it spent in the physics
// module's step, heap allocations per frame, the wall time of a whole 180 s autopilot match, and
// the floor beside them: Bullet alone stepping the main scene's world (bench/BulletReplay.h).
#include "AllocationCounter.h"
#include "BulletReplay.h"
#include "HeadlessRun.h"
#include "WrappedModule.h"
#include "contestants/ContestantManager.h"
#include "match/GameManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/EngineModule.h"
#include "platform/core/Input.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/ObjectLifecycle.h"
#include "platform/core/Random.h"
#include "platform/core/SettingsStore.h"
#include "platform/physics/PhysicsWorld.h"
#include "presentation/LosePanel.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

// Under callgrind (`--instr-atstart=no`), only the measured frames are counted: instruction counts
// repeat exactly where this shared machine's clock varies by tens of percent.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TT_COUNT_START() CALLGRIND_START_INSTRUMENTATION
#define TT_COUNT_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define TT_COUNT_START()
#define TT_COUNT_STOP()
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

// Wraps the physics module and times its step (the Bullet step with its trigger and collision
// calls); nothing else changes.
class TimedPhysics final : public WrappedModule {
public:
    using WrappedModule::WrappedModule;
    void OnPhysicsStep(float dt) override {
        const auto t0 = Clock::now();
        inner_.OnPhysicsStep(dt);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        ++steps;
    }
    double seconds = 0;
    long long steps = 0;
};

// The real assets with generated scenes beside the real ones.
struct BenchAssets {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("towertint-bench-" + std::to_string(::getpid()));
    BenchAssets() {
        const std::filesystem::path real = std::filesystem::path(TT_SOURCE_DIR) / "assets";
        std::filesystem::create_directories(root / "scenes");
        for (const auto& e : std::filesystem::directory_iterator(real))
            if (e.path().filename() != "scenes")
                std::filesystem::create_directory_symlink(e.path(), root / e.path().filename());
        for (const auto& e : std::filesystem::directory_iterator(real / "scenes"))
            std::filesystem::copy_file(e.path(), root / "scenes" / e.path().filename());
        Platform::Assets::SetRoot(root);
    }
    ~BenchAssets() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

BenchAssets& Assets() {
    static BenchAssets a;
    return a;
}

// The main scene with `contestants` sides (the player and computer opponents), crowds of
// `crowd` characters each and `buildings` buildings on a grid.
std::string MakeStressScene(int contestants, int crowd, int buildings) {
    const std::string name = "Stress" + std::to_string(contestants) + "x" + std::to_string(crowd) + "x" +
                             std::to_string(buildings);
    std::ifstream in(Assets().root / "scenes" / "Main.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    scene["scene"] = name;
    nlohmann::json objects = nlohmann::json::array();
    nlohmann::json opponentTemplate;
    for (nlohmann::json& o : scene["objects"]) {
        const std::string id = o.value("id", "");
        if (id.size() == 3 && id[0] == 'b' && std::isdigit(static_cast<unsigned char>(id[1])))
            continue; // the buildings are laid out again below
        if (id == "libraries") {
            nlohmann::json& colors = o["components"][0]["opponentColorData"];
            const nlohmann::json base = colors;
            while (static_cast<int>(colors.size()) < contestants)
                colors.push_back(base[colors.size() % base.size()]);
        }
        if (id == "contestants") {
            nlohmann::json& children = o["children"];
            opponentTemplate = children[1];
            nlohmann::json kept = nlohmann::json::array();
            nlohmann::json roster = nlohmann::json::array();
            roster.push_back("@player:Player");
            kept.push_back(children[0]);
            for (int k = 1; k < contestants; ++k) {
                std::string text = opponentTemplate.dump();
                const std::string from = "opponent1", to = "opponent" + std::to_string(k);
                for (std::size_t at = text.find(from); at != std::string::npos;
                     at = text.find(from, at + to.size()))
                    text.replace(at, from.size(), to);
                nlohmann::json opp = nlohmann::json::parse(text);
                opp["components"][0]["contestantIndex"] = k;
                opp["name"] = "Opponent" + std::to_string(k);
                kept.push_back(opp);
                roster.push_back("@" + to + ":Opponent");
            }
            // Starts on a ring in the lanes, crowds grown to `crowd`.
            for (int k = 0; k < contestants; ++k) {
                nlohmann::json& c = kept[static_cast<std::size_t>(k)];
                const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(contestants);
                c["position"] = {std::round(24.0f * std::cos(a)), 0, std::round(24.0f * std::sin(a))};
                nlohmann::json& crowdObject = c["children"][0]["children"];
                const nlohmann::json follower = crowdObject[1];
                const std::string prefix = k == 0 ? "player" : "opponent" + std::to_string(k);
                nlohmann::json& starts = c["components"][0]["startFollowerRagdolls"];
                for (int f = 3; f < crowd; ++f) {
                    nlohmann::json extra = follower;
                    extra["id"] = prefix + "Follower" + std::to_string(f);
                    extra["name"] = "Follower" + std::to_string(f);
                    extra["position"] = {static_cast<float>((f % 7) - 3) * 0.8f, 0,
                                         -static_cast<float>(f / 7) * 0.8f};
                    crowdObject.push_back(extra);
                    starts.push_back("@" + prefix + "Follower" + std::to_string(f) + ":FollowerRagdoll");
                }
            }
            children = kept;
            o["components"][0]["contestans"] = roster;
        }
        objects.push_back(o);
    }
    nlohmann::json list = nlohmann::json::array();
    int placed = 0;
    for (int gz = 0; gz < 8 && placed < buildings; ++gz)
        for (int gx = 0; gx < 8 && placed < buildings; ++gx) {
            if ((gx == 3 || gx == 4) && (gz == 3 || gz == 4))
                continue; // an open square in the middle
            ++placed;
            char id[8];
            std::snprintf(id, sizeof id, "b%02d", placed);
            objects.push_back({{"id", id},
                               {"name", std::string("Building") + id},
                               {"template", "Building"},
                               {"position", {-26.25 + 7.5 * gx, 0, -26.25 + 7.5 * gz}},
                               {"set", {{"BuildingCreator.floorCount", 2 + placed % 4}}}});
            list.push_back(std::string("@") + id + ":Building");
        }
    for (nlohmann::json& o : objects)
        if (o.value("id", "") == "map")
            o["components"][0]["buildings"] = list;
    scene["objects"] = objects;
    std::ofstream(Assets().root / "scenes" / (name + ".json")) << scene.dump(1);
    return name;
}

// A seeded headless run over the bench's assets (the generated scenes beside the real ones).
struct Run : HeadlessRun<TimedPhysics> {
    Run(const std::string& scene, bool autopilot, std::uint64_t seed = 7)
        : HeadlessRun(WithBenchAssets(scene), autopilot, seed) {}

private:
    static const std::string& WithBenchAssets(const std::string& scene) {
        Assets();
        return scene;
    }
};

int CharacterCount(int contestants, int crowd) {
    return contestants * crowd;
}

// Steps `frames` frames after a warm-up and reports time, physics share and allocations a frame:
// all of them, those outside making and destroying objects (bullets, splashes, flags and the like
// are made from templates during play), and those of the frames that made or destroyed nothing.
void SteadyFrames(benchmark::State& state, const char* title, Run& run, int warmup, int characters) {
    if (!run.loaded) {
        state.SkipWithError(run.engine.lastLoadError().c_str());
        return;
    }
    for (int i = 0; i < warmup; ++i)
        run.engine.Tick(kFrame);
    run.physics->seconds = 0;
    const Platform::PhysicsWorld* world = Platform::PhysicsWorld::Current();
    const double bulletBefore = world ? world->BulletStepSeconds() : 0.0;
    BenchAllocations::StartTrace(); // before the counts: it may load the unwinder
    const long long allocationsBefore = BenchAllocations::Count();
    const long long lifecycleBefore = BenchAllocations::LifecycleCount();
    long long frames = 0, quietFrames = 0, quietAllocations = 0;
    double total = 0;
    TT_COUNT_START();
    for (auto _ : state) {
        const std::uint64_t created = Platform::ObjectLifecycle::created;
        const std::uint64_t destroyed = Platform::ObjectLifecycle::destroyed;
        const long long allocations = BenchAllocations::Count();
        const auto t0 = Clock::now();
        run.engine.Tick(kFrame);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        ++frames;
        if (created == Platform::ObjectLifecycle::created &&
            destroyed == Platform::ObjectLifecycle::destroyed) {
            ++quietFrames;
            quietAllocations += BenchAllocations::Count() - allocations;
        }
    }
    TT_COUNT_STOP();
    BenchAllocations::StopTrace();
    const long long allocations = BenchAllocations::Count() - allocationsBefore;
    const long long lifecycle = BenchAllocations::LifecycleCount() - lifecycleBefore;
    // The physics module's step (Bullet's step, keeping up with the scene, and the trigger and
    // collision calls into game code), and Bullet's own step alone.
    state.counters["physicsShare"] = run.physics->seconds / total;
    state.counters["outsidePhysicsShare"] = 1.0 - run.physics->seconds / total;
    const double bullet = world ? world->BulletStepSeconds() - bulletBefore : 0.0;
    state.counters["bulletStepShare"] = bullet / total;
    state.counters["outsideBulletStepShare"] = 1.0 - bullet / total;
    state.counters["allocsPerFrame"] = static_cast<double>(allocations) / frames;
    state.counters["allocsOutsideLifecycle"] = static_cast<double>(allocations - lifecycle) / frames;
    state.counters["quietFrameShare"] = static_cast<double>(quietFrames) / frames;
    state.counters["allocsPerQuietFrame"] =
        quietFrames ? static_cast<double>(quietAllocations) / quietFrames : 0.0;
    state.counters["objects"] = static_cast<double>(run.engine.scene().ObjectCount());
    if (characters > 0)
        state.counters["usPerCharacter"] = 1e6 * total / frames / characters;
    BenchAllocations::PrintTrace(title, frames);
}

void BM_MainSteadyFrame(benchmark::State& state) {
    Run run("Main", true);
    SteadyFrames(state, "main scene", run, 60 * 30, 0);
}
BENCHMARK(BM_MainSteadyFrame)->Iterations(6000)->Unit(benchmark::kMicrosecond);

// The main scene's simulation per frame against Bullet alone stepping the same world (the floor):
// one seeded match records its Bullet world over the measured frames, and a second match with the
// same seed, which plays the same frames, is measured in turns of a second with the replay of the
// same second, so both see the same machine. "overBulletAlone" is the game's whole frame over
// Bullet alone; "bulletStepOverBulletAlone" is the game's own Bullet step over it. Under callgrind
// (`--instr-atstart=no`) only the measured frames and their replay are counted: Engine::Tick and
// BulletReplay::Replay::Step hold the two sides.
void BM_MainAgainstBulletAlone(benchmark::State& state) {
    constexpr int kWarmup = 60 * 30, kFrames = 60 * 60, kTurn = 60;
    for (auto _ : state) {
        std::unique_ptr<BulletReplay::Recorder> recorder;
        std::vector<int> stepsByFrame; // steps recorded before each frame, and after the last
        {
            Run recording("Main", true);
            if (!recording.loaded) {
                state.SkipWithError(recording.engine.lastLoadError().c_str());
                return;
            }
            for (int i = 0; i < kWarmup; ++i)
                recording.engine.Tick(kFrame);
            recorder = std::make_unique<BulletReplay::Recorder>(*Platform::PhysicsWorld::Current());
            for (int i = 0; i < kFrames; ++i) {
                stepsByFrame.push_back(static_cast<int>(recorder->steps.size()));
                recording.engine.Tick(kFrame);
            }
            stepsByFrame.push_back(static_cast<int>(recorder->steps.size()));
            recorder->Stop();
        }
        BulletReplay::Replay replay(*recorder);
        Run run("Main", true);
        for (int i = 0; i < kWarmup; ++i)
            run.engine.Tick(kFrame);
        const Platform::PhysicsWorld* world = Platform::PhysicsWorld::Current();
        const double bulletBefore = world->BulletStepSeconds();
        const long long stepsBefore = run.physics->steps;
        double game = 0, alone = 0;
        for (int turn = 0; turn < kFrames; turn += kTurn) {
            const auto t0 = Clock::now();
            TT_COUNT_START();
            for (int i = turn; i < turn + kTurn; ++i)
                run.engine.Tick(kFrame);
            TT_COUNT_STOP();
            game += std::chrono::duration<double>(Clock::now() - t0).count();
            for (int k = stepsByFrame[static_cast<std::size_t>(turn)];
                 k < stepsByFrame[static_cast<std::size_t>(turn + kTurn)]; ++k) {
                replay.Prepare(k);
                const auto t1 = Clock::now();
                TT_COUNT_START();
                replay.Step(k);
                TT_COUNT_STOP();
                alone += std::chrono::duration<double>(Clock::now() - t1).count();
            }
        }
        const double bullet = world->BulletStepSeconds() - bulletBefore;
        state.counters["usPerFrame"] = 1e6 * game / kFrames;
        state.counters["bulletAloneUsPerFrame"] = 1e6 * alone / kFrames;
        state.counters["overBulletAlone"] = game / alone;
        state.counters["bulletStepOverBulletAlone"] = bullet / alone;
        // The second match must have stepped its world as often as the recorded one.
        state.counters["stepsRecorded"] = static_cast<double>(recorder->steps.size());
        state.counters["stepsPlayed"] = static_cast<double>(run.physics->steps - stepsBefore);
        state.counters["bulletObjects"] = replay.ObjectCount();
    }
}
BENCHMARK(BM_MainAgainstBulletAlone)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StressFrame(benchmark::State& state) {
    const int contestants = static_cast<int>(state.range(0));
    constexpr int kCrowd = 40, kBuildings = 60;
    // The player's crowd is steered by the autopilot, so every crowd is on the move at 4
    // contestants as at 16 and the per-character figures compare like with like.
    Run run(MakeStressScene(contestants, kCrowd, kBuildings), true);
    if (run.loaded) {
        run.engine.Tick(kFrame);
        if (auto* roster = Gameplay::ContestantBase::ContestantManager::instance.Get())
            roster->ActivateContestants();
    }
    const std::string title = "stress scene, " + std::to_string(contestants) + " contestants";
    SteadyFrames(state, title.c_str(), run, 60 * 5, CharacterCount(contestants, kCrowd));
}
BENCHMARK(BM_StressFrame)->Arg(4)->Arg(16)->Iterations(600)->Unit(benchmark::kMicrosecond);

// A whole autopilot match from loading the main scene to its result panel.
// Also reports, per match, the seconds spent inside Bullet's world step (Bullet's own work and the
// contact hooks it calls back into, about an eighth of it): the part of the match's wall time that
// only fewer or cheaper collision objects and contacts can lower.
void BM_WholeAutopilotMatch(benchmark::State& state) {
    double bulletSeconds = 0, matchSeconds = 0, gameSeconds = 0;
    long long matches = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Run run("Main", true);
        if (!run.loaded) {
            state.SkipWithError(run.engine.lastLoadError().c_str());
            return;
        }
        int frames = 0;
        while (!run.ResultShown() && frames < 60 * 200) {
            run.engine.Tick(kFrame);
            ++frames;
        }
        matchSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        gameSeconds += frames * kFrame;
        if (const Platform::PhysicsWorld* world = Platform::PhysicsWorld::Current())
            bulletSeconds += world->BulletStepSeconds();
        ++matches;
        state.counters["frames"] = frames;
        state.counters["gameSeconds"] = frames * kFrame;
    }
    if (matches > 0) {
        state.counters["bulletStepSecondsPerMatch"] = bulletSeconds / static_cast<double>(matches);
        // The whole match (loading included, the scene's teardown left out) over its Bullet steps, and
        // how many times faster than real time it plays.
        state.counters["overBulletStep"] = matchSeconds / bulletSeconds;
        state.counters["timesRealTime"] = gameSeconds / matchSeconds;
    }
}
BENCHMARK(BM_WholeAutopilotMatch)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
