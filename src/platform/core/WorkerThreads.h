#pragma once
// Threads kept waiting for work handed out later. Starting a thread takes the dynamic loader's
// lock, which a thread loading a library holds all along (the GL driver, as a window opens, for
// tens of milliseconds), so a start makes its threads before opening the window and work handed
// out while the window opens begins at once. Work handed out with no thread waiting gets a new
// one, which then waits for more in its turn. The threads end at StopAll or at program exit.
//
// The browser build has one thread: Run runs the job in the call.
#include <functional>

namespace Platform {

class WorkerThreads {
public:
    // Makes threads until `count` wait for work (none made in the browser).
    static void Reserve(int count);
    // Runs `job` on a waiting thread, or on a new one when none waits.
    static void Run(std::function<void()> job);
    // Threads now waiting for work.
    static int Waiting();
    // Waits for the jobs handed out to end, then ends the threads.
    static void StopAll();
};

} // namespace Platform
