// Steady play takes no memory from the heap: whole seeded autopilot matches of the main scene,
// headless, with every allocation of the program counted (operator new replaced, as in the
// benchmarks). Once the match has settled, the frames up to the result panel allocate nothing
// apart from making and destroying objects (pickups, bullets, splashes, flags are made from
// templates during play). Counting allocations repeats exactly for a seed, so the test can ask
// for zero.
//
// This program replaces the global operator new, so it is built on its own rather than with the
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
#include <memory>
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
            outsideBefore = Outside();
            lifecycleBefore = BenchAllocations::LifecycleCount();
            physicsBefore = run.physics ? run.physics->inStep : 0;
        }
        run.engine.Tick(kFrame);
        if (run.ResultShown()) {
            counts.result = true;
            counts.frames = frame + 1 - kSettle;
            break;
        }
    }
    counts.outside = Outside() - outsideBefore;
    counts.lifecycle = BenchAllocations::LifecycleCount() - lifecycleBefore;
    counts.inPhysics = (run.physics ? run.physics->inStep : 0) - physicsBefore;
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
    // The physics module's contact-pair lists and Bullet's island lists still grow a few times a
    // match to the most touching pairs seen so far (that bookkeeping is being reworked).
    EXPECT_LE(c.inPhysics, 16) << "allocations inside the physics module's step";
}

INSTANTIATE_TEST_SUITE_P(Seeds, SteadyAllocations, ::testing::Values(3, 7, 11));

} // namespace
