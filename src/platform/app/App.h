#pragma once
// The program: command line, the shared random seed, the settings store, the engine with every
// registered module, then the headless loop or the window loop.
#include "platform/app/CommandLine.h"

namespace Platform {

class Engine;

class App {
public:
    static int Main(int argc, char** argv);
    // Runs `frames` frames of `dt` seconds without a window and prints the summary line.
    static int RunHeadless(Engine& engine, const CommandLine& options);
};

} // namespace Platform
