/*
 * Keeps a single asset root for the whole process and joins relative paths onto it. The root is
 * chosen on first use, from a non-empty TOWERTINT_ASSETS or else the compiled-in folder, and
 * SetRoot or UseInstalledBeside can replace it later. Paths already handed out do not follow such
 * a change, so the root has to be settled before assets are looked up.
 */
#include "platform/core/Assets.h"

#include <cstdlib>

#ifndef TT_ASSET_DIR
#define TT_ASSET_DIR "assets"
#endif
#ifndef TT_ASSETS_FROM_BIN
#define TT_ASSETS_FROM_BIN "../share/towertint/assets"
#endif

namespace Platform {

namespace {
std::filesystem::path& RootStorage() {
    static std::filesystem::path root = [] {
        if (const char* env = std::getenv("TOWERTINT_ASSETS"); env && *env)
            return std::filesystem::path(env);
        return std::filesystem::path(TT_ASSET_DIR);
    }();
    return root;
}
} // namespace

const std::filesystem::path& Assets::Root() {
    return RootStorage();
}
void Assets::SetRoot(std::filesystem::path root) {
    RootStorage() = std::move(root);
}
std::filesystem::path Assets::InstalledBeside(const std::filesystem::path& programFolder) {
    // Works on the text alone, without touching the disk: with the default setting "/opt/x/bin"
    // gives "/opt/x/share/towertint/assets".
    return (programFolder / TT_ASSETS_FROM_BIN).lexically_normal();
}

bool Assets::UseInstalledBeside(const std::filesystem::path& programFolder) {
    if (const char* env = std::getenv("TOWERTINT_ASSETS"); env && *env)
        return false;
    const std::filesystem::path installed = InstalledBeside(programFolder);
    std::error_code ec;
    // Passing ec makes a file system error count as "not installed" instead of throwing.
    if (!std::filesystem::is_directory(installed / "scenes", ec))
        return false;
    SetRoot(installed);
    return true;
}

std::filesystem::path Assets::Path(std::string_view relative) {
    return RootStorage() / relative;
}

} // namespace Platform
