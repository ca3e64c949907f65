// Fuzzes scene loading: bad scene data must be refused with one message and nothing created;
// good data must load, run a couple of frames and be destroyed without a fault.
//
//   fuzz_scene_text       the input is a scene file's text (SceneLoader::PrepareText); the assets
//                         folder holds a few fixed templates it may use.
//   fuzz_scene_templates  the input is split at NUL bytes into a scene file, template "T" and
//                         template "U", written to a fresh assets folder and loaded by name.
//
// Long session (from the repository root, after `cmake --build --preset fuzz`):
//   build/fuzz/tests/fuzz/fuzz_scene_text -max_total_time=3600 -timeout=10 \
//       build/fuzz/tests/fuzz/work/fuzz_scene_text tests/fuzz/corpus/fuzz_scene_text
// (the same for fuzz_scene_templates); add -jobs=8 -workers=8 to use more cores.
#include "FuzzFolder.h"
#include "FuzzTypes.h"

#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef TT_FUZZ_MODE
#define TT_FUZZ_MODE 0
#endif

namespace {

namespace fs = std::filesystem;

fs::path g_root;

using Fuzz::WriteFile;

void RemoveRoot() {
    std::error_code ec;
    fs::remove_all(g_root, ec);
}

// Templates the text mode's scenes may name.
void WriteFixedTemplates() {
    WriteFile(g_root / "templates/Crate.json", R"({"name": "Crate", "root": {"id": "root", "name": "Crate",
      "components": [{"type": "Fuzz::Gauge", "peer": "@lid:Gauge", "target": "@root",
                      "onPress": {"target": "@lid:Gauge", "operation": "Press"}}],
      "children": [{"id": "lid", "name": "Lid", "components": [{"type": "Gauge", "count": 3},
                                                            {"type": "Probe", "gauge": "@lid:Gauge"}]}]}})");
    WriteFile(g_root / "templates/Nest.json", R"({"name": "Nest", "root": {"name": "Nest",
      "children": [{"template": "Crate", "set": {"Gauge.label": "nested", "Lid:Gauge.count": 2}}],
      "components": [{"type": "Probe", "spawn": "template:Crate"}]}})");
    WriteFile(g_root / "templates/Loop.json",
              R"({"name": "Loop", "root": {"children": [{"template": "Loop"}]}})");
}

// A refused scene's message: one line, naming a scene or template file.
void CheckRefusal(const std::string& message, const Platform::Engine& engine) {
    if (message.empty()) {
        std::fprintf(stderr, "refused without a message\n");
        std::abort();
    }
    if (message.find('\n') != std::string::npos || message.find('\r') != std::string::npos) {
        std::fprintf(stderr, "message is not one line: %s\n", message.c_str());
        std::abort();
    }
    if (message.rfind("assets/scenes/", 0) != 0 && message.rfind("assets/templates/", 0) != 0 &&
        message.rfind("scene name ", 0) != 0) {
        std::fprintf(stderr, "message names no file: %s\n", message.c_str());
        std::abort();
    }
    if (const_cast<Platform::Engine&>(engine).scene().ObjectCount() != 0) {
        std::fprintf(stderr, "a refused scene created objects: %s\n", message.c_str());
        std::abort();
    }
}

bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(const Platform::Vec3& v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

// Every number a loaded scene gave its objects fits the type that holds it.
void CheckLoadedValues(const Platform::Transform& t) {
    bool ok = Finite(t.localPosition()) && Finite(t.localScale());
    std::vector<Fuzz::Gauge*> gauges;
    t.gameObject().GetComponents(gauges);
    for (const Fuzz::Gauge* g : gauges) {
        ok = ok && Finite(g->ratio) && Finite(g->speed) && Finite(g->free) && Finite(g->size) &&
             Finite(g->point) && Finite(g->offset.x) && Finite(g->offset.y) && Finite(g->glow.r) &&
             Finite(g->glow.g) && Finite(g->glow.b) && Finite(g->glow.a) && Finite(g->slot.at);
        for (const Platform::Vec3& p : g->points)
            ok = ok && Finite(p);
        for (float w : g->slot.mark.weights)
            ok = ok && Finite(w);
    }
    if (!ok) {
        std::fprintf(stderr, "object \"%s\" was loaded with a number that does not fit a float\n",
                     t.gameObject().name.c_str());
        std::abort();
    }
    for (const Platform::Transform* child : t.children())
        CheckLoadedValues(*child);
}

void RunPrepared(Platform::Engine& engine, Platform::SceneLoader& loader) {
    loader.ApplySettings();
    loader.Create();
    for (const Platform::Transform* root : engine.scene().roots())
        CheckLoadedValues(*root);
    engine.Tick(0.02f);
    engine.Tick(0.02f);
    engine.scene().DestroyEverything();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_root = Fuzz::MakeScratchFolder(fs::temp_directory_path(), "tt-fuzz-scene-");
    fs::create_directories(g_root / "scenes");
    fs::create_directories(g_root / "templates");
    std::atexit(RemoveRoot);
    Platform::Assets::SetRoot(g_root);
    if (TT_FUZZ_MODE == 0)
        WriteFixedTemplates();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Platform::Layers::Reset();
    Platform::Time::SetFixedDeltaTime(0.02f);
    Fuzz::CopiesMade() = 0;
    {
        Platform::Engine engine;
        Platform::SceneLoader loader(engine);
        bool prepared = false;
        if (TT_FUZZ_MODE == 0) {
            prepared = loader.PrepareText("assets/scenes/Fuzz.json", std::string(input));
        } else {
            // scene \0 template T \0 template U
            const std::size_t first = input.find('\0');
            const std::string_view scene = input.substr(0, first);
            std::string_view rest =
                first == std::string_view::npos ? std::string_view{} : input.substr(first + 1);
            const std::size_t second = rest.find('\0');
            const std::string_view t = rest.substr(0, second);
            const std::string_view u =
                second == std::string_view::npos ? std::string_view{} : rest.substr(second + 1);
            WriteFile(g_root / "scenes/Fuzz.json", scene);
            std::error_code ec;
            fs::remove(g_root / "templates/T.json", ec);
            fs::remove(g_root / "templates/U.json", ec);
            if (first != std::string_view::npos)
                WriteFile(g_root / "templates/T.json", t);
            if (second != std::string_view::npos)
                WriteFile(g_root / "templates/U.json", u);
            prepared = loader.Prepare("Fuzz");
        }
        // TT_FUZZ_VERBOSE=1 prints what each input did (to check a corpus by hand).
        static const bool verbose = std::getenv("TT_FUZZ_VERBOSE") != nullptr;
        if (verbose)
            std::fprintf(stderr, "%s\n", prepared ? "loaded" : loader.error().c_str());
        if (prepared)
            RunPrepared(engine, loader);
        else
            CheckRefusal(loader.error(), engine);
    }
    Platform::Layers::Reset();
    return 0;
}
