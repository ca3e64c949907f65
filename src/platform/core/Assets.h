#pragma once
// Where the game's data files live (scenes, templates, animation, nicknames).
#include <filesystem>
#include <string_view>

namespace Platform {

class Assets {
public:
    // The assets folder: set by the app (--assets, or TOWERTINT_ASSETS), otherwise the installed
    // folder beside the program (see UseInstalledBeside), otherwise the folder the build was
    // configured with.
    static const std::filesystem::path& Root();
    static void SetRoot(std::filesystem::path root);
    // An installed program (<prefix>/bin/towertint) keeps its assets at
    // <prefix>/share/towertint/assets: when that folder exists beside `programFolder` and no
    // TOWERTINT_ASSETS is set, it becomes the root. Returns whether it did.
    static bool UseInstalledBeside(const std::filesystem::path& programFolder);
    // The installed assets folder for a program in `programFolder` (whether or not it exists).
    static std::filesystem::path InstalledBeside(const std::filesystem::path& programFolder);
    // Root() / relative.
    static std::filesystem::path Path(std::string_view relative);
};

} // namespace Platform
