#pragma once
// Keeps the running routines of the engine, in the order they were started, and resumes the
// ones whose wait is over once per frame. Slots are reused; a handle's generation tells a
// reused slot from the routine it named.
#include "platform/core/Routine.h"

#include <vector>

namespace Platform {

class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    static RoutineScheduler* Current() { return current_; }

    // Runs the routine's first stretch and keeps it if it did not end there.
    RoutineHandle Start(Component& owner, Routine routine);
    bool IsRunning(RoutineHandle h) const;
    void Stop(RoutineHandle h);
    void StopAllOwnedBy(const Component* owner);
    void StopAll();
    // Resumes every routine whose wait is over for this frame and time.
    void ResumeReady(std::uint64_t frame, double time);
    std::size_t RunningCount() const { return running_; }
    void Reserve(std::size_t n);

    // Used by the awaiters.
    Routine::promise_type* PromiseOf(RoutineHandle h) const;

private:
    struct Slot {
        Routine::Handle handle{};
        std::uint32_t generation = 1;
        bool inUse = false;
    };
    // Resumes a routine, then each routine its ending woke, in turn (frames stay alive: depth_ > 0).
    static void Resume(Routine::Handle h);
    // Destroys the frames of routines that ended or were stopped; only outside any routine.
    void Collect();
    // Marks a routine (and the one it waits for) stopped, without destroying any frame.
    void MarkStopped(RoutineHandle h);
    bool ReadyToResume(Routine::promise_type& p, std::uint64_t frame, double time) const;

    static inline RoutineScheduler* current_ = nullptr;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> order_;
    std::size_t running_ = 0;
    bool compactPending_ = false;
    int depth_ = 0; // > 0 while a routine runs: frames are then not destroyed
};

} // namespace Platform
