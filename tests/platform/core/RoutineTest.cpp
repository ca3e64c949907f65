// Routines: each kind of wait, time scale 0, stopping, and the owner's destruction.
#include "platform/core/Engine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Platform;

namespace {

struct Host : Component {};

// GoogleTest builds a new fixture for each test, so no routine or log entry carries over. The time
// scale is set through static calls instead, so a test that changes it sets it back to 1.
class Routines : public ::testing::Test {
protected:
    Host* MakeHost() { return engine.scene().CreateObject("host")->AddComponent<Host>(); }
    Engine engine;
    std::vector<std::string> log;
};

// The suspended coroutine keeps only a reference to the log, so the log must outlive the routine.
Routine Waits(std::vector<std::string>& log) {
    log.push_back("begin");
    co_await NextFrame{};
    log.push_back("frame");
    co_await Seconds{0.2f};
    log.push_back("seconds");
}

} // namespace

TEST_F(Routines, FirstStretchRunsInsideStartThenOneStepPerResumption) {
    Host* h = MakeHost();
    RoutineHandle r = h->StartRoutine(Waits(log));
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
    EXPECT_TRUE(r.IsRunning());
    engine.Tick(1.0f / 60);
    EXPECT_EQ(log.back(), "frame");
    // The tick above ended the frame wait and ran on into the timed wait, so the 0.2 s begin there
    // and only later frames are counted.
    int frames = 0;
    while (r.IsRunning()) {
        engine.Tick(1.0f / 60);
        ++frames;
    }
    // 0.2 s at 60 fps: the first frame at or after the end is the twelfth.
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(log.back(), "seconds");
}

TEST_F(Routines, SecondsEndOnTheFirstFrameAtOrAfterTheirEnd) {
    // With wait 1.0 and dt 0.3, three frames reach 0.9 and the fourth 1.2, hence 4. The waits 0.2
    // and 0.45 at 1/60 end exactly on a frame, 12 and 27, so rounding in the summed time must not
    // cost another one. A wait of 0 still takes one frame.
    struct Case {
        float wait, dt;
        int frames;
    } cases[] = {
        {0.2f, 1.0f / 60, 12}, {0.45f, 1.0f / 60, 27}, {1.0f, 0.3f, 4}, {0.0f, 0.1f, 1}, {0.25f, 0.1f, 3}};
    for (const auto& c : cases) {
        Engine local;
        Host* h = local.scene().CreateObject("h")->AddComponent<Host>();
        float wait = c.wait;
        // The wait comes in as a parameter because a coroutine copies its parameters into its
        // frame, while captures stay in the lambda object and are lost with it.
        auto routine = [](float w) -> Routine { co_await Seconds{w}; };
        RoutineHandle r = h->StartRoutine(routine(wait));
        int frames = 0;
        // The limit of 1000 turns a wait that does not end into a wrong count instead of a hanging
        // test.
        while (r.IsRunning() && frames < 1000) {
            local.Tick(c.dt);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << "wait " << c.wait << " dt " << c.dt;
    }
}

TEST_F(Routines, TimeScaleZeroHoldsTimedWaitsButNotFrameWaits) {
    Host* h = MakeHost();
    int ticks = 0;
    auto counter = [](int& t) -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++t;
        }
    };
    h->StartRoutine(counter(ticks));
    // The lambda object dies at the end of this statement while its routine is still suspended.
    // That is fine only because it captures nothing.
    RoutineHandle timed = h->StartRoutine([]() -> Routine { co_await Seconds{0.1f}; }());
    // The timed wait is already under way when time stops. The 30 ticks of 0.05 s would be 1.5 s,
    // far beyond its 0.1 s, yet they must add nothing to it.
    Time::SetTimeScale(0);
    for (int i = 0; i < 30; ++i)
        engine.Tick(0.05f);
    EXPECT_TRUE(timed.IsRunning());
    EXPECT_EQ(ticks, 30);
    Time::SetTimeScale(1);
    // The wait still needs its full 0.1 s: this tick brings it to 0.05 and the next one to 0.1,
    // where it ends.
    engine.Tick(0.05f);
    EXPECT_TRUE(timed.IsRunning());
    engine.Tick(0.05f);
    EXPECT_FALSE(timed.IsRunning());
}

