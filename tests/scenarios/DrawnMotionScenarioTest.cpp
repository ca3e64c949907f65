// A minute of the main map played by the autopilot at 60 frames a second, watched as the
// window draws it: while the player's crowd walks, its drawn leader moves on every frame. The
// simulated pose, which steps at the physics rate, stands still in about one frame of six.
#include "platform/render/DrawnPose.h"
#include "scenarios/SoakMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using Platform::Vec3;

float Flat(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

TEST(DrawnMotionScenario, TheWalkingLeaderIsDrawnMovingOnEveryFrame) {
    Soak::Match match(3);
    ASSERT_TRUE(match.loaded()) << match.loadError();
    Platform::Engine& engine = match.engine();

    constexpr int kFrames = 60 * 60;
    std::vector<Vec3> simulated, drawn;
    for (int i = 0; i < kFrames; ++i) {
        engine.Tick(1.0f / 60.0f);
        const auto* roster = Gameplay::ContestantBase::ContestantManager::instance.Get();
        const auto* leader =
            roster && !roster->contestans.empty() ? roster->contestans[0]->LeaderRagdoll() : nullptr;
        ASSERT_NE(leader, nullptr);
        const Platform::Transform& t = leader->transform();
        simulated.push_back(t.position());
        drawn.push_back(Platform::DrawnShiftOf(t, Platform::Time::fixedStepFraction()).Apply(t.position()));
    }
    // Walking frames: the leader covers at least 0.15 units in the three frames before and in the
    // three after (so not the first frames of a start, which the drawing shows a step late).
    int walking = 0, frozenSimulated = 0, frozenDrawn = 0;
    for (int i = 3; i + 3 < kFrames; ++i) {
        const auto at = [&](int f) { return simulated[static_cast<std::size_t>(f)]; };
        if (Flat(at(i - 3), at(i)) < 0.15f || Flat(at(i), at(i + 3)) < 0.15f)
            continue;
        ++walking;
        const auto k = static_cast<std::size_t>(i);
        frozenSimulated += Flat(simulated[k - 1], simulated[k]) < 1e-5f;
        frozenDrawn += Flat(drawn[k - 1], drawn[k]) < 1e-5f;
    }
    std::printf("walking frames %d: simulated pose frozen in %d (%.1f %%), drawn pose frozen in %d\n",
                walking, frozenSimulated, 100.0 * frozenSimulated / std::max(1, walking), frozenDrawn);
    ASSERT_GT(walking, 600) << "the autopilot walks for a good part of the minute";
    EXPECT_GT(frozenSimulated, walking / 10) << "the physics rate leaves frames without a step";
    EXPECT_EQ(frozenDrawn, 0);
}

} // namespace
