#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the engine once per frame
// (step 5 of Engine::Tick). Inside a routine:
//   co_await NextFrame{};        resumes on the next frame
//   co_await Seconds{0.2f};      resumes on the first frame at or after 0.2 s of scaled game time
//   co_await While{[&]{...}};    checked now, then once per frame; resumes when it is false
//   co_await OtherRoutine();     starts it at once (same frame) and resumes when it has ended
//   co_await handle;             waits for an already started routine to end
// A routine's frame is allocated once when it is created; waiting and resuming allocate nothing.
// Frames are taken from, and given back to, free lists by size, so that routines started again
// and again during play (animations, decisions, paths) stop reaching the heap once warm.
#include "platform/core/Coroutine.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace Platform {

class Component;
class RoutineScheduler;

struct NextFrame {};
struct Seconds {
    float value;
};
template <class F> struct While { F condition; };
template <class F> While(F) -> While<F>;

// Names a started routine. Copyable; reads as not running once the routine ended or was stopped.
struct RoutineHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0; // 0: none
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
};

class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    enum class Wait : std::uint8_t { None, Frame, Time, Predicate, Child };

    struct promise_type {
        Wait wait = Wait::None;
        bool done = false;
        std::uint64_t waitFrame = 0;
        double until = 0;
        bool (*predicate)(void*) = nullptr;
        void* predicateContext = nullptr;
        RoutineHandle child{};
        bool stopped = false;
        Handle continuation{}; // the routine waiting for this one to end
        // Set when this routine has ended and woken its continuation: the scheduler resumes that
        // one as soon as this one has suspended (at once, in the same frame). Resuming it from
        // the scheduler rather than from inside this routine keeps the stack flat and needs no
        // tail calls, which not every target has.
        Handle resumeNext{};
        Component* owner = nullptr;
        RoutineHandle self{};

        // The coroutine frame, from the free lists (see Routine.cpp).
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        struct SimpleAwaiter {
            bool ready;
            bool await_ready() const noexcept { return ready; }
            void await_suspend(coro::coroutine_handle<>) noexcept {}
            void await_resume() noexcept {}
        };
        SimpleAwaiter await_transform(NextFrame);
        SimpleAwaiter await_transform(Seconds s);
        template <class F> struct PredicateAwaiter {
            promise_type* promise;
            F condition;
            bool await_ready() { return !condition(); }
            void await_suspend(coro::coroutine_handle<>) noexcept {
                promise->wait = Wait::Predicate;
                promise->predicate = [](void* c) { return (*static_cast<F*>(c))(); };
                promise->predicateContext = &condition;
            }
            void await_resume() noexcept { promise->wait = Wait::None; }
        };
        template <class F> PredicateAwaiter<F> await_transform(While<F> w) {
            return PredicateAwaiter<F>{this, std::move(w.condition)};
        }
        SimpleAwaiter await_transform(Routine&& inner);
        SimpleAwaiter await_transform(RoutineHandle other);
    };

    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    // A routine that was never started is simply discarded.
    ~Routine() {
        if (handle_)
            handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

} // namespace Platform
