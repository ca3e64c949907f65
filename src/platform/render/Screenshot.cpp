#include "platform/render/Screenshot.h"

#include "platform/core/DataFile.h"

#include <cstdio>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace Platform {

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return false;
    // Only a new path or a regular file is written: never a device node, folder or link.
    std::filesystem::path target;
    std::string problem;
    if (!DataFile::CheckOutputPath(path, DataFile::Symlinks::Refuse, target, problem)) {
        std::fprintf(stderr, "towertint: screenshot %s: %s\n", path.c_str(), problem.c_str());
        return false;
    }
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

} // namespace Platform
