#include "platform/app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace Platform {

namespace {
template <class T> bool ParseInt(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}
} // namespace

const char* CommandLine::Usage() {
    return "usage: towertint [--scene Entry|Tutorial|Main] [--headless] [--frames N] [--dt SECONDS] [--seed "
           "N]\n"
           "                 [--autopilot] [--settings FILE] [--screenshot FILE.png] [--report FILE.json]\n"
           "                 [--window WxH] [--fullscreen] [--frame-steps K] [--verbose] [--assets DIR]\n"
           "                 [--help] [--version]\n";
}

bool CommandLine::Parse(const std::vector<std::string>& args, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + ": expected a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version") {
            version = true;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--autopilot") {
            autopilot = true;
        } else if (a == "--fullscreen") {
            fullscreen = true;
        } else if (a == "--verbose") {
            verbose = true;
        } else if (a == "--scene") {
            if (!value(scene))
                return false;
        } else if (a == "--settings") {
            if (!value(settingsFile))
                return false;
        } else if (a == "--screenshot") {
            if (!value(screenshotFile))
                return false;
        } else if (a == "--report") {
            if (!value(reportFile))
                return false;
        } else if (a == "--assets") {
            if (!value(assetsDir))
                return false;
        } else if (a == "--frames") {
            long long n = 0;
            if (!value(v))
                return false;
            if (!ParseInt(v, n) || n < 0) {
                error = "--frames: expected a whole number of 0 or more, got \"" + v + "\"";
                return false;
            }
            frames = n;
        } else if (a == "--seed") {
            std::uint64_t n = 0;
            if (!value(v))
                return false;
            if (!ParseInt(v, n)) {
                error = "--seed: expected a whole number of 0 or more, got \"" + v + "\"";
                return false;
            }
            seed = n;
        } else if (a == "--dt") {
            if (!value(v))
                return false;
            char* end = nullptr;
            const double d = std::strtod(v.c_str(), &end);
            if (end != v.c_str() + v.size() || !std::isfinite(d) || d <= 0.0 || d > 1.0) {
                error = "--dt: expected seconds in (0, 1], got \"" + v + "\"";
                return false;
            }
            dt = static_cast<float>(d);
        } else if (a == "--frame-steps") {
            int n = 0;
            if (!value(v))
                return false;
            if (!ParseInt(v, n) || n < 1 || n > 1000) {
                error = "--frame-steps: expected a whole number of 1..1000, got \"" + v + "\"";
                return false;
            }
            frameSteps = n;
        } else if (a == "--window") {
            if (!value(v))
                return false;
            const std::size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) ||
                w < 64 || h < 64 || w > 16384 || h > 16384) {
                error = "--window: expected WIDTHxHEIGHT of 64..16384, got \"" + v + "\"";
                return false;
            }
            windowWidth = w;
            windowHeight = h;
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    return true;
}

} // namespace Platform
