#pragma once
// The program's options:
//   towertint [--scene Entry|Tutorial|Main] [--headless] [--frames N] [--dt SECONDS] [--seed N]
//             [--autopilot] [--settings FILE] [--screenshot FILE.png] [--report FILE.json]
//             [--window WxH] [--fullscreen] [--verbose] [--assets DIR] [--help] [--version]
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct CommandLine {
    std::string scene = "Entry";
    bool headless = false;
    std::optional<long long> frames;
    float dt = 1.0f / 60.0f;
    std::optional<std::uint64_t> seed;
    bool autopilot = false;
    std::string settingsFile;
    std::string screenshotFile;
    std::string reportFile;
    std::string assetsDir;
    // 0: the default portrait window fitted to the display.
    int windowWidth = 0;
    int windowHeight = 0;
    bool fullscreen = false;
    bool verbose = false;
    bool help = false;
    bool version = false;

    // Parses argv; on a bad option returns false with a one-line message in `error`.
    bool Parse(const std::vector<std::string>& args, std::string& error);
    static const char* Usage();
};

} // namespace Platform
