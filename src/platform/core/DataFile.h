#pragma once
// Reading the game's data files and writing the program's own output files, within bounds.
//
// Data (scenes, templates, settings, nickname lists, animation) is read only from regular files of
// a bounded size: a FIFO, a device node or a folder at the path is refused at once instead of
// blocking or reading without end, and a file larger than its cap is refused before any of it is
// read. Output files (the run report, screenshots, the settings store) go only to a new path or
// over a regular file: a device node, folder, FIFO or socket at the path is never replaced.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Platform {

class DataFile {
public:
    DataFile() = delete;

    // Caps on one file read as data. Scenes and templates hold a few hundred kilobytes today.
    static constexpr std::size_t kMaxSceneBytes = 16u << 20;
    static constexpr std::size_t kMaxSettingsBytes = 32u << 20;
    static constexpr std::size_t kMaxListBytes = 4u << 20;
    // Arrays and objects inside one another in any JSON data file, at the most.
    static constexpr int kMaxJsonDepth = 256;

    enum class Outcome { Read, Absent, Refused };
    // Reads the whole of a regular file of at most `maxBytes`. Absent: nothing at the path (or a
    // folder on the way is missing). Refused: `problem` says why ("not a regular file (a FIFO)",
    // "larger than 16 MB (... bytes)", "cannot read it: ...").
    static Outcome ReadText(const std::filesystem::path& path, std::size_t maxBytes, std::string& text,
                            std::string& problem);

    // Byte offset of the '[' or '{' that opens level maxDepth + 1 of JSON text; npos when the text
    // stays within the bound. Brackets inside strings do not count. Run before parsing, so deep
    // input costs no memory.
    static std::size_t TooDeepAt(std::string_view text, int maxDepth = kMaxJsonDepth);

    enum class Symlinks { Refuse, Follow };
    // Checks that the program may write `path`: nothing there yet, or a regular file. With
    // Symlinks::Follow a symlink to a regular file (or to a new path in an existing folder) is
    // resolved and `target` is where to write; otherwise a symlink is refused. `target` is `path`
    // itself when it is not a link.
    static bool CheckOutputPath(const std::filesystem::path& path, Symlinks symlinks,
                                std::filesystem::path& target, std::string& problem);

    // What kind of thing a file mode is, in words ("a folder", "a FIFO", "a device node", ...).
    static std::string KindOf(unsigned mode);
};

} // namespace Platform
