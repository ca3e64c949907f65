// Steady play takes no memory from the heap: whole seeded autopilot matches of the main scene,
// headless, with every allocation of the program counted (the C library's allocation calls and
// operator new replaced, as in the benchmarks, so Bullet's own memory is counted too). Once the
// match has settled, the frames up to the result panel allocate nothing apart from making and
// destroying objects (pickups, bullets, splashes, flags are made from templates during play).
// Counting allocations repeats exactly for a seed, so the test can ask for zero; the seeds are
// ones whose matches once reached new highs of touching pairs, islands or routines at once late
// in the match.
//
// This program replaces the heap's entry points, so it is built on its own rather than with the
// other scenario tests.
#include "AllocationCounter.h"
#include "HeadlessRun.h"
#include "WrappedModule.h"

#include "match/GameManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/EngineModule.h"
#include "platform/core/Input.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/ObjectLifecycle.h"
#include "platform/core/Random.h"
#include "platform/core/SettingsStore.h"
#include "platform/physics/PhysicsWorld.h"
#include "presentation/LosePanel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrameLimit = 60 * 200;
// The first half minute: the crowds are set up, the first buildings are taken, the lists of
// play reach their working size.
constexpr int kSettle = 60 * 30;

long long Outside() {
    return BenchAllocations::Count() - BenchAllocations::LifecycleCount();
}

// Counts the allocations made inside the physics module's step apart (Bullet's step, the
// module's bookkeeping and the contact calls into game code), without changing it.
class CountedPhysics final : public WrappedModule {
public:
    using WrappedModule::WrappedModule;
    void OnPhysicsStep(float dt) override {
        const long long before = Outside();
        inner_.OnPhysicsStep(dt);
        inStep += Outside() - before;
    }
    long long inStep = 0;
};

struct Counts {
    int frames = 0;
    bool result = false;
    long long outside = 0;   // outside making and destroying objects, whole frames
    long long inPhysics = 0; // of those, inside the physics module's step
    long long lifecycle = 0; // made while objects were made or destroyed (not asked to be zero)
};

Counts PlaySteadyStretch(std::uint64_t seed) {
    Counts counts;
    HeadlessRun<CountedPhysics> run("Main", true, seed);
    EXPECT_TRUE(run.loaded) << run.engine.lastLoadError();
    long long outsideBefore = 0, lifecycleBefore = 0, physicsBefore = 0;
    for (int frame = 0; frame < kFrameLimit; ++frame) {
        if (frame == kSettle) {
            BenchAllocations::StartTrace();
            outsideBefore = Outside();
            lifecycleBefore = BenchAllocations::LifecycleCount();
            physicsBefore = run.physics ? run.physics->inStep : 0;
        }
        // The frame that opens the result panel (its message is made then) ends the stretch
        // uncounted: steady play is over by then.
        const long long outside = Outside(), lifecycle = BenchAllocations::LifecycleCount();
        const long long inPhysics = run.physics ? run.physics->inStep : 0;
        run.engine.Tick(kFrame);
        if (run.ResultShown()) {
            counts.result = true;
            counts.frames = frame - kSettle;
            counts.outside = outside - outsideBefore;
            counts.lifecycle = lifecycle - lifecycleBefore;
            counts.inPhysics = inPhysics - physicsBefore;
            break;
        }
    }
    BenchAllocations::StopTrace();
    // With TT_ALLOC_TRACE=N, where the counted allocations were made.
    BenchAllocations::PrintTrace("steady stretch of the match and its result frame", counts.frames);
    return counts;
}

class SteadyAllocations : public ::testing::TestWithParam<int> {};

TEST_P(SteadyAllocations, FromHalfAMinuteInToTheResultNoFrameAllocatesOutsideMakingObjects) {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer routine frames come from the heap on purpose (a finished routine's
    // frame is then caught when used): the count says nothing about the game.
    GTEST_SKIP() << "routine frames are not pooled under AddressSanitizer";
#endif
    const Counts c = PlaySteadyStretch(static_cast<std::uint64_t>(GetParam()));
    std::printf("seed %d: %d frames counted; %lld allocations outside making objects (%lld of them in "
                "the physics step), %lld while making or destroying objects\n",
                GetParam(), c.frames, c.outside, c.inPhysics, c.lifecycle);
    ASSERT_TRUE(c.result) << "no result panel within " << kFrameLimit << " frames";
    ASSERT_GT(c.frames, 60 * 60) << "the counted stretch is most of the match";
    // Objects are made and destroyed all through the stretch: the counter sees the play.
    EXPECT_GT(c.lifecycle, 0);
    EXPECT_EQ(c.outside - c.inPhysics, 0) << "allocations in game code, animation, routines and the "
                                             "other modules over "
                                          << c.frames << " frames";
    EXPECT_EQ(c.inPhysics, 0) << "allocations inside the physics module's step (Bullet's included) over "
                              << c.frames << " frames";
}

// The counter itself: what C code takes from the heap is counted as what C++ code takes, and
// what is taken while an object is made is counted apart. (Bullet's memory comes through
// malloc; a counter of operator new alone saw none of it.)
TEST(AllocationCounter, CountsTheCLibrarysCallsAndSetsObjectMakingApart) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer only operator new is counted";
#endif
    static void* volatile kept[4];
    struct Case {
        const char* what;
        void* (*allocate)();
        bool making;
    };
    const Case cases[] = {
        {"malloc", [] { return std::malloc(40); }, false},
        {"calloc", [] { return std::calloc(5, 8); }, false},
        {"aligned_alloc", [] { return std::aligned_alloc(64, 128); }, false},
        {"operator new", [] { return ::operator new(40); }, false},
        {"malloc while an object is made", [] { return std::malloc(40); }, true},
    };
    for (const Case& c : cases) {
        const long long all = BenchAllocations::Count(), making = BenchAllocations::LifecycleCount();
        if (c.making) {
            Platform::ObjectLifecycle::Scope scope;
            kept[0] = c.allocate();
        } else {
            kept[0] = c.allocate();
        }
        EXPECT_EQ(BenchAllocations::Count() - all, 1) << c.what;
        EXPECT_EQ(BenchAllocations::LifecycleCount() - making, c.making ? 1 : 0) << c.what;
        if (std::string_view(c.what) == "operator new")
            ::operator delete(kept[0]);
        else
            std::free(kept[0]);
    }
    // Growing a block is a request to the heap as well.
    kept[1] = std::malloc(16);
    const long long before = BenchAllocations::Count();
    kept[1] = std::realloc(kept[1], 4096);
    EXPECT_EQ(BenchAllocations::Count() - before, 1);
    std::free(kept[1]);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SteadyAllocations, ::testing::Values(3, 7, 11, 1, 2, 4, 5, 13, 17));

} // namespace
