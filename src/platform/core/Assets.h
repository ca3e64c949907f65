#pragma once
// Where the game's data files live (scenes, templates, animation, nicknames).
#include <filesystem>
#include <string_view>

namespace Platform {

class Assets {
public:
    // The assets folder: set by the app (--assets, or TOWERTINT_ASSETS), otherwise the folder the
    // build was configured with.
    static const std::filesystem::path& Root();
    static void SetRoot(std::filesystem::path root);
    // Root() / relative.
    static std::filesystem::path Path(std::string_view relative);
};

} // namespace Platform
