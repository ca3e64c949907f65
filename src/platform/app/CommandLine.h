#pragma once
// The program's options:
//   towertint [--scene Entry|Tutorial|Main] [--headless] [--frames N] [--dt SECONDS] [--seed N]
//             [--autopilot] [--settings FILE] [--screenshot FILE.png] [--report FILE.json]
//             [--window WxH] [--fullscreen] [--frame-steps K] [--verbose] [--assets DIR] [--help]
//             [--version]
// --frame-steps K: each shown frame steps the engine K times by --dt (the browser's animation
// frames come at the display's pace; tests run a whole match faster that way).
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
    std::optional<int> frameSteps;
    bool verbose = false;
    bool help = false;
    bool version = false;

    // Parses argv; on a bad option returns false with a one-line message in `error`.
    bool Parse(const std::vector<std::string>& args, std::string& error);
    static const char* Usage();
};

} // namespace Platform
