#pragma once
// Engine modules (physics, navigation, rendering, input, ...) register a factory here from a
// static initialiser, so the app can make every facility linked into the program without
// knowing them. Modules are created in ascending order; tests create the modules they need
// themselves.
#include "platform/core/EngineModule.h"

#include <memory>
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
};

} // namespace Platform

#define TT_ENGINE_MODULE(Name, Order, Factory)                                                               \
    [[maybe_unused]] static const bool ttModule_##Name =                                                     \
        ::Platform::ModuleRegistry::Add(#Name, Order, Factory)
