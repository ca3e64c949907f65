#include "platform/core/Assets.h"

#include <cstdlib>

#ifndef TT_ASSET_DIR
#define TT_ASSET_DIR "assets"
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
std::filesystem::path Assets::Path(std::string_view relative) {
    return RootStorage() / relative;
}

} // namespace Platform
