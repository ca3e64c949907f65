#pragma once
// Linked GL programs kept between starts. The first program a start compiles costs the driver
// several milliseconds of its own compiler's start, before the first frame; a program the driver
// handed out as a binary links again from it without compiling anything. The file holds one
// binary for each pair of sources, under the name and version of the driver that made it: a file
// of another driver, or damaged in any way, is not used, and the programs are compiled as on a
// first start and the file is written again. Binaries are taken as the programs are linked (a GL
// context current); the file is written later, with no GL needed. The browser keeps none.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

class GlProgramCache {
public:
    // Reads `file`, which keeps binaries of the driver `driverKey` names (DriverKey()); an empty
    // path keeps none.
    void Open(const std::filesystem::path& file, std::string driverKey);
    // The current context's driver: vendor, renderer and versions.
    static std::string DriverKey();

    // Links `program` (a new program name) from the binary kept for these sources; false when
    // there is none or the driver refuses it (the program is then compiled as always).
    bool Load(unsigned program, const char* vertexSource, const char* fragmentSource);
    // Whether programs linked from now on should be made retrievable (something will keep them).
    bool keeping() const { return !file_.empty() && binaryFormats_; }
    // Takes the binary of `program`, just linked from these sources, for the file.
    void Keep(unsigned program, const char* vertexSource, const char* fragmentSource);
    // Writes the file when something was kept since it was read; false when it could not be.
    bool Save();

    // Programs linked from the file so far (for tests and figures).
    int LoadedCount() const { return loaded_; }

private:
    struct Entry {
        std::uint64_t sources = 0; // hash of the vertex and fragment sources
        std::uint32_t format = 0;
        std::vector<unsigned char> binary;
        bool used = false; // linked from or kept this run: only those go into the file
    };
    static std::uint64_t SourcesHash(const char* vertexSource, const char* fragmentSource);
    bool Read(std::string& why);

    std::filesystem::path file_;
    std::string key_;
    std::vector<Entry> entries_;
    bool binaryFormats_ = false; // the driver hands out program binaries at all
    bool changed_ = false;
    int loaded_ = 0;
};

} // namespace Platform
