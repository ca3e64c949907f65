#pragma once
// A scratch folder for one fuzzing process: "<base>/<prefix><pid>". A fuzzer stopped by a crash or
// by its time limit cannot always clean up after itself, so folders left by processes that no
// longer exist are removed when the next one starts.
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <signal.h>
#include <unistd.h>

namespace Fuzz {

inline std::filesystem::path MakeScratchFolder(const std::filesystem::path& base, const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        long pid = 0;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        const auto [end, error] = std::from_chars(first, last, pid);
        if (error != std::errc() || end != last || pid <= 0)
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), ec);
    }
    const fs::path folder = base / (prefix + std::to_string(static_cast<long>(::getpid())));
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    return folder;
}

inline void WriteFile(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace Fuzz
