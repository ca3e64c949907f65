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
    // With --autopilot and no --frames, runs until a module asks to end (LaunchOptions::RequestExit)
    // or kDrivenRunFrameLimit frames have passed.
    static int RunHeadless(Engine& engine, const CommandLine& options);
    // Writes the --report file (nothing without the option); false with a message on failure.
    static bool WriteReport(Engine& engine, const CommandLine& options, bool windowed);

    static constexpr long long kDrivenRunFrameLimit = 100000;
};

} // namespace Platform