TEST_F(Routines, WhileIsCheckedNowAndThenOncePerFrame) {
    Host* h = MakeHost();
    int checks = 0;
    bool hold = true;
    bool done = false;
    auto waiter = [](int& n, bool& holdFlag, bool& d) -> Routine {
        // The condition captures the coroutine's own parameters by reference. They live in the
        // coroutine frame, so they stay valid while it is suspended.
        co_await While{[&] {
            ++n;
            return holdFlag;
        }};
        d = true;
    };
    h->StartRoutine(waiter(checks, hold, done));
    EXPECT_EQ(checks, 1);
    engine.Tick(0.01f);
    engine.Tick(0.01f);
    // One check was made inside StartRoutine and one in each of the two ticks.
    EXPECT_EQ(checks, 3);
    hold = false;
    // The check that finds the condition false also lets the routine go on in the same tick, so no
    // further frame is needed to set the flag.
    engine.Tick(0.01f);
    EXPECT_TRUE(done);
    // A condition already false does not wait at all.
    bool immediate = false;
    bool no = false;
    h->StartRoutine(waiter(checks, no, immediate));
    EXPECT_TRUE(immediate);
}

TEST_F(Routines, AwaitingAnotherRoutineStartsItAtOnceAndResumesWhenItEnds) {
    Host* h = MakeHost();
    auto inner = [](std::vector<std::string>& l) -> Routine {
        l.push_back("inner begin");
        co_await NextFrame{};
        co_await NextFrame{};
        l.push_back("inner end");
    };
    auto outer = [&](std::vector<std::string>& l) -> Routine {
        l.push_back("outer begin");
        co_await inner(l);
        // The inner routine waits two frames, so a logged frame count of 2 shows that the outer
        // one went on in the very frame the inner one ended, not a frame later.
        l.push_back("outer after " + std::to_string(Time::frameCount()));
        // An inner routine that ends in its first stretch does not cost a frame.
        co_await [](std::vector<std::string>& ll) -> Routine {
            ll.push_back("instant");
            co_return;
        }(l);
        l.push_back("outer end");
    };
    RoutineHandle r = h->StartRoutine(outer(log));
    EXPECT_EQ(log, (std::vector<std::string>{"outer begin", "inner begin"}));
    engine.Tick(0.01f);
    engine.Tick(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"outer begin", "inner begin", "inner end", "outer after 2",
                                             "instant", "outer end"}));
    EXPECT_FALSE(r.IsRunning());
}

TEST_F(Routines, StoppingEndsTheRoutineAndAnEndedOneIsANoOp) {
    Host* h = MakeHost();
    int n = 0;
    auto loop = [](int& c) -> Routine {
        for (;;) {
            ++c;
            co_await NextFrame{};
        }
    };
    RoutineHandle r = h->StartRoutine(loop(n));
    engine.Tick(0.01f);
    h->StopRoutine(r);
    EXPECT_FALSE(r.IsRunning());
    engine.Tick(0.01f);
    // The loop counts before it waits: 1 inside StartRoutine, 2 in the first tick. The tick after
    // the stop must add nothing.
    EXPECT_EQ(n, 2);
    h->StopRoutine(r); // ended: nothing happens
    RoutineHandle finished = h->StartRoutine([]() -> Routine { co_return; }());
    // The routine has no wait, so it ends inside StartRoutine and the handle comes back already
    // finished.
    EXPECT_FALSE(finished.IsRunning());
    h->StopRoutine(finished);
    EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

TEST_F(Routines, ARoutineMayStopItselfAndOthersWhileRunning) {
    Host* h = MakeHost();
    RoutineHandle self{}, victim{};
    int victimRuns = 0;
    victim = h->StartRoutine([](int& v) -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++v;
        }
    }(victimRuns));
    // The handles are passed by pointer because `self` is assigned only after StartRoutine
    // returns, and the first stretch runs before that. The frame wait at the top puts off reading
    // them until both are set.
    self = h->StartRoutine([](Host* host, RoutineHandle* me, RoutineHandle* other) -> Routine {
        co_await NextFrame{};
        host->StopRoutine(*other);
        host->StopRoutine(*me);
        // Code after the self-stop may still run up to this wait, but the routine must not get
        // past it.
        co_await NextFrame{};
        ADD_FAILURE() << "a stopped routine never resumes";
    }(h, &self, &victim));
    for (int i = 0; i < 4; ++i)
        engine.Tick(0.01f);
    EXPECT_FALSE(self.IsRunning());
    EXPECT_FALSE(victim.IsRunning());
    // The victim may be resumed before or after the routine that stops it in the first tick, so
    // the test accepts 0 or 1 and leaves that order open.
    EXPECT_LE(victimRuns, 1);
}

