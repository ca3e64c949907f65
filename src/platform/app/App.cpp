#include "platform/app/App.h"

#include "platform/app/WindowLoop.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "platform/core/SettingsStore.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#ifndef TT_VERSION
#define TT_VERSION "0.0.0"
#endif

namespace Platform {

namespace {
std::filesystem::path DefaultSettingsPath() {
    // SDL's per-user preference folder; no window or video subsystem is needed for it.
    char* pref = SDL_GetPrefPath("Towertint", "towertint");
    if (!pref)
        return {};
    std::filesystem::path p = std::filesystem::path(pref) / "settings.json";
    SDL_free(pref);
    return p;
}
} // namespace

int App::RunHeadless(Engine& engine, const CommandLine& options) {
    const long long frames = options.frames.value_or(600);
    for (long long i = 0; i < frames; ++i)
        engine.Tick(options.dt);
    std::printf("frames=%lld gameTime=%.3f objects=%zu scene=%s\n", frames, Time::timeAsDouble(),
                engine.scene().ObjectCount(), engine.sceneName().c_str());
    return 0;
}

int App::Main(int argc, char** argv) {
    CommandLine options;
    std::string error;
    if (!options.Parse(std::vector<std::string>(argv + 1, argv + argc), error)) {
        std::fprintf(stderr, "towertint: %s\n%s", error.c_str(), CommandLine::Usage());
        return 2;
    }
    if (options.help) {
        std::printf("%s", CommandLine::Usage());
        return 0;
    }
    if (options.version) {
        std::printf("towertint %s\n", TT_VERSION);
        return 0;
    }
    if (!options.assetsDir.empty())
        Assets::SetRoot(options.assetsDir);

    Random::InitState(options.seed.value_or(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())));

    SettingsStore settings(options.settingsFile.empty() ? DefaultSettingsPath()
                                                        : std::filesystem::path(options.settingsFile));
    SettingsStore::SetCurrent(&settings);

    const bool windowed = !options.headless && WindowLoop::Available(options);
    int status = 0;
    {
        Engine engine;
        ModuleOptions moduleOptions;
        moduleOptions.headless = !windowed;
        moduleOptions.verbose = options.verbose;
        auto modules = ModuleRegistry::CreateAll(moduleOptions);
        for (auto& m : modules)
            engine.AddModule(*m);
        if (!engine.LoadSceneNow(options.scene)) {
            status = 1; // the loader has printed the one message
        } else if (windowed) {
            status = WindowLoop::Run(engine, options);
        } else {
            if (!options.headless)
                std::fprintf(stderr, "towertint: no window available; running headless\n");
            status = RunHeadless(engine, options);
        }
        engine.scene().DestroyEverything();
        for (auto& m : modules)
            engine.RemoveModule(*m);
    }
    SettingsStore::SetCurrent(nullptr);
    return status;
}

} // namespace Platform
