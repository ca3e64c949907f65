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
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}
} // namespace

bool ModuleRegistry::Add(const char* name, int order, Factory factory) {
    Entries().push_back({name, order, factory});
    return true;
}

std::vector<std::unique_ptr<EngineModule>> ModuleRegistry::CreateAll(const ModuleOptions& options) {
    std::vector<Entry> sorted = Entries();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    std::vector<std::unique_ptr<EngineModule>> out;
    for (const Entry& e : sorted)
        if (auto m = e.factory(options))
            out.push_back(std::move(m));
    return out;
}

} // namespace Platform
