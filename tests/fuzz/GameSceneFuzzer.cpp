// Fuzzes loading the game's own scenes: the input is split at NUL bytes into a scene file and up
// to 16 templates named "T0", "T1", ... (so an input can hold chains of templates), written into
// a fresh assets folder that also holds the game's real templates, animation and nickname lists.
// Every component type of the game and the engine is registered, and the engine runs with its
// headless modules, as the program does. Bad data must be refused with one message and nothing
// created; data that loads must run a few frames and be destroyed without a fault.
//
// Long session (from the repository root, after `cmake --build --preset fuzz`):
//   build/fuzz/tests/fuzz/fuzz_game_scene -max_total_time=3600 -timeout=10 -max_len=262144 \
//       build/fuzz/tests/fuzz/work/fuzz_game_scene tests/fuzz/corpus/fuzz_game_scene
#include "FuzzFolder.h"

#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Time.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kMaxTemplates = 16;

fs::path g_root;

using Fuzz::WriteFile;

void RemoveRoot() {
    std::error_code ec;
    fs::remove_all(g_root, ec);
}

void Check(bool ok, const char* what, const std::string& message) {
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", what, message.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_root = Fuzz::MakeScratchFolder(fs::temp_directory_path(), "tt-fuzz-game-");
    std::atexit(RemoveRoot);
    const fs::path shipped = fs::path(TT_SOURCE_DIR) / "assets";
    for (const char* folder : {"templates", "animation", "nicknames"})
        fs::copy(shipped / folder, g_root / folder, fs::copy_options::recursive);
    fs::create_directories(g_root / "scenes");
    Platform::Assets::SetRoot(g_root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // scene \0 T0 \0 T1 ...
    const std::size_t end = input.find('\0');
    WriteFile(g_root / "scenes/Fuzz.json", input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    bool more = end != std::string_view::npos;
    for (int i = 0; i < kMaxTemplates; ++i) {
        const fs::path file = g_root / ("templates/T" + std::to_string(i) + ".json");
        std::error_code ec;
        fs::remove(file, ec);
        if (!more)
            continue;
        const std::size_t cut = input.find('\0');
        WriteFile(file, input.substr(0, cut));
        more = cut != std::string_view::npos;
        input = more ? input.substr(cut + 1) : std::string_view{};
    }

    Platform::Layers::Reset();
    Platform::Time::SetFixedDeltaTime(0.02f);
    {
        Platform::Engine engine;
        auto modules = Platform::ModuleRegistry::CreateAll({.headless = true});
        for (auto& m : modules)
            engine.AddModule(*m);
        const bool loaded = engine.LoadSceneNow("Fuzz");
        static const bool verbose = std::getenv("TT_FUZZ_VERBOSE") != nullptr;
        if (verbose)
            std::fprintf(stderr, "%s\n", loaded ? "loaded" : engine.lastLoadError().c_str());
        if (loaded) {
            for (int frame = 0; frame < 3; ++frame)
                engine.Tick(0.02f);
        } else {
            const std::string& message = engine.lastLoadError();
            Check(!message.empty(), "refused without a message", message);
            Check(message.find('\n') == std::string::npos, "message is not one line", message);
            Check(message.size() <= 4096, "message is not cut to a sane length", message);
            Check(message.rfind("assets/", 0) == 0, "message names no file", message);
            Check(engine.scene().ObjectCount() == 0, "a refused scene created objects", message);
        }
        engine.scene().DestroyEverything();
        for (auto& m : modules)
            engine.RemoveModule(*m);
    }
    Platform::Layers::Reset();
    return 0;
}
