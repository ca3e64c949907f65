// towertint_bake: bakes the navigation mesh of every scene of an assets folder into the file
// beside the scene (scenes/<Scene>.navmesh), so that loading a scene takes its mesh from there
// instead of building it. The build runs it whenever a scene, a template or the program changes:
//
//   towertint_bake ASSETS_DIR [STAMP_FILE]
//
// Each scene is loaded as the game loads it (headless, no frame played). A file that already
// holds the same mesh is left as it is; a scene without a mesh loses a file it had. The stamp
// file, when given, is written last, for the build to tell when it last ran.
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "platform/core/SettingsStore.h"
#include "platform/navigation/NavigationWorld.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::vector<char> Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bakes one scene; false when the scene does not load or its file cannot be written.
bool Bake(const std::string& scene) {
    using namespace Platform;
    Engine engine;
    auto modules = ModuleRegistry::CreateAll({.headless = true});
    for (auto& m : modules)
        engine.AddModule(*m);
    bool ok = engine.LoadSceneNow(scene);
    const std::filesystem::path path = NavigationWorld::BakedPath(scene);
    NavigationWorld* nav = NavigationWorld::Current();
    if (ok && !path.empty()) {
        std::error_code ec;
        if (!nav || !nav->HasMesh()) {
            std::filesystem::remove(path, ec);
        } else {
            const std::filesystem::path fresh = path.string() + "." + std::to_string(::getpid()) + ".new";
            ok = nav->SaveBaked(fresh);
            if (ok && std::filesystem::is_regular_file(path, ec) && Contents(path) == Contents(fresh)) {
                std::filesystem::remove(fresh, ec);
            } else if (ok) {
                std::filesystem::rename(fresh, path, ec);
                ok = !ec;
                if (ok)
                    std::printf("towertint_bake: %s: %d polygons\n", path.filename().string().c_str(),
                                nav->PolygonCount());
            }
            if (!ok)
                std::fprintf(stderr, "towertint_bake: cannot write %s\n", path.string().c_str());
        }
    }
    engine.scene().DestroyEverything();
    for (auto& m : modules)
        engine.RemoveModule(*m);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: towertint_bake ASSETS_DIR [STAMP_FILE]\n");
        return 2;
    }
    Platform::Assets::SetRoot(argv[1]);
    // Scenes read settings while they load; nothing is written anywhere.
    Platform::SettingsStore settings{{}};
    Platform::SettingsStore::SetCurrent(&settings);
    Platform::Random::InitState(1);
    std::vector<std::string> scenes;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Platform::Assets::Path("scenes"), ec))
        if (e.is_regular_file() && e.path().extension() == ".json")
            scenes.push_back(e.path().stem().string());
    if (ec) {
        std::fprintf(stderr, "towertint_bake: cannot list %s\n",
                     Platform::Assets::Path("scenes").string().c_str());
        return 1;
    }
    std::sort(scenes.begin(), scenes.end());
    int failed = 0;
    for (const std::string& scene : scenes)
        failed += Bake(scene) ? 0 : 1;
    Platform::SettingsStore::SetCurrent(nullptr);
    if (failed)
        return 1;
    if (argc == 3)
        std::ofstream(argv[2]) << "baked\n";
    return 0;
}
