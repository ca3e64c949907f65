#pragma once
// The windowed main loop (SDL window, GL context, input, presentation).
#include "platform/app/CommandLine.h"

namespace Platform {

class Engine;

class WindowLoop {
public:
    // False when this build or machine cannot open a window; the app then runs headless. Opens
    // the window (hidden) at the size the options ask for.
    static bool Available(const CommandLine& options);
    // Runs until the window closes (or --frames frames have been shown); returns the exit status.
    static int Run(Engine& engine, const CommandLine& options);
};

} // namespace Platform
