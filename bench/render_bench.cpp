// Rendering figures on Mesa's software renderer (SDL offscreen driver), 1280 x 720:
// a crowd scene of 400 characters (12 parts each), 120 floor boxes and 200 pickups.
//   BM_CrowdFrame/N  frame time (median over repetitions) and draw calls for N characters;
//                    the draw calls must stay the same for every N.
// At exit: process start to the first presented frame, and peak memory (maxrss).
#include "platform/app/Window.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderModule.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
using namespace Platform;
// Set during static initialisation, before main runs, so the startup figure printed in main also
// covers opening the window and building the first scene.
const auto g_processStart = std::chrono::steady_clock::now();

// One engine with its render module and scene, made afresh for each measurement so that no objects
// carry over from one run to the next.
struct World {
    Engine engine;
    RenderModule render;
    World() {
        engine.AddModule(render);
        engine.SetRendering(true);
    }
    ~World() {
        // The scene is emptied while the module is still registered, and the module is then taken
        // out by hand: render is declared after engine, so it is destroyed first and must not
        // still be listed there.
        engine.scene().DestroyEverything();
        engine.RemoveModule(render);
    }
    // The position is local to the parent; callers pass null for parts that stand on their own.
    // The renderer is returned so that the caller can still adjust its material or glow.
    MeshRenderer* Part(Transform* parent, const char* mesh, Vec3 size, Vec3 pos, RgbaF color) {
        GameObject* o = engine.scene().CreateObject("Part", parent);
        o->transform().SetLocalPosition(pos);
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetMesh(mesh, size);
        r->color = color;
        return r;
    }
    void Build(int characters) {
        Scene& s = engine.scene();
        GameObject* cam = s.CreateObject("Camera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition({0, 22, -26});
        cam->transform().LookAt({0, 0, 4});
        cam->AddComponent<Camera>()->fogDistance = 120;
        GameObject* sun = s.CreateObject("Sun");
        sun->transform().SetEulerAngles({50, -30, 0});
        sun->AddComponent<Light>();
        Part(nullptr, "plane", {80, 1, 80}, {0, 0, 0}, {0.55f, 0.85f, 0.55f, 1});
        // 120 floors: 20 buildings of 6 floors.
        for (int b = 0; b < 20; ++b)
            for (int f = 0; f < 6; ++f) {
                // Buildings stand in rows of five, 9 units apart, and floors are 1.5 apart for
                // boxes 1.4 high. Building 7, floor 2 lands at x = 2 * 9 - 18 = 0, y = 0.7 + 3 =
                // 3.7, z = 9 + 2 = 11.
                MeshRenderer* r =
                    Part(nullptr, "box", {4, 1.4f, 4},
                         {static_cast<float>(b % 5) * 9 - 18, 0.7f + 1.5f * static_cast<float>(f),
                          static_cast<float>(b / 5) * 9 + 2},
                         {0.9f, 0.9f, 0.95f, 1});
                // The tint depends on the floor alone, red rising from 0.3 to 0.8, so the 120
                // boxes share six colours although each sets its own material.
                r->material()->SetColor({0.3f + 0.1f * static_cast<float>(f), 0.6f, 0.9f, 1});
            }
        // Ten rows of twenty: pickup 45 is column 5 of row 2, at x = 10 - 20 = -10 and z = 6 - 12
        // = -6.
        for (int i = 0; i < 200; ++i)
            Part(nullptr, "sphere", {0.4f, 0.4f, 0.4f},
                 {static_cast<float>(i % 20) * 2 - 20, 0.3f, static_cast<float>(i / 20) * 3 - 12},
                 {1, 0.4f, 0.2f, 1})
                ->lumin = 0.3f;
        // Rows of 25 at a spacing of 1.2, so 100 characters fill 4 rows and 400 fill 16. More
        // characters deepen the crowd and never widen it.
        for (int c = 0; c < characters; ++c) {
            GameObject* root = s.CreateObject("Character");
            root->transform().SetPosition(
                {static_cast<float>(c % 25) * 1.2f - 15, 0, static_cast<float>(c / 25) * 1.2f - 10});
            root->AddComponent<BlobShadow>();
            Transform* t = &root->transform();
            const RgbaF col{static_cast<float>(c % 5) / 5.0f, 0.5f, 1 - static_cast<float>(c % 5) / 5.0f, 1};
            // The result of material() is dropped on purpose: the call matters for its side
            // effect, since a renderer's material instance is made on first use. Here and on the
            // backpack it gives two parts of each character their own material, while the others
            // go without.
            Part(t, "capsule", {0.5f, 0.8f, 0.5f}, {0, 0.9f, 0}, col)->material();
            Part(t, "sphere", {0.4f, 0.4f, 0.4f}, {0, 1.5f, 0}, col);
            Part(t, "box", {0.35f, 0.35f, 0.2f}, {0, 1.0f, -0.3f}, col)->material(); // backpack
            // Four parts a side make eight; with the three above and the band below, that is the
            // twelve per character.
            for (float side : {-1.0f, 1.0f}) {
                Part(t, "capsule", {0.14f, 0.35f, 0.14f}, {side * 0.32f, 1.05f, 0}, col);
                Part(t, "capsule", {0.12f, 0.3f, 0.12f}, {side * 0.34f, 0.75f, 0}, col);
                Part(t, "capsule", {0.16f, 0.35f, 0.16f}, {side * 0.13f, 0.45f, 0}, col);
                Part(t, "box", {0.16f, 0.1f, 0.25f}, {side * 0.13f, 0.05f, 0.05f}, col);
            }
            Part(t, "box", {0.3f, 0.06f, 0.05f}, {0, 1.55f, 0.2f}, {0.1f, 0.1f, 0.1f, 1}); // eyes band
        }
    }
    // The fixed step makes each frame advance the same game time however long it takes to draw.
    // glFinish blocks until the GL work is complete, so a timing covers the rendering itself and
    // not just handing over the commands.
    void Frame() {
        engine.Tick(1.0f / 60.0f);
        render.EndFrame();
        glFinish();
    }
};

// Stays null when no window could be opened, which is how the benchmark knows to skip.
Window* g_window = nullptr;

void BM_CrowdFrame(benchmark::State& state) {
    // SkipWithError only marks the run; the return is what keeps a World from being built without
    // a context.
    if (!g_window) {
        state.SkipWithError("no GL ES 3.0 context");
        return;
    }
    auto world = std::make_unique<World>();
    world->Build(static_cast<int>(state.range(0)));
    // One frame outside the timed loop, so that work done only on first use does not count towards
    // the result.
    world->Frame();
    for (auto _ : state)
        world->Frame();
    // Plain counters are reported as they stand, not divided by the number of iterations.
    state.counters["drawCalls"] = world->render.stats().drawCalls;
    state.counters["instances"] = world->render.stats().instances;
}
BENCHMARK(BM_CrowdFrame)
    ->Arg(100)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a value already in the environment, so another driver can be chosen from
    // outside. It has to be set before the window is opened, when SDL picks its driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    g_window = Window::Open();
    if (g_window) {
        g_window->SetSize(1280, 720);
        int w = 0, h = 0;
        // The drawable can differ in pixels from the size asked for, so input is given the
        // measured size.
        g_window->DrawableSize(w, h);
        Input::SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
        {
            // The inner scope destroys this scene before the benchmarks start, so it never shares
            // the process with theirs.
            World first;
            first.Build(400);
            first.Frame();
            g_window->Present();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart)
                    .count();
            std::printf("process start to first presented frame (400 characters): %.1f ms\n", ms);
        }
    } else {
        std::printf("no GL ES 3.0 context: %s\n", Window::LastError().c_str());
    }
    // Runs without a window too; each benchmark then reports its error instead of a time.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, so 204800 prints as 200.0 MB. The peak covers the whole
    // process, the startup scene included.
    std::printf("peak memory (maxrss): %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    Window::Close();
    return 0;
}
