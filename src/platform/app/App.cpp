#include "platform/app/App.h"

#include "platform/animation/Animator.h"
#include "platform/app/Window.h"
#include "platform/app/WindowLoop.h"
#include "platform/core/Assets.h"
#include "platform/core/DataFile.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonAhead.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/Log.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "platform/core/ReadContext.h"
#include "platform/core/RunReport.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/WorkerThreads.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#if defined(__EMSCRIPTEN__)
#include "platform/app/web/LocalStorageSettings.h"
#endif

#ifndef TT_VERSION
#error "TT_VERSION comes from the project version (src/CMakeLists.txt)"
#endif

namespace Platform {

namespace {
// The first scene's file and the templates it may use, parsed ahead (JsonAhead); a bad name or a
// missing file is left to the loader, which says so.
void StartParsingAhead(const std::string& scene) {
    if (!SceneLoader::IsValidName(scene))
        return;
    std::vector<std::filesystem::path> files{Assets::Path("scenes/" + scene + ".json")};
    std::error_code ec;
    for (std::filesystem::directory_iterator it(Assets::Path("templates"), ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().extension() == ".json" && it->is_regular_file(ec))
            files.push_back(Assets::Path("templates/" + it->path().filename().string()));
    JsonAhead::Start(std::move(files));
}

[[maybe_unused]] std::filesystem::path DefaultSettingsPath() {
    // SDL's per-user preference folder; no window or video subsystem is needed for it.
    char* pref = SDL_GetPrefPath("Towertint", "towertint");
    if (!pref)
        return {};
    std::filesystem::path p = std::filesystem::path(pref) / "settings.json";
    SDL_free(pref);
    return p;
}

// --settings FILE, else the player's own store: the browser's local storage in the browser, the
// preference folder's file elsewhere.
std::unique_ptr<SettingsStore> OpenSettings(const CommandLine& options) {
    if (!options.settingsFile.empty())
        return std::make_unique<SettingsStore>(std::filesystem::path(options.settingsFile));
#if defined(__EMSCRIPTEN__)
    return SettingsStore::InBackend(std::make_unique<LocalStorageSettings>());
#else
    return std::make_unique<SettingsStore>(DefaultSettingsPath());
#endif
}

// What the frames of a run use. On the desktop it lives in Main's frame. In the browser the page
// calls the frames after Main's stack has been unwound (WindowLoop::Run never returns there, and
// with WebAssembly exceptions the unwinding runs the destructors of what is on the stack), so it
// is made once and lives as long as the page.
struct Session {
    CommandLine options;
    std::unique_ptr<SettingsStore> settings;
    std::optional<Engine> engine;
    std::vector<std::unique_ptr<EngineModule>> modules;
};

void PrintError(const std::string& message) {
    Log::Error("%s", ReadContext::OneLine(message).c_str());
}

// Worker threads made ahead of a windowed start's load: the font's glyph rasterisers.
[[maybe_unused]] constexpr int kWorkersAhead = 3;

void SayNoDisplay() {
    // Running on invisibly would look like a hang: say why and stop.
    Log::Error("no display available (%s); start with --headless to run without a window",
               Window::LastError().c_str());
}

// Runs `load` (the modules and the first scene) and opens the window with its GL context, and
// returns whether the window opened. Opening it is mostly the GL driver's own start, which needs
// none of the game, and loading needs neither SDL nor GL (meshes, programs and textures are made
// on the first drawn frame), so on the desktop the two run side by side: the load on a thread of
// its own, the window on this one, which keeps every SDL and GL call. What the load throws is
// thrown again here, once both are done. In the browser there is one thread: the window first,
// then the load, and no load without a window.
bool LoadWhileWindowOpens(const std::function<void()>& load, const CommandLine& options) {
#if defined(__EMSCRIPTEN__)
    if (!WindowLoop::Available(options))
        return false;
    load();
    return true;
#else
    // Threads the load hands work to (the font's glyph rasterisers) are made now: made while the
    // window loads the GL driver, each would wait for the driver's whole load.
    WorkerThreads::Reserve(kWorkersAhead);
    std::exception_ptr failure;
    std::thread loader([&] {
        try {
            load();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    bool open = false;
    try {
        open = WindowLoop::Available(options);
    } catch (...) {
        loader.join();
        throw;
    }
    loader.join();
    if (failure)
        std::rethrow_exception(failure);
    return open;
#endif
}

// The assets folder named on the command line or in the environment must be a folder with scenes.
bool CheckAssetsFolder(const CommandLine& options, std::string& error) {
    std::string named;
    std::filesystem::path dir;
    if (!options.assetsDir.empty()) {
        named = "--assets " + options.assetsDir;
        dir = options.assetsDir;
    } else if (const char* env = std::getenv("TOWERTINT_ASSETS"); env && *env) {
        named = std::string("TOWERTINT_ASSETS=") + env;
        dir = env;
    } else {
        return true;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
    const std::string tried = ec ? dir.string() : absolute.string();
    if (!std::filesystem::exists(dir, ec)) {
        error = named + ": no such folder (" + tried + ")";
        return false;
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        error = named + ": not a folder (" + tried + ")";
        return false;
    }
    if (!std::filesystem::is_directory(dir / "scenes", ec)) {
        error = named + ": not an assets folder: it has no scenes folder (" + (absolute / "scenes").string() +
                ")";
        return false;
    }
    return true;
}

// Files the run will write are checked before it starts, so a long run never ends in a refusal.
bool CheckOutputs(const CommandLine& options, std::string& error) {
    std::filesystem::path target;
    std::string problem;
    const struct {
        const char* option;
        const std::string& path;
        DataFile::Symlinks symlinks;
    } outputs[] = {{"--report", options.reportFile, DataFile::Symlinks::Refuse},
                   {"--screenshot", options.screenshotFile, DataFile::Symlinks::Refuse},
                   {"--settings", options.settingsFile, DataFile::Symlinks::Follow}};
    for (const auto& o : outputs) {
        if (o.path.empty())
            continue;
        if (!DataFile::CheckOutputPath(o.path, o.symlinks, target, problem)) {
            error = std::string(o.option) + " " + o.path + ": " + problem;
            return false;
        }
    }
    return true;
}
} // namespace

int App::RunHeadless(Engine& engine, const CommandLine& options) {
    // A driven run without a frame count goes on until the driver ends it (within a bound).
    const long long frames = options.frames.value_or(options.autopilot ? kDrivenRunFrameLimit : 600);
    const bool recordFrames = !options.reportFile.empty();
    long long ran = 0;
    while (ran < frames) {
        const auto tickStart = std::chrono::steady_clock::now();
        engine.Tick(options.dt);
        if (recordFrames) {
            // Nothing is drawn here, so every frame is also a step of simulation alone.
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tickStart)
                    .count();
            RunReport::RecordFrame(ms);
            RunReport::RecordSimulationSteps(ms, 1);
        }
        ++ran;
        RunReport::MarkFirstFrame();
        if (LaunchOptions::ExitRequested())
            break;
    }
    std::printf("frames=%lld gameTime=%.3f objects=%zu scene=%s\n", ran, Time::timeAsDouble(),
                engine.scene().ObjectCount(), engine.sceneName().c_str());
    return 0;
}

bool App::WriteReport(Engine& engine, const CommandLine& options, bool windowed) {
    if (options.reportFile.empty())
        return true;
    const nlohmann::json report = RunReport::Build(
        engine.sceneName(), static_cast<long long>(Time::frameCount()), Time::timeAsDouble(), windowed);
    std::string error;
    if (!RunReport::Write(options.reportFile, report, error)) {
        PrintError(error);
        return false;
    }
    return true;
}

int App::Main(int argc, char** argv) {
    RunReport::MarkStart();
#if defined(__EMSCRIPTEN__)
    Session& session = *new Session;
#else
    Session localSession;
    Session& session = localSession;
#endif
    CommandLine& options = session.options;
    std::string error;
    if (!options.Parse(std::vector<std::string>(argv + 1, argv + argc), error)) {
        PrintError(error);
        std::fprintf(stderr, "%s", CommandLine::Usage());
        return 2;
    }
    if (options.help) {
        std::printf("%s\n%s", CommandLine::Usage(), CommandLine::Help());
        return 0;
    }
    if (options.version) {
        std::printf("towertint %s\n", TT_VERSION);
        return 0;
    }
    Log::SetVerbose(options.verbose);
    if (!CheckAssetsFolder(options, error) || !CheckOutputs(options, error)) {
        PrintError(error);
        return 1;
    }
    if (!options.assetsDir.empty())
        Assets::SetRoot(options.assetsDir);
    else if (char* base = SDL_GetBasePath()) {
        Assets::UseInstalledBeside(base);
        SDL_free(base);
    }
    Log::Debug("assets: %s", Assets::Root().string().c_str());

    Random::InitState(options.seed.value_or(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())));

    session.settings = OpenSettings(options);
    SettingsStore::SetCurrent(session.settings.get());

    // While a windowed start opens its window, the first scene's files are parsed on the side
    // (until the scene is loaded, or this function returns).
    struct StopParsingAhead {
        ~StopParsingAhead() { JsonAhead::Stop(); }
    } stopParsingAhead;
    if (!options.headless)
        StartParsingAhead(options.scene);
    // Whether there is a display at all is known before anything is made; the window itself is
    // made below, while the scene loads.
    const bool windowed = !options.headless;
    if (windowed && !Window::VideoReady()) {
        SayNoDisplay();
        SettingsStore::SetCurrent(nullptr);
        return 1;
    }
    LaunchOptions launch;
    launch.autopilot = options.autopilot;
    launch.reportFile = options.reportFile;
    launch.headless = !windowed;
    LaunchOptions::Set(launch);
    LaunchOptions::ClearExitRequest();
    RunReport::ClearFrames();
    // Characters' bones are written only where they are drawn or read.
    Animator::SetPoseMode(windowed ? Animator::PoseMode::WhenReadOrSeen : Animator::PoseMode::WhenRead);
    int status = 0;
    {
        Engine& engine = session.engine.emplace();
        ModuleOptions moduleOptions;
        moduleOptions.headless = !windowed;
        moduleOptions.verbose = options.verbose;
        auto& modules = session.modules;
        bool loaded = false;
        const auto load = [&] {
            modules = ModuleRegistry::CreateAll(moduleOptions);
            for (auto& m : modules)
                engine.AddModule(*m);
            loaded = engine.LoadSceneNow(options.scene);
            JsonAhead::Stop();
        };
        bool windowOpen = false;
        if (windowed)
            windowOpen = LoadWhileWindowOpens(load, options);
        else
            load();
        if (windowed && !windowOpen) {
            SayNoDisplay();
            status = 1;
        } else if (!loaded) {
            status = 1; // the loader has printed the one message
        } else if (windowed) {
            status = WindowLoop::Run(engine, options);
        } else {
            status = RunHeadless(engine, options);
        }
        // The report shows the last scene as it stands, so it is written before it goes.
        if (status == 0 && !WriteReport(engine, options, windowed))
            status = 1;
        engine.scene().DestroyEverything();
        for (auto& m : modules)
            engine.RemoveModule(*m);
        modules.clear();
        session.engine.reset();
    }
    WorkerThreads::StopAll();
    SettingsStore::SetCurrent(nullptr);
    return status;
}

} // namespace Platform
