/*
 * Keeps two process-wide lists, module factories and scene settings keys, filled by static
 * initialisers and read later. CreateAll sorts the factories and runs them; the key functions
 * answer whether a key is known and list the known ones.
 */
#include "platform/core/ModuleRegistry.h"

#include <algorithm>
#include <string>

namespace Platform {

namespace {
struct Entry {
    std::string name;
    int order;
    ModuleRegistry::Factory factory;
};
// Built on first call, because static initialisers in other source files may add entries before
// this file's own statics would be ready.
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}
// The engine's own keys (read by the scene loader) and those modules declared.
std::vector<std::string>& SettingsKeys() {
    static std::vector<std::string> keys{"fixedDeltaTime", "layers"};
    return keys;
}
} // namespace

bool ModuleRegistry::DeclareSettings(std::initializer_list<const char*> keys) {
    // A key declared by two modules is stored once.
    for (const char* k : keys)
        if (!IsSettingsKey(k))
            SettingsKeys().emplace_back(k);
    return true;
}

bool ModuleRegistry::IsSettingsKey(std::string_view key) {
    const auto& keys = SettingsKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string ModuleRegistry::DescribeSettingsKeys() {
    std::vector<std::string> keys = SettingsKeys();
    std::sort(keys.begin(), keys.end());
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            out += i + 1 == keys.size() ? " or " : ", ";
        out += keys[i];
    }
    return out;
}

bool ModuleRegistry::Add(const char* name, int order, Factory factory) {
    Entries().push_back({name, order, factory});
    return true;
}

std::vector<std::unique_ptr<EngineModule>> ModuleRegistry::CreateAll(const ModuleOptions& options) {
    std::vector<Entry> sorted = Entries();
    // Stable, so modules of equal order keep the order they registered in; a factory that returns
    // null adds no module.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    std::vector<std::unique_ptr<EngineModule>> out;
    for (const Entry& e : sorted)
        if (auto m = e.factory(options))
            out.push_back(std::move(m));
    return out;
}

} // namespace Platform
