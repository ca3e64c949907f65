#pragma once
// Data files parsed ahead. A windowed start hands the files its first scene reads (the scene and
// the templates) to a thread of their own, which reads and parses them while the main thread
// opens the window; the scene loader then takes a parsed document instead of parsing the same
// text again. A document is taken only for exactly the text it was parsed from, so a file that
// changed meanwhile, or one the helper could not read or parse, is parsed by the loader as
// always (and refused with the loader's own message). Each document is claimed once: the loader
// takes what the helper has parsed, waits for one it is parsing, and parses one it has not
// reached itself (the helper then passes over it).
//
// Start before opening the window; Take while loading (any number of times) and Stop once the
// scene is loaded (waits for the helper and lets the documents go), on the thread that loads,
// which may be another than the one that started it, but only one thread calls in at a time. In
// the browser build, which has one thread, Start does nothing and Take finds nothing.
#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

class JsonAhead {
public:
    static void Start(std::vector<std::filesystem::path> files);
    // Moves the document of `file` into `out` when it was parsed from exactly `text` (its
    // contents as the loader has just read them); false when there is none.
    static bool Take(const std::filesystem::path& file, const std::string& text, nlohmann::json& out);
    static void Stop();
    // Documents taken so far from the current set, and whether the helper has gone through every
    // file of it (for tests and figures).
    static int TakenCount();
    static bool Finished();
};

} // namespace Platform
