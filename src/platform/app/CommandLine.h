#pragma once
// The program's options:
//   towertint [--scene NAME] [--headless] [--frames N] [--dt SECONDS] [--seed N] [--autopilot]
//             [--settings FILE] [--screenshot FILE.png] [--report FILE.json] [--window WxH]
//             [--fullscreen] [--verbose] [--assets DIR] [--help] [--version]
//             [--frame-steps K]
// (Help() describes each one.)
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

    // Bounds: the longest fixed-frame run (about 4.6 hours of game time at 1/60 s), and the
    // shortest step (a smaller one would make a run of any length show no motion at all).
    static constexpr long long kMaxFrames = 1000000;
    static constexpr float kMinDt = 0.0001f;

    // Parses argv ("--opt value" or "--opt=value"); on a bad option returns false with a one-line
    // message in `error`.
    bool Parse(const std::vector<std::string>& args, std::string& error);
    // The short synopsis (after a bad option) and the whole description (--help).
    static const char* Usage();
    static const char* Help();
};

} // namespace Platform
