// The opponent's leader with a physics world: walking into a shooting area reports the way out
// to the motor (acted on only while roaming), leaving it goes on shooting, bumping into the
// map's border reports the border's facing, movement reaches the controller, and an attack is
// the contestant's shooting.
#include "control/OpponentTestScene.h"

#include <gtest/gtest.h>

namespace OpponentTest {
namespace {

class OpponentLeader : public ::testing::Test {
protected:
    OpponentLeader() {
        scene.Ground(-30, -30, 30, 30);
        scene.AddOpponent({0, 0, 0});
        EXPECT_TRUE(scene.BuildNavigation());
        scene.PrepareMotor();
        // The motor is driven by hand: its routines run, but nothing hands its vector on
        // unless the test does.
    }
    // Roaming with one quick turn and then a long pause, so the vector holds still.
    void RoamStill() {
        scene.motor->rotateJoystickDurationMin = scene.motor->rotateJoystickDurationMax = 0.02f;
        scene.motor->holdJoystickStillMin = scene.motor->holdJoystickStillMax = 100;
        Access::FreeRoam(*scene.motor);
        scene.Step(3);
        ASSERT_TRUE(scene.motor->IsFreeRoaming());
    }
    // Walks the leader along `v` until `until` holds or `seconds` have passed.
    template <class F> bool WalkUntil(Vec3 v, F&& until, float seconds = 3) {
        scene.leader->MoveRagdoll(v);
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            scene.Step(1);
            if (until())
                return true;
        }
        return false;
    }
    OpponentScene scene;
};

TEST_F(OpponentLeader, ARoamingLeaderWalkingIntoAShootingAreaIsSentAwayFromTheBuilding) {
    Building* b = scene.AddAttackableBuilding({8, 0, 3}, 3, 6);
    scene.Step(1);
    RoamStill();
    const Vec3 before = scene.motor->MoveVector();
    ASSERT_TRUE(WalkUntil({1, 0, 0.4f}, [&] { return scene.leader->IsInsideShootingArea(); }));
    const Vec3 p = scene.leader->transform().position();
    const Vec3 out =
        Vec3{p.x - b->transform().position().x, 0, p.z - b->transform().position().z}.Normalized();
    const Vec3 v = scene.motor->MoveVector();
    EXPECT_FALSE(v == before);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_NEAR(v.Magnitude(), 1.0f, 1e-4f);
    EXPECT_GT(Vec3::Dot(v, out), 0.99f);
}

TEST_F(OpponentLeader, ALeaderWalkingToAttackKeepsItsPath) {
    scene.AddAttackableBuilding({8, 0, 0}, 3, 6);
    scene.StepSeconds(0.5f);
    Path path;
    path.push({20, 0, 0});
    Access::MoveAlongPath(*scene.motor, path);
    const Vec3 walking = scene.motor->MoveVector();
    ASSERT_TRUE(walking == Vec3(1, 0, 0));
    ASSERT_TRUE(WalkUntil(walking, [&] { return scene.leader->IsInsideShootingArea(); }));
    EXPECT_TRUE(scene.motor->MoveVector() == walking);
}

TEST_F(OpponentLeader, LeavingTheAreaWhileShootingGoesOnShootingAndForgetsTheBuilding) {
    Building* b = scene.AddAttackableBuilding({8, 0, 0}, 8, 6);
    scene.leader->transform().SetPosition({4, 0, 0});
    scene.Step(2);
    ASSERT_TRUE(scene.leader->IsInsideShootingArea());
    for (int i = 0; i < 8; ++i)
        scene.leader->RecieveAmmo(*scene.AmmoAt(1, {0, 0, -20}));
    scene.Step(1);
    scene.leader->AttackBuilding(*b);
    ASSERT_TRUE(scene.opponent->IsShooting());
    EXPECT_EQ(scene.opponent->LastAttackedBuilding(), b);
    ASSERT_TRUE(WalkUntil({-1, 0, 0}, [&] { return !scene.leader->IsInsideShootingArea(); }));
    EXPECT_TRUE(scene.opponent->IsShooting()) << "leaving does not end an opponent's shooting";
    EXPECT_EQ(scene.opponent->LastAttackedBuilding(), nullptr);
}

TEST_F(OpponentLeader, BumpingIntoTheBorderReportsItsFacingOtherWallsNothing) {
    const struct {
        const char* tag;
        bool reported;
    } cases[] = {{"MapBorder", true}, {"Untagged", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        OpponentScene s;
        s.Ground(-30, -30, 30, 30);
        s.AddOpponent({0, 0, 0});
        ASSERT_TRUE(s.BuildNavigation());
        s.PrepareMotor();
        // A wall across +x whose forward direction points back into the map (towards -x),
        // slightly tilted so the report is not the way the leader came.
        GameObject* wall = s.engine.scene().CreateObject("Wall");
        wall->tag = c.tag;
        wall->SetLayer(Layers::NameToLayer("MapBorder"));
        wall->transform().SetPosition({3, 0, 0});
        wall->transform().SetRotation(Quat::LookRotation({-1, 0, 0.2f}));
        auto* box = wall->AddComponent<BoxCollider>();
        box->SetSize({20, 3, 1});
        box->SetCenter({0, 1.5f, 0});
        s.Step(1);
        s.motor->rotateJoystickDurationMin = s.motor->rotateJoystickDurationMax = 0.02f;
        s.motor->holdJoystickStillMin = s.motor->holdJoystickStillMax = 100;
        Access::FreeRoam(*s.motor);
        s.Step(3);
        const Vec3 before = s.motor->MoveVector();
        s.leader->MoveRagdoll({1, 0, 0});
        s.StepSeconds(1.0f);
        EXPECT_LT(s.leader->transform().position().x, 3.0f) << "the wall stops the leader";
        const Vec3 f = wall->transform().forward();
        if (c.reported) {
            EXPECT_TRUE(s.motor->MoveVector() == (Vec3{f.x, 0, f.z}.Normalized()));
        } else {
            EXPECT_TRUE(s.motor->MoveVector() == before);
        }
    }
}

TEST_F(OpponentLeader, MovementAndFacingGoToTheController) {
    const Vec3 cases[] = {{1, 0, 0}, {0, 0, -2}, {0, 0, 0}};
    for (Vec3 v : cases) {
        scene.leader->MoveRagdoll(v);
        EXPECT_TRUE(scene.controller->moveVector == v);
        EXPECT_TRUE(scene.controller->rotationVector == v) << "the facing follows the movement";
    }
    scene.leader->RotateRagdoll({1, 0, 0});
    scene.leader->MoveRagdoll({0, 0, 1});
    EXPECT_TRUE(scene.controller->rotationVector == Vec3(1, 0, 0)) << "an override keeps the facing";
}

TEST_F(OpponentLeader, AnAttackIsTheContestantsShootingAtTheBuilding) {
    Building* b = scene.AddAttackableBuilding({8, 0, 0}, 3, 6);
    scene.Step(1);
    // Without paint the shooting ends before the call returns; the building is remembered.
    scene.leader->AttackBuilding(*b);
    EXPECT_FALSE(scene.opponent->IsShooting());
    EXPECT_EQ(scene.opponent->LastAttackedBuilding(), b);
    scene.leader->RecieveAmmo(*scene.AmmoAt(1, {0, 0, -20}));
    scene.leader->AttackBuilding(*b);
    EXPECT_TRUE(scene.opponent->IsShooting());
}

} // namespace
} // namespace OpponentTest
