// The opponent's movement routines: corners reached by horizontal distance, the 0.2 s refresh
// and its reset for each new corner, standing still through the shooting and walking off
// backwards, roaming turns (rate, sign, overshoot below one step), pauses, the decision period,
// and the restricted-area reports that act only while roaming.
#include "control/OpponentTestScene.h"

#include <gtest/gtest.h>

#include <memory>

namespace OpponentTest {
namespace {

class OpponentRoutines : public ::testing::Test {
protected:
    OpponentRoutines() {
        scene.Ground(-30, -30, 30, 30);
        scene.AddOpponent({0, 0, 0});
        EXPECT_TRUE(scene.BuildNavigation());
        scene.PrepareMotor();
        // The leader stays where the test puts it: nothing hands the vector on, and no body
        // carries it.
        scene.leader->opponentRagdollController = nullptr;
        scene.body->SetEnabled(false);
    }
    static Path PathOf(std::initializer_list<Vec3> corners) {
        Path p;
        for (Vec3 c : corners)
            p.push(c);
        return p;
    }
    OpponentMotor& motor() { return *scene.motor; }
    OpponentScene scene;
};

TEST_F(OpponentRoutines, AnEmptyPathOrCornersAlreadyInReachEndAtOnceWithoutWritingTheVector) {
    scene.StepSeconds(1.0f);
    const Vec3 marker{0, 0, 3};
    const struct {
        const char* name;
        Path path;
    } cases[] = {
        {"empty", PathOf({})},
        {"within the stop distance", PathOf({{0.3f, 0, 0}, {0, 0, -0.4f}, {0.2f, 0, 0.2f}})},
        {"straight above and below", PathOf({{0, 5, 0}, {0.1f, -3, 0}})},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        Access::SetMoveVector(motor(), marker);
        RoutineHandle h = Access::MoveAlongPath(motor(), c.path);
        EXPECT_FALSE(h.IsRunning());
        EXPECT_TRUE(c.path.empty());
        EXPECT_TRUE(motor().MoveVector() == marker);
    }
}

TEST_F(OpponentRoutines, TheVectorIsRefreshedAtMostEveryFifthOfASecondAndNotBeforeTimeExceedsIt) {
    // At game time 0 a newly taken corner counts as refreshed at time 0.
    Path path = PathOf({{10, 0, 0}});
    Access::SetMoveVector(motor(), {0, 0, 7});
    RoutineHandle h = Access::MoveAlongPath(motor(), path);
    float firstWrite = -1;
    while (Time::time() < 1.0f) {
        if (motor().MoveVector() == Vec3(1, 0, 0)) {
            if (firstWrite < 0)
                firstWrite = Time::time();
            // Knock it off again: the next rewrite shows the next refresh.
            Access::SetMoveVector(motor(), {0, 0, 7});
        }
        scene.Step(1);
    }
    EXPECT_GT(firstWrite, 0.2f);
    EXPECT_LT(firstWrite, 0.2f + 2 * kFrame);
    EXPECT_TRUE(h.IsRunning()) << "an unreachable corner is pushed towards for ever";

    // Rewrites come on the first frame after each 0.2 s since the last one.
    std::vector<float> writes;
    Access::SetMoveVector(motor(), {0, 0, 7});
    for (int frame = 0; frame < 60; ++frame) {
        scene.Step(1);
        if (motor().MoveVector() == Vec3(1, 0, 0)) {
            writes.push_back(Time::time());
            Access::SetMoveVector(motor(), {0, 0, 7});
        }
    }
    ASSERT_GE(writes.size(), 4u);
    for (std::size_t i = 1; i < writes.size(); ++i) {
        EXPECT_GT(writes[i] - writes[i - 1], 0.2f - 1e-4f);
        EXPECT_LT(writes[i] - writes[i - 1], 0.2f + kFrame + 1e-4f);
    }
}

TEST_F(OpponentRoutines, EachNewCornerIsWrittenAtOnceAndReachedByHorizontalDistance) {
    scene.StepSeconds(1.0f);
    Path path = PathOf({{10, 4, 0}, {10, -2, 10}, {10.2f, 0, 10.1f}});
    RoutineHandle h = Access::MoveAlongPath(motor(), path);
    EXPECT_TRUE(motor().MoveVector() == Vec3(1, 0, 0)) << "flat, though the corner lies higher";
    scene.Step(3);
    // The leader arrives at the first corner's ground point, 0.05 s after the last refresh.
    scene.leader->transform().SetPosition({10, 0, 0.3f});
    scene.Step(1); // the test uses the distance measured before the wait
    EXPECT_EQ(path.size(), 3u);
    scene.Step(1);
    EXPECT_EQ(path.size(), 2u);
    EXPECT_TRUE(motor().MoveVector() == Vec3(0, 0, 1)) << "the new corner is written at once";
    // Two corners in reach at once are both taken in one frame; the last direction is kept.
    scene.leader->transform().SetPosition({10, 0, 10});
    scene.Step(2);
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(motor().MoveVector() == Vec3(0, 0, 1)) << "the end leaves the vector as it was";
}

TEST_F(OpponentRoutines, AnAttackStandsStillUntilTheShootingEndsThenWalksOffBackwards) {
    Building* b = scene.AddAttackableBuilding({8, 0, 0}, 3, 6);
    motor().rotateJoystickDurationMin = motor().rotateJoystickDurationMax = 1000;
    scene.Step(1);
    // Three units of paint for the leader.
    for (int i = 0; i < 3; ++i)
        scene.leader->RecieveAmmo(*scene.AmmoAt(1, {0, 0, -20}));
    scene.StepSeconds(1.0f);
    scene.leader->transform().SetPosition({2, 0, 0});
    scene.leader->transform().SetRotation(Quat::LookRotation({0, 0, 1}));
    RoutineHandle h = Access::MoveToBuildingAndAttack(motor(), *b, PathOf({{2.1f, 0, 0}}));
    EXPECT_TRUE(scene.opponent->IsShooting());
    EXPECT_EQ(scene.opponent->LastAttackedBuilding(), b);
    EXPECT_TRUE(motor().MoveVector() == Vec3::Zero());
    int shootingFrames = 0;
    while (scene.opponent->IsShooting() && shootingFrames < 600) {
        scene.Step(1);
        ++shootingFrames;
        if (scene.opponent->IsShooting()) {
            ASSERT_TRUE(motor().MoveVector() == Vec3::Zero()) << "frame " << shootingFrames;
        }
    }
    EXPECT_GT(shootingFrames, 1);
    ASSERT_FALSE(scene.opponent->IsShooting());
    scene.Step(1); // the wait is checked once per frame
    // The closing decision comes in the frame the wait ends; the walk-off vector is the reverse
    // of the facing, which the throws turned towards the building.
    EXPECT_FALSE(h.IsRunning());
    const Vec3 back = -scene.leader->transform().forward();
    EXPECT_LT(back.x, -0.9f) << "away from the building";
    // Nothing is left to attack or collect: the next decision roams, and its first turning
    // step (made slow here) has barely touched the walk-off vector.
    EXPECT_TRUE(motor().IsFreeRoaming());
    EXPECT_GT(Vec3::Dot(motor().MoveVector(), back), 0.9999f);
}

TEST_F(OpponentRoutines, WalkingOffIsReplacedAtOnceWhenTheNextDecisionTakesAPath) {
    Building* b = scene.AddAttackableBuilding({8, 0, 0}, 3, 6);
    PaintAmmo* own = scene.AmmoAt(1, {2, 0, 8});
    scene.StepSeconds(0.5f);
    scene.leader->transform().SetPosition({2, 0, 0});
    scene.leader->transform().SetRotation(Quat::LookRotation({1, 0, 0}));
    // No paint: the shooting ends inside the attack, and the decision goes for the pickup.
    Access::MoveToBuildingAndAttack(motor(), *b, PathOf({}));
    scene.Step(1);
    EXPECT_FALSE(scene.opponent->IsShooting());
    const Vec3 to = own->transform().position() - scene.leader->transform().position();
    EXPECT_TRUE(motor().MoveVector() == (Vec3{to.x, 0, to.z}.Normalized()));
}

TEST_F(OpponentRoutines, AnActivityEndingInTheFrameItBeganDecidesOnTheNextFrame) {
    // The pickup lies within reach and is not collected (nothing steps the physics in between):
    // every decision would find it again in the same frame.
    scene.StepSeconds(0.5f);
    scene.AmmoAt(1, {0.2f, 0, 0});
    scene.Step(1);
    Access::MakeDecision(motor());
    EXPECT_FALSE(motor().IsFreeRoaming());
    // Without the wait each decision would start the next inside itself, without end.
    scene.Step(5);
    EXPECT_GT(Time::frameCount(), 0u);
}

TEST_F(OpponentRoutines, ATurnRunsAtAConstantRateInTheGivenSenseAndOvershootsByLessThanAStep) {
    scene.Step(1);
    const struct {
        float angle, duration;
    } cases[] = {{90, 1}, {-90, 1}, {45, 0.25f}, {-180, 1.5f}, {170, 0.02f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        Access::SetMoveVector(motor(), {0, 0, 2});
        RoutineHandle h = Access::Rotate(motor(), c.angle, c.duration);
        const float step = kFrame / c.duration * c.angle;
        EXPECT_NEAR(Heading(motor().MoveVector()), step, 1e-3f) << "the first step in the starting frame";
        int frames = 1;
        while (h.IsRunning()) {
            scene.Step(1);
            ++frames;
            ASSERT_LT(frames, 1000);
        }
        const float turned = step * static_cast<float>(frames - 1);
        EXPECT_GE(std::fabs(turned), std::fabs(c.angle) - 1e-3f);
        EXPECT_LT(std::fabs(turned), std::fabs(c.angle) + std::fabs(step));
        Vec3 expected{2 * std::sin(turned * 3.14159265f / 180), 0, 2 * std::cos(turned * 3.14159265f / 180)};
        EXPECT_NEAR(motor().MoveVector().x, expected.x, 2e-3f);
        EXPECT_NEAR(motor().MoveVector().z, expected.z, 2e-3f);
        EXPECT_NEAR(motor().MoveVector().Magnitude(), 2.0f, 1e-4f) << "the length is kept";
    }
}

TEST_F(OpponentRoutines, ATurnOfNoAngleOrNoDurationDoesNotStall) {
    scene.Step(1);
    Access::SetMoveVector(motor(), {0, 0, 1});
    RoutineHandle h = Access::Rotate(motor(), 0, 1);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(motor().MoveVector() == Vec3(0, 0, 1));
    // A turn of zero duration turns the whole angle in one step instead of dividing by zero.
    h = Access::Rotate(motor(), 90, 0);
    EXPECT_TRUE(motor().MoveVector() == Vec3(1, 0, 0));
    scene.Step(1);
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(OpponentRoutines, RoamingDecidesAfterTheFirstTurnAndPauseThatReachTheDecisionPeriod) {
    const struct {
        float turn, pause, decisionAt;
    } cases[] = {{0.3f, 0.3f, 0.6f}, {0.15f, 0.15f, 0.6f}, {0.2f, 0.2f, 0.8f}, {0.05f, 0.5f, 0.55f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turn + c.pause);
        OpponentScene s;
        s.Ground(-30, -30, 30, 30);
        s.AddOpponent({0, 0, 0});
        ASSERT_TRUE(s.BuildNavigation());
        s.PrepareMotor();
        s.leader->opponentRagdollController = nullptr;
        s.body->SetEnabled(false);
        s.motor->rotateJoystickDurationMin = s.motor->rotateJoystickDurationMax = c.turn;
        s.motor->holdJoystickStillMin = s.motor->holdJoystickStillMax = c.pause;
        s.motor->decisionPeriod = 0.5f;
        s.Step(1);
        Access::FreeRoam(*s.motor);
        const float start = Time::time();
        EXPECT_TRUE(s.motor->IsFreeRoaming());
        // An own pickup appears: the closing decision walks to it and roaming stops.
        s.AmmoAt(1, {0, 0, 10});
        Vec3 lastTurned = s.motor->MoveVector();
        float pauseStill = 0;
        while (s.motor->IsFreeRoaming() && Time::time() - start < 3) {
            s.Step(1);
            if (s.motor->MoveVector() == lastTurned)
                pauseStill += kFrame;
            lastTurned = s.motor->MoveVector();
        }
        EXPECT_FALSE(s.motor->IsFreeRoaming());
        EXPECT_NEAR(Time::time() - start, c.decisionAt, 2.5f * kFrame);
        EXPECT_GT(pauseStill, c.pause - 2 * kFrame) << "the vector holds through the pauses";
    }
}

TEST_F(OpponentRoutines, RoamingTurnsAreWholeDegreesFromMinus180To179) {
    motor().rotateJoystickDurationMin = motor().rotateJoystickDurationMax = 1.0f;
    scene.Step(1);
    Random::InitState(11);
    int lowest = 0, highest = 0, minus180 = 0;
    for (int spell = 0; spell < 3000; ++spell) {
        Access::SetMoveVector(motor(), {0, 0, 1});
        Access::FreeRoam(motor()); // the first turning step is made at once: dt / 1 s of the angle
        const float angle = Heading(motor().MoveVector()) / kFrame;
        const int whole = static_cast<int>(std::lround(angle));
        ASSERT_NEAR(angle, static_cast<float>(whole), 0.05f);
        lowest = std::min(lowest, whole);
        highest = std::max(highest, whole);
        minus180 += whole == -180 ? 1 : 0;
    }
    EXPECT_EQ(lowest, -180);
    EXPECT_EQ(highest, 179) << "180 itself is never drawn";
    EXPECT_GT(minus180, 0);
}

TEST_F(OpponentRoutines, RestrictedAreaReportsActOnlyWhileRoaming) {
    Building* b = scene.AddAttackableBuilding({8, 0, 0}, 3, 6);
    scene.StepSeconds(0.5f);
    const Vec3 away{3, 0, -4};
    // Walking a path.
    Path path = PathOf({{-10, 0, 0}});
    Access::MoveAlongPath(motor(), path);
    const Vec3 walking = motor().MoveVector();
    motor().OnRestrictedAreaEnter(away);
    EXPECT_TRUE(motor().MoveVector() == walking);
    Access::StopActivities(motor());
    // Shooting (standing still).
    scene.leader->RecieveAmmo(*scene.AmmoAt(1, {0, 0, -20}));
    Access::MoveToBuildingAndAttack(motor(), *b, PathOf({}));
    ASSERT_TRUE(scene.opponent->IsShooting());
    motor().OnRestrictedAreaEnter(away);
    EXPECT_TRUE(motor().MoveVector() == Vec3::Zero());
    Access::StopActivities(motor());
    // Roaming: the report becomes the unit vector of the direction; a tiny one the zero vector.
    Access::FreeRoam(motor());
    ASSERT_TRUE(motor().IsFreeRoaming());
    motor().OnRestrictedAreaEnter(away);
    EXPECT_TRUE(motor().MoveVector() == Vec3(0.6f, 0, -0.8f));
    motor().OnRestrictedAreaEnter({1e-6f, 0, 0});
    EXPECT_TRUE(motor().MoveVector() == Vec3::Zero());
}

TEST_F(OpponentRoutines, AReportDuringATurnIsTurnedOnFromWhereItPoints) {
    motor().rotateJoystickDurationMin = motor().rotateJoystickDurationMax = 1.0f;
    scene.Step(1);
    // The angle the roaming spell will draw first.
    SeededRandom copy = Random::Shared();
    const float angle = static_cast<float>(copy.Next(-180, 180));
    Access::FreeRoam(motor());
    scene.Step(10);
    motor().OnRestrictedAreaEnter({0, 0, -5});
    EXPECT_TRUE(motor().MoveVector() == Vec3(0, 0, -1));
    scene.Step(1);
    const float step = kFrame * angle;
    const Vec3 expected{-std::sin(step * 3.14159265f / 180), 0, -std::cos(step * 3.14159265f / 180)};
    EXPECT_TRUE(motor().MoveVector() == expected);
}

} // namespace
} // namespace OpponentTest
