/*
 * Turns the argument list into CommandLine fields and holds the two texts that describe the
 * options. Parse walks the arguments once, and small helpers shared by its branches fetch a value,
 * refuse an empty path or set a flag. Numbers are read into locals and checked against their range
 * before a field changes. The first problem ends the walk with one message in error; the rule that
 * involves two options is checked after the walk.
 */
#include "platform/app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace Platform {

namespace {
// Accepts s only when the whole text is one number that fits T: "12x" stops before the end and
// fails, as do empty text, a leading space or '+', and overflow.
template <class T> bool ParseInt(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// "--name" or "-h"; "-1" is a (negative) value.
bool IsOption(const std::string& s) {
    // Needs more than two characters, so a bare "--" counts as a value.
    return (s.size() > 2 && s[0] == '-' && s[1] == '-') || s == "-h";
}
} // namespace

const char* CommandLine::Usage() {
    return "usage: towertint [--scene NAME] [--headless] [--frames N] [--dt SECONDS] [--seed N] "
           "[--autopilot]\n"
           "                 [--settings FILE] [--screenshot FILE.png] [--report FILE.json] [--window WxH]\n"
           "                 [--fullscreen] [--frame-steps K] [--verbose] [--assets DIR] [--help] "
           "[--version]\n"
           "Options take their value as the next argument or after '=' (--frames=600).\n";
}

// The defaults and ranges are typed into this text by hand, so a changed bound in Parse or default
// in the struct has to be changed here as well.
const char* CommandLine::Help() {
    return "Towertint: steer your crowd, collect paint and capture the most tower floors in 180 seconds.\n"
           "\n"
           "Options:\n"
           "  --scene NAME         start in this scene (default Entry: the tutorial on the first launch,\n"
           "                       then the match); the scenes are the files of the assets' scenes folder\n"
           "                       (Entry, Tutorial, Main)\n"
           "  --headless           no window: run frames of a fixed step and print one summary line\n"
           "  --frames N           run N frames, then end (0..1000000; default 600 headless, or until the\n"
           "                       autopilot ends the run; a window runs until closed)\n"
           "  --dt SECONDS         the step of each frame of a fixed-frame run (0.0001..1; default 1/60)\n"
           "  --seed N             seed of the shared random source, for a reproducible run\n"
           "  --autopilot          a built-in bot plays the whole game (start, tutorial, match)\n"
           "  --settings FILE      keep the settings store in FILE (default: the user data folder,\n"
           "                       ~/.local/share/Towertint/towertint/settings.json); a symlink to a\n"
           "                       regular file updates that file\n"
           "  --screenshot FILE    save the last frame drawn as a PNG (needs a window, not --headless)\n"
           "  --report FILE        write a JSON report of the run when the program ends\n"
           "  --window WxH         window size in pixels (64..16384 each)\n"
           "  --fullscreen         start in full screen\n"
           "  --frame-steps K      each shown frame steps the engine K times by --dt (1..1000; the "
           "browser's\n"
           "                       animation frames come at the display's pace, tests run faster that way)\n"
           "  --verbose            more messages on stderr\n"
           "  --assets DIR         read scenes, templates, animation and nickname lists from DIR\n"
           "  --help               this text\n"
           "  --version            the program's version\n"
           "Files the program writes (--report, --screenshot, --settings) are new files or regular files;\n"
           "a folder, device, FIFO or socket at the path is refused.\n"
           "\n"
           "Environment:\n"
           "  TOWERTINT_ASSETS     the assets folder when --assets is not given\n"
           "\n"
           "Controls:\n"
           "  touch or mouse       press in the lower part of the screen and drag: the crowd walks that way\n"
           "  W A S D, arrow keys  walk; gamepad: the left stick\n"
           "  Enter, Space         press the visible card's main button (START, PLAY, CONTINUE, PLAY "
           "AGAIN);\n"
           "                       gamepad A or Start; in the name box Enter finishes the name\n"
           "  Esc                  pause (continue, restart, quit); gamepad Back or B\n"
           "  F11                  full screen on and off\n"
           "  F3                   the debug view on and off\n"
           "  F5                   paint the next floor (only while the debug view is on)\n";
}

// args must start with the first option, not the program name, since element 0 is parsed like the
// others. Fields are set as the walk goes: a repeated option keeps its last value, and after a
// false return the options before the bad one are already stored.
bool CommandLine::Parse(const std::vector<std::string>& args, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        // "--opt=value" is the same as "--opt value".
        std::optional<std::string> inlineValue;
        if (a.rfind("--", 0) == 0) {
            // Splits at the first '=', so --report=a=b.json gives the path a=b.json.
            if (const std::size_t eq = a.find('='); eq != std::string::npos) {
                inlineValue = a.substr(eq + 1);
                a.resize(eq);
            }
        }
        // Fetches the option's value. An inline one is taken as it stands, even when empty; taking
        // the next argument moves i, so the loop does not read it again as an option.
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
            } else if (i + 1 >= args.size()) {
                error = a + ": expected a value";
                return false;
            } else if (IsOption(args[i + 1])) {
                // "--screenshot --headless" is a forgotten value, not a file named "--headless";
                // such a name can still be given as --screenshot=--headless.
                error = a + ": expected a value, got the option \"" + args[i + 1] + "\"";
                return false;
            } else {
                out = args[++i];
            }
            return true;
        };
        auto path = [&](std::string& out) {
            if (!value(out))
                return false;
            // An empty path field means the option was not given, as the --screenshot check at the
            // end relies on, so an empty path is refused here.
            if (out.empty()) {
                error = a + ": expected a path, got an empty one";
                return false;
            }
            return true;
        };
        auto flag = [&](bool& out) {
            // --headless=no is an error; otherwise it would switch the flag on.
            if (inlineValue) {
                error = a + ": takes no value, got \"" + *inlineValue + "\"";
                return false;
            }
            out = true;
            return true;
        };
        std::string v;
        // Carries the result of flag, value and path to the check after the chain; the branches
        // that read numbers return false on their own.
        bool ok = true;
        if (a == "--help" || a == "-h") {
            ok = flag(help);
        } else if (a == "--version") {
            ok = flag(version);
        } else if (a == "--headless") {
            ok = flag(headless);
        } else if (a == "--autopilot") {
            ok = flag(autopilot);
        } else if (a == "--fullscreen") {
            ok = flag(fullscreen);
        } else if (a == "--verbose") {
            ok = flag(verbose);
        } else if (a == "--scene") {
            ok = value(scene);
        } else if (a == "--settings") {
            ok = path(settingsFile);
        } else if (a == "--screenshot") {
            ok = path(screenshotFile);
        } else if (a == "--report") {
            ok = path(reportFile);
        } else if (a == "--assets") {
            ok = path(assetsDir);
        } else if (a == "--frames") {
            long long n = 0;
            if (!value(v))
                return false;
            // 0 is allowed and differs from leaving the option out, because frames is an optional.
            if (!ParseInt(v, n) || n < 0 || n > kMaxFrames) {
                error = "--frames: expected a whole number in 0.." + std::to_string(kMaxFrames) + ", got \"" +
                        v + "\"";
                return false;
            }
            frames = n;
        } else if (a == "--seed") {
            std::uint64_t n = 0;
            if (!value(v))
                return false;
            // The unsigned type does the range check: -1 and anything above 18446744073709551615
            // fail in ParseInt.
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
            // The step is kept as a float: the bound is checked on what will be stepped.
            const float step = static_cast<float>(d);
            // strtod stops at the first character it cannot use, so end must reach the end of the
            // text: "0.5s" fails. Empty text is tested apart because its start and end coincide.
            // The bounds apply after rounding to float, so 1.00000001 becomes 1.0f and passes.
            if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(d) || !(step >= kMinDt) ||
                !(step <= 1.0f)) {
                error = "--dt: expected seconds in 0.0001..1, got \"" + v + "\"";
                return false;
            }
            dt = step;
        } else if (a == "--frame-steps") {
            int n = 0;
            if (!value(v))
                return false;
            // 0 is refused because a shown frame draws in its last step, so it needs at least one.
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
            // 1280x720 splits into 1280 and 720. A second x, as in 1x2x3, or a missing side leaves
            // text that ParseInt refuses. Both sides go into locals, so the size fields change
            // together or not at all.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) ||
                w < 64 || h < 64 || w > 16384 || h > 16384) {
                error = "--window: expected WIDTHxHEIGHT of 64..16384, got \"" + v + "\"";
                return false;
            }
            windowWidth = w;
            windowHeight = h;
        } else {
            // i has not moved here, so args[i] is still the full text, including any "=value" cut
            // from a.
            error = "unknown option \"" + args[i] + "\"";
            return false;
        }
        if (!ok)
            return false;
    }
    // Checked after the loop because the two options may come in either order.
    if (headless && !screenshotFile.empty()) {
        error = "--screenshot needs a window: it cannot be used with --headless";
        return false;
    }
    return true;
}

} // namespace Platform
