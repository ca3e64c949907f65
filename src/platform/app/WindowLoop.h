#pragma once
// The windowed main loop (SDL window, GL context, input, presentation).
#include "platform/app/CommandLine.h"

namespace Platform {

class Engine;

class WindowLoop {
public:
    // False when this build or machine cannot open a window (the reason in Window::LastError()).
    // Opens the window (hidden) at the size the options ask for. It touches SDL, GL and the render
    // module's flag of a current context only, nothing else of the engine or its modules, so a
    // start may load its scene on another thread meanwhile.
    static bool Available(const CommandLine& options);
    // Runs until the window closes (or --frames frames have been shown); returns the exit status.
    static int Run(Engine& engine, const CommandLine& options);
};

} // namespace Platform