TEST_F(Routines, DestroyingTheOwnersObjectStopsAllItsRoutines) {
    Host* h = MakeHost();
    Host* other = MakeHost();
    int a = 0, b = 0;
    auto loop = [](int& c) -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++c;
        }
    };
    RoutineHandle r1 = h->StartRoutine(loop(a));
    RoutineHandle r2 = h->StartRoutine(loop(a));
    RoutineHandle r3 = other->StartRoutine(loop(b));
    engine.Tick(0.01f);
    // Destruction waits for the end of the frame, so the next tick still resumes both routines of
    // this owner: `a` goes from 2 to 4 and then stays, while `b` counts all three ticks.
    Destroy(&h->gameObject());
    engine.Tick(0.01f);
    engine.Tick(0.01f);
    EXPECT_FALSE(r1.IsRunning());
    EXPECT_FALSE(r2.IsRunning());
    EXPECT_TRUE(r3.IsRunning());
    EXPECT_EQ(a, 4); // two routines, two frames before destruction
    EXPECT_EQ(b, 3);
}

TEST_F(Routines, DelayedCallsRunAfterTheirTimeUnlessTheOwnerIsGone) {
    Host* h = MakeHost();
    Host* doomed = MakeHost();
    int calls = 0, doomedCalls = 0;
    h->Invoke([&] { ++calls; }, 0.5f);
    doomed->Invoke([&] { ++doomedCalls; }, 0.3f); // its object goes at the end of this frame
    // The doomed call would be due at 0.3 s, well within the five ticks below, so its count stays
    // 0 only because its owner is gone.
    Destroy(&doomed->gameObject());
    int frames = 0;
    while (calls == 0 && frames < 100) {
        engine.Tick(0.1f);
        ++frames;
    }
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(doomedCalls, 0);
    Time::SetTimeScale(0);
    h->Invoke([&] { ++calls; }, 0.1f);
    for (int i = 0; i < 10; ++i)
        engine.Tick(0.1f);
    EXPECT_EQ(calls, 1) << "held while time stands still";
    Time::SetTimeScale(1);
    // The ten ticks at scale 0 did not shorten the 0.1 s delay, and one tick at scale 1 covers it
    // whole.
    engine.Tick(0.1f);
    EXPECT_EQ(calls, 2);
}

TEST_F(Routines, StoppingARoutineThatWaitsForAnotherStopsBothFromOutsideAnyRoutine) {
    auto inner = [](int& n) -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++n;
        }
    };
    // The closure refers to `inner`, so both lambdas are named locals outside the case loop and
    // outlive the routines made from them.
    auto outer = [&](int& n) -> Routine {
        co_await inner(n);
        ADD_FAILURE() << "the outer routine never goes on after being stopped";
    };
    struct Case {
        const char* how;
        bool destroyOwner;
    } cases[] = {{"stop through the handle", false}, {"destroy the owner", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Host* h = MakeHost();
        int n = 0;
        RoutineHandle r = h->StartRoutine(outer(n));
        engine.Tick(0.01f);
        // An awaited routine counts as running in its own right: one StartRoutine call gives two,
        // the outer and the inner.
        ASSERT_EQ(engine.routines().RunningCount(), 2u);
        if (c.destroyOwner) {
            Destroy(&h->gameObject());
        } else {
            h->StopRoutine(r);
        }
        engine.Tick(0.01f);
        engine.Tick(0.01f);
        EXPECT_FALSE(r.IsRunning());
        EXPECT_EQ(engine.routines().RunningCount(), 0u);
        // The first tick makes `n` 1. Destroying the owner may leave the routines one more frame,
        // hence the bound of 2 for both cases.
        EXPECT_LE(n, 2);
    }
}

namespace {
// Awaits a routine `depth` levels deep; the innermost waits one frame. Each level logs when it
// goes on after its child.
Routine Nest(int depth, std::vector<int>& resumed) {
    if (depth == 0) {
        co_await NextFrame{};
    } else {
        // Every level is a routine of its own: Nest(2) makes three, which log 0, 1, 2 as the wait
        // ends and control goes back up.
        co_await Nest(depth - 1, resumed);
    }
    resumed.push_back(depth);
}
} // namespace

TEST_F(Routines, ANestThatEndsTogetherResumesEveryParentInTheSameFrameInnermostFirst) {
    // Each parent goes on in the frame its child ended in, innermost first, however long the chain
    // (the scheduler hands over from one to the next).
    for (const int depth : {1, 3, 200}) {
        Host* h = MakeHost();
        std::vector<int> resumed;
        RoutineHandle r = h->StartRoutine(Nest(depth, resumed));
        // StartRoutine has already gone down through all levels to the innermost wait, but no
        // level has got past its child yet.
        EXPECT_TRUE(resumed.empty());
        EXPECT_TRUE(r.IsRunning());
        engine.Tick(0.01f);
        ASSERT_EQ(resumed.size(), static_cast<std::size_t>(depth) + 1) << "depth " << depth;
        for (int k = 0; k <= depth; ++k)
            ASSERT_EQ(resumed[static_cast<std::size_t>(k)], k) << "depth " << depth;
        EXPECT_FALSE(r.IsRunning());
    }
}
