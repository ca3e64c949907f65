#pragma once
// Cheap running totals of the objects the scenes create and destroy, and a nesting depth that is
// above zero while an object is being made (created, copied, its components added or started) or
// destroyed (requested, taken apart, freed). Measuring tools read them to tell the heap use of
// making and destroying objects apart from the rest of a frame; the game never reads them.
#include <cstdint>

namespace Platform {

struct ObjectLifecycle {
    static inline std::uint64_t created = 0;   // objects (live and prototypes) created so far
    static inline std::uint64_t destroyed = 0; // objects destroyed so far
    static inline int depth = 0;               // nesting of the calls that make or destroy objects

    // Marks a call that makes or destroys objects, for its lifetime.
    struct Scope {
        Scope() { ++depth; }
        ~Scope() { --depth; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

} // namespace Platform
