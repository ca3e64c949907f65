#pragma once
// Engine modules (physics, navigation, rendering, input, ...) register a factory here from a
// static initialiser, so the app can make every facility linked into the program without
// knowing them. Modules are created in ascending order; tests create the modules they need
// themselves.
#include "platform/core/EngineModule.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct ModuleOptions {
    bool headless = true;
    bool verbose = false;
};

class ModuleRegistry {
public:
    using Factory = std::unique_ptr<EngineModule> (*)(const ModuleOptions&);
    static bool Add(const char* name, int order, Factory factory);
    static std::vector<std::unique_ptr<EngineModule>> CreateAll(const ModuleOptions& options);

    // The keys a module reads from a scene's "settings", declared next to the module (also when
    // the module is not made, as in headless runs), so the loader can refuse keys nobody reads.
    static bool DeclareSettings(std::initializer_list<const char*> keys);
    // Whether `key` is a declared settings key (the engine's own included).
    static bool IsSettingsKey(std::string_view key);
    // Every declared key in alphabetical order, as "a, b or c".
    static std::string DescribeSettingsKeys();
};

} // namespace Platform

// Declares the scene settings keys of a module: TT_SCENE_SETTINGS(PhysicsWorld, "gravity", ...).
#define TT_SCENE_SETTINGS(Name, ...)                                                                         \
    [[maybe_unused]] static const bool ttSettings_##Name =                                                   \
        ::Platform::ModuleRegistry::DeclareSettings({__VA_ARGS__})

#define TT_ENGINE_MODULE(Name, Order, Factory)                                                               \
    [[maybe_unused]] static const bool ttModule_##Name =                                                     \
        ::Platform::ModuleRegistry::Add(#Name, Order, Factory)
