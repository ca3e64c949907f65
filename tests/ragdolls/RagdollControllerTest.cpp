// The movement controllers of the three character classes (one behaviour) with a physics
// world: move requests along the movement vector, the facing blend and its override; and the
// shooting layer blend of the animation controller.
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "ragdolls/FollowerRagdollController.h"
#include "ragdolls/OpponentRagdollController.h"
#include "ragdolls/PlayerRagdollController.h"
#include "ragdolls/RagdollAnimationController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace Platform;
using namespace Gameplay::RagdollBase::Controllers;

constexpr float kStep = 0.02f;

class Controllers : public ::testing::Test {
protected:
    Controllers() {
        Time::SetFixedDeltaTime(kStep);
        engine.AddModule(world);
    }
    ~Controllers() override { engine.RemoveModule(world); }

    template <class C> C* Make(Vec3 at = {}) {
        GameObject* o = engine.scene().CreateObject("Character");
        o->transform().SetPosition(at);
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetFreezePositionY(true);
        rb->SetFreezeRotation(true);
        auto* c = o->AddComponent<C>();
        c->rb = rb;
        c->moveSpeed = 5;
        c->rotateSpeed = 30; // dt * rate = 0.5 at 60 frames a second
        return c;
    }
    // Runs `body` once for each controller class.
    void ForEachClass(const std::function<void(RagdollController&)>& body) {
        body(*Make<PlayerRagdollController>());
        body(*Make<OpponentRagdollController>({10, 0, 0}));
        body(*Make<FollowerRagdollController>({20, 0, 0}));
    }
    Engine engine;
    PhysicsWorld world;
};

TEST_F(Controllers, MoveEveryPhysicsStepBySpeedTimesVector) {
    ForEachClass([&](RagdollController& c) {
        const Vec3 start = c.transform().position();
        engine.Tick(kStep); // a controller that never received a vector stays
        EXPECT_TRUE(c.transform().position() == start);
        c.SetMoveVector({1, 0, 0});
        engine.Tick(kStep);
        EXPECT_NEAR(c.transform().position().x - start.x, 5 * kStep, 1e-4f);
        c.SetMoveVector({0, 0, 2}); // twice the length, twice as far
        engine.Tick(kStep);
        EXPECT_NEAR(c.transform().position().z - start.z, 2 * 5 * kStep, 1e-4f);
        c.SetMoveVector({});
        const Vec3 stopped = c.transform().position();
        engine.Tick(kStep);
        EXPECT_TRUE(c.transform().position() == stopped);
    });
}

TEST_F(Controllers, TurnHalfwayEachFrameAtRateHalfAndAtOnceAtRateOne) {
    ForEachClass([&](RagdollController& c) {
        c.SetMoveVector({1, 0, 0}); // facing +x, a quarter turn away
        engine.Tick(1.0f / 60.0f);
        const Quat target = Quat::LookRotation({1, 0, 0});
        EXPECT_TRUE(c.transform().rotation() == Quat::Lerp(Quat::Identity(), target, 0.5f) ||
                    Quat::Angle(c.transform().rotation(), Quat::Lerp(Quat::Identity(), target, 0.5f)) <
                        0.01f);
        c.rotateSpeed = 60;
        engine.Tick(1.0f / 60.0f);
        EXPECT_LT(Quat::Angle(c.transform().rotation(), target), 0.01f);
        c.SetMoveVector({}); // a zero facing vector keeps the rotation
        engine.Tick(1.0f / 60.0f);
        EXPECT_LT(Quat::Angle(c.transform().rotation(), target), 0.01f);
    });
}

TEST_F(Controllers, TheOverrideKeepsTheFacingUntilTheNextMoveAfterItIsOff) {
    ForEachClass([&](RagdollController& c) {
        c.rotateSpeed = 60;
        c.SetRotationOverride(true);
        c.SetRotationVector({-1, 0, 0});
        c.SetMoveVector({0, 0, 1});
        EXPECT_TRUE(c.moveVector == Vec3(0, 0, 1));
        EXPECT_TRUE(c.rotationVector == Vec3(-1, 0, 0));
        engine.Tick(1.0f / 60.0f);
        EXPECT_TRUE(c.transform().forward() == Vec3(-1, 0, 0));
        c.SetRotationOverride(false);
        engine.Tick(1.0f / 60.0f);
        EXPECT_TRUE(c.transform().forward() == Vec3(-1, 0, 0)) << "until the next movement";
        c.SetMoveVector({0, 0, 1});
        engine.Tick(1.0f / 60.0f);
        EXPECT_TRUE(c.transform().forward() == Vec3(0, 0, 1));
    });
}

TEST(ShootingLayer, BlendsTowardsItsTargetAndFiresTheTriggers) {
    Engine engine;
    GameObject* o = engine.scene().CreateObject("Character");
    // A few bones of the rig for the clips to pose.
    Transform* bone = &o->transform();
    for (const char* name : {"Body", "Hips", "Torso", "ArmUpperR"})
        bone = &engine.scene().CreateObject(name, bone)->transform();
    auto* animator = o->AddComponent<Animator>();
    animator->SetController("Character");
    auto* anim = o->AddComponent<RagdollAnimationController>();
    anim->animator = animator;
    anim->shootingTransitionSpeed = 30; // half the way per frame at 60 frames a second
    anim->SetShooting(true);
    EXPECT_TRUE(animator->GetBool(anim->shootParam));
    anim->SetShooting(true);
    EXPECT_EQ(anim->targetShootingLayerWeight, 1.0f);
    engine.Tick(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(anim->shootingLayerWeight, 0.5f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(anim->shootingLayerIndex), 0.5f);
    anim->SetShooting(false);
    EXPECT_EQ(anim->targetShootingLayerWeight, 0.0f);
    EXPECT_TRUE(animator->GetBool(anim->shootEndParam));
    anim->shootingTransitionSpeed = 100; // dt * rate above 1: the target in one frame
    engine.Tick(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(anim->shootingLayerWeight, 0.0f);
}

} // namespace
