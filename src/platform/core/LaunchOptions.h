#pragma once
// What the program was started with, for the modules that care: whether a built-in driver (an
// autopilot) is to play, and where the run's report goes. The app sets it before it makes the
// modules; tests set it directly. A module may also ask the program to end after the current
// frame (a driver that has played its run to the end).
#include <string>
#include <utility>

namespace Platform {

struct LaunchOptions {
    bool autopilot = false;
    // Empty: no report is written.
    std::string reportFile;
    // No window: frames of a fixed step, no rendering.
    bool headless = true;

    static const LaunchOptions& Current() { return Stored(); }
    static void Set(LaunchOptions options) { Stored() = std::move(options); }

    // The headless loop and the window loop stop after the frame in which this was called.
    static void RequestExit() { exitRequested_ = true; }
    static bool ExitRequested() { return exitRequested_; }
    static void ClearExitRequest() { exitRequested_ = false; }

private:
    static LaunchOptions& Stored() {
        static LaunchOptions options;
        return options;
    }
    static inline bool exitRequested_ = false;
};

} // namespace Platform
