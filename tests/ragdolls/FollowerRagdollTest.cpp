// Followers released from a roof: the launch velocity of the worked example, the flight under a
// physics world that ends only on "Ground", joining the crowd at height 0 under its parent,
// launches whose inputs the arc cannot meet, and the facing of a building's second floor.
#include "contestants/ShootingTestScene.h"
#include "platform/physics/Physics.h"
#include "ragdolls/FollowerRagdollController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ShootingTest {
namespace {

using Gameplay::RagdollBase::Controllers::FollowerRagdollController;

// A contestant (index 2) whose crowd stands at the origin on a ground tagged "Ground", and
// neutral followers with bodies as the follower template has them.
struct Jump {
    ShootingScene scene;
    Contestant* c = nullptr;
    GameObject* ground = nullptr;

    Jump() {
        c = scene.AddContestant<Contestant, FollowerRagdoll>(2, 1, {0, 0, 0});
        ground = Box("Ground", {0, -0.5f, 0}, {80, 1, 80});
        ground->tag = "Ground";
        scene.Step(1);
    }
    // Gravity belongs to the physics world as a whole and not to this fixture, so a test that
    // changes it would otherwise pass its value on to the next one.
    ~Jump() { Platform::Physics::SetGravity({0, -9.81f, 0}); }
    GameObject* Box(const char* name, Vec3 centre, Vec3 size) {
        GameObject* o = scene.engine.scene().CreateObject(name);
        o->transform().SetPosition(centre);
        o->AddComponent<BoxCollider>()->SetSize(size);
        return o;
    }
    FollowerRagdoll* Neutral(Vec3 at) {
        auto* f = scene.Character<FollowerRagdoll>("Neutral", at);
        GameObject& o = f->gameObject();
        auto* rb = o.AddComponent<Rigidbody>();
        // The body starts in its walking state, without gravity and with its height frozen. The
        // launch has to undo both, or the character could not fly or fall.
        rb->SetUseGravity(false);
        rb->SetFreezePositionY(true);
        rb->SetFreezeRotation(true);
        auto* capsule = o.AddComponent<CapsuleCollider>();
        // The centre is half the height of 1.3, which puts the capsule's lower end at the object's
        // origin. A character at y = 0 therefore stands on the ground, whose top is also at 0.
        capsule->SetCenter({0, 0.65f, 0});
        capsule->SetRadius(0.28f);
        capsule->SetHeight(1.3f);
        f->rb = rb;
        f->followerRagdollController = o.AddComponent<FollowerRagdollController>();
        f->followerRagdollController->rb = rb;
        f->followerRagdollController->moveSpeed = 5;
        f->followerRagdollController->rotateSpeed = 10;
        return f;
    }
    // Prepared for the contestant and launched towards `target` with `heigth`.
    FollowerRagdoll* Launch(Vec3 from, Vec3 target, float heigth) {
        FollowerRagdoll* f = Neutral(from);
        scene.Step(1);
        // Prepare comes before the launch because it names the contestant whose crowd the follower
        // joins when it lands.
        f->Prepare(*c, ColorsOf(2).ragdollColor);
        f->LaunchTowards(target, heigth);
        return f;
    }
    bool Joined(const FollowerRagdoll* f) const {
        for (const auto& r : c->Ragdolls())
            if (r.Get() == f)
                return true;
        return false;
    }
};

TEST(FollowerLaunch, TheWorkedExampleLeavesAtTheArcsVelocityAndReleasesTheBody) {
    Jump fx;
    fx.Box("Roof", {0, 4.5f, 0}, {2, 1, 2});
    FollowerRagdoll* f = fx.Launch({0, 5, 0}, {4, 0, 0}, 3);
    // The arc aims half the distance beyond the target, at x = 6. Rising 3 takes sqrt(6 / 9.81) =
    // 0.782 s and falling 8 takes sqrt(16 / 9.81) = 1.277 s, so x speed is 6 / 2.059 = 2.914. The
    // upward speed is sqrt(2 * 9.81 * 3) = 7.672.
    const Vec3 v = f->rb->velocity();
    EXPECT_NEAR(v.x, 2.914f, 2e-3f);
    EXPECT_NEAR(v.y, 7.672f, 2e-3f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);
    EXPECT_TRUE(f->onAir);
    EXPECT_TRUE(f->rb->useGravity());
    EXPECT_FALSE(f->rb->freezePositionY());
    EXPECT_FALSE(fx.Joined(f)) << "a member only once it lands";
}

TEST(FollowerLaunch, LandsOnlyOnGroundThenJoinsAtHeightZeroUnderItsNewParent) {
    struct Case {
        const char* label;
        bool platformAtLanding;
    };
    for (const Case& k : {Case{"open ground", false}, Case{"a platform in the way", true}}) {
        Jump fx;
        fx.Box("Roof", {0, 4.5f, 0}, {2, 1, 2});
        if (k.platformAtLanding)
            fx.Box("Platform", {6, 0.5f, 0}, {6, 1, 6}); // not "Ground": it only stops the fall
        FollowerRagdoll* f = fx.Launch({0, 5, 0}, {4, 0, 0}, 3);
        bool leftTheRoofAirborne = false;
        // The flight lasts about 2.06 s, some 124 frames, so 240 leave room to spare. In the
        // platform case the follower never lands and the loop runs to its limit.
        for (int i = 0; i < 240 && f->onAir; ++i) {
            fx.scene.Step(1);
            // The roof's top is at 5 and the arc's at 8. Passing 6 proves a real jump and not a
            // slide off the edge.
            leftTheRoofAirborne = leftTheRoofAirborne || f->transform().position().y > 6.0f;
        }
        EXPECT_TRUE(leftTheRoofAirborne) << k.label;
        if (k.platformAtLanding) {
            EXPECT_TRUE(f->onAir) << k.label << ": only the ground ends the jump";
            EXPECT_FALSE(fx.Joined(f)) << k.label;
            continue;
        }
        ASSERT_FALSE(f->onAir) << k.label;
        const Vec3 at = f->transform().position();
        EXPECT_NEAR(at.x, 6.0f, 0.6f) << k.label << ": half the distance again beyond the target";
        EXPECT_NEAR(at.z, 0.0f, 0.1f) << k.label;
        // Checked with ASSERT because back() on an empty list is undefined.
        ASSERT_FALSE(fx.c->Ragdolls().empty());
        EXPECT_EQ(fx.c->Ragdolls().back().Get(), f) << k.label;
        EXPECT_EQ(fx.c->followersMotor->followers.back().Get(), f) << k.label;
        EXPECT_EQ(f->transform().parent(), &fx.c->ragdollsParent->transform()) << k.label;
        // Compared exactly: landing must set the height to 0, not leave the small offset at which
        // the contact was found.
        EXPECT_EQ(f->transform().localPosition().y, 0.0f) << k.label;
        // Landing returns the body to its walking state: gravity off, height frozen again and drag
        // at 2.
        EXPECT_FALSE(f->rb->useGravity());
        EXPECT_TRUE(f->rb->freezePositionY());
        EXPECT_EQ(f->rb->drag(), 2.0f);
        // From then on it stays on the ground and is steered like any follower.
        fx.scene.Step(30);
        EXPECT_NEAR(f->transform().position().y, 0.0f, 1e-3f) << k.label;
        // The follower lands about 6 units from the crowd, so a nonzero move vector shows that the
        // crowd's motor is already steering it.
        EXPECT_FALSE(f->followerRagdollController->moveVector == Vec3::Zero()) << k.label;
    }
}

TEST(FollowerLaunch, TouchingGroundWhileNotAirborneDoesNothing) {
    Jump fx;
    FollowerRagdoll* f = fx.Neutral({3, 0, 3});
    fx.scene.Step(1);
    f->Prepare(*fx.c, ColorsOf(2).ragdollColor);
    Platform::Collision touch;
    // The touched object carries the right tag, so the follower's not being airborne is the one
    // reason left to ignore the contact.
    touch.gameObject = fx.ground;
    touch.collider = fx.ground->GetComponent<BoxCollider>();
    f->OnCollisionEnter(touch);
    EXPECT_FALSE(fx.Joined(f));
    EXPECT_TRUE(f->rb->freezePositionY());
}

TEST(FollowerLaunch, InputsTheArcCannotMeetStillComeDownNearTheCrowd) {
    struct Case {
        const char* label;
        Vec3 from, target;
        float heigth;
        Vec3 gravity;
    };
    // These inputs upset the arc's formula in different ways. A height of 0 or below gives no
    // rise, a target at 4 lies above the arc's top at 3.05 and puts a negative number under the
    // root of the fall time, and zero gravity means dividing by zero.
    const Case cases[] = {
        {"no height", {0, 5, 0}, {4, 0, 0}, 0, {0, -9.81f, 0}},
        {"a negative height", {0, 5, 0}, {4, 0, 0}, -2, {0, -9.81f, 0}},
        {"a target above the top of the arc", {0, 0.05f, 0}, {4, 4, 0}, 3, {0, -9.81f, 0}},
        {"no gravity", {0, 5, 0}, {4, 0, 0}, 3, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        Jump fx;
        // Set before the launch, whose velocity depends on it. The previous case's fixture has
        // already restored the usual value.
        Platform::Physics::SetGravity(k.gravity);
        if (k.from.y > 1)
            fx.Box("Roof", {k.from.x, k.from.y - 0.5f, k.from.z}, {1.5f, 1, 1.5f});
        // The target plus half the way again from the start, written as 1.5 * target - 0.5 * from:
        // 1.5 * 4 - 0.5 * 0 = 6.
        const Vec3 aim{k.target.x * 1.5f - k.from.x * 0.5f, k.target.y, k.target.z * 1.5f - k.from.z * 0.5f};
        if (k.target.y > 0.5f) {
            // A raised target needs ground at its own height. The terrace's top is at target.y and
            // it is centred on the aim point, where the follower should come down.
            GameObject* terrace = fx.Box("Terrace", {aim.x, k.target.y - 0.5f, aim.z}, {4, 1, 4});
            terrace->tag = "Ground";
        }
        FollowerRagdoll* f = fx.Launch(k.from, k.target, k.heigth);
        // Catches a NaN or infinity at the launch, before it can spread through the physics steps.
        EXPECT_TRUE(f->rb->velocity().IsFinite()) << k.label;
        for (int i = 0; i < 300 && f->onAir; ++i)
            fx.scene.Step(1);
        ASSERT_FALSE(f->onAir) << k.label;
        EXPECT_TRUE(fx.Joined(f)) << k.label;
        const Vec3 at = f->transform().position();
        EXPECT_TRUE(at.IsFinite()) << k.label;
        EXPECT_NEAR(at.x, aim.x, 1.0f) << k.label;
        EXPECT_NEAR(at.z, aim.z, 1.0f) << k.label;
    }
}

TEST(FollowerLaunch, ACharacterReleasedFromARoofReachesTheCrowdWhereverItStands) {
    // The crowd's middle stands 0 to 10 units from the building's axis; from a low and a high
    // roof, with the roof's own placements of one and of three characters.
    struct Roof {
        int floors;
        std::vector<Vec3> placements;
    };
    const Roof roofs[] = {{3, {{0, 0, 0}}}, {9, {{-0.33f, 0, -0.33f}, {0.33f, 0, -0.33f}, {0, 0, 0.33f}}}};
    for (const Roof& roof : roofs)
        for (float distance : {0.0f, 2.0f, 4.0f, 6.0f, 10.0f}) {
            const std::string label =
                std::to_string(roof.floors) + " floors, crowd " + std::to_string(distance) + " away";
            Jump fx;
            const Vec3 middle{0, 0, -0.5f}; // the leader and its one follower
            // The building is moved away along negative x while the crowd stays put, so the jumps
            // lead towards positive x.
            BuildingParts b = fx.scene.AddBuilding(roof.floors, 2, 10, middle + Vec3{-distance, 0, 0});
            for (Floor* f : {b.ground, b.top})
                f->gameObject().GetComponent<BoxCollider>()->SetCenter(
                    {0, 1, 0}); // floors stand on their origin
            b.building->Initialize();
            fx.scene.Step(1);
            // The aim worked out below uses this constant, so the test stops if the crowd's middle
            // is somewhere else.
            ASSERT_TRUE(fx.c->GetMiddlePosition() == middle);
            std::vector<FollowerRagdoll*> released;
            for (Vec3 local : roof.placements) {
                // Placements are in the top floor's space. The floor's box stands on its origin
                // with its centre at 1, so adding 2 puts the character on top of it.
                FollowerRagdoll* f = fx.Neutral(b.top->transform().TransformPoint(local + Vec3{0, 2, 0}));
                // The follower learns the building's radius before it is launched. With the crowd
                // at distance 0 the plain arc would come down close to the building's axis, so the
                // launch has to allow for the footprint.
                f->WaitOnRoof(b.top->transform(), b.building->FootprintRadius());
                released.push_back(f);
            }
            fx.scene.Step(1);
            for (FollowerRagdoll* f : released) {
                // Read before the launch, because the expected velocity is worked out from the
                // starting point.
                const Vec3 p = f->transform().position();
                f->Prepare(*fx.c, ColorsOf(2).ragdollColor);
                f->LaunchTowards(middle, 3);
                if (distance >= 10.0f) {
                    // A jump that already clears the building keeps its arc exactly.
                    const Vec3 aim{1.5f * middle.x - 0.5f * p.x, 0, 1.5f * middle.z - 0.5f * p.z};
                    // The flight time is the rise of 3 plus the fall from p.y + 3 to the ground.
                    // Horizontal speed is the distance to the aim point divided by that time.
                    const float g = 9.81f, tUp = std::sqrt(2 * 3 / g), tDown = std::sqrt(2 * (p.y + 3) / g);
                    const Vec3 v = f->rb->velocity();
                    EXPECT_NEAR(v.x, (aim.x - p.x) / (tUp + tDown), 1e-3f) << label;
                    EXPECT_NEAR(v.z, (aim.z - p.z) / (tUp + tDown), 1e-3f) << label;
                }
            }
            // Runs all 600 frames without an early exit, as up to three followers are in the air
            // at once and need not land together.
            for (int i = 0; i < 600; ++i)
                fx.scene.Step(1);
            for (FollowerRagdoll* f : released) {
                EXPECT_FALSE(f->onAir) << label << ": still airborne at " << f->transform().position().y;
                EXPECT_TRUE(fx.Joined(f)) << label;
            }
        }
}

TEST(FollowerFacing, FacesTheSecondFloorInsideAShootingAreaAndTheOnlyFloorOfAOneFloorBuilding) {
    for (int floors : {3, 1}) {
        Jump fx;
        BuildingParts b = fx.scene.AddBuilding(floors, 3, 10, {10, 0, 0});
        b.building->Initialize();
        FollowerRagdoll* f = fx.Neutral({4, 0, 3});
        fx.scene.Step(1);
        f->OnTriggerStay(*b.building->shootingAreaCollider);
        // Floors count from 0, so the second floor is index 1. A building of one floor has no such
        // entry, and index 0 is faced instead.
        const Floor& faced = *b.building->Floors()[floors > 1 ? 1 : 0];
        const Vec3 p = f->transform().position();
        const Vec3 a = faced.GetClosestFacePositon(p);
        EXPECT_TRUE(f->followerRagdollController->overrideRotation) << floors;
        // The facing is the flat difference from the follower to the nearest face point. Height is
        // dropped so that the character does not tilt, and the vector is not normalised.
        EXPECT_TRUE(f->followerRagdollController->rotationVector == Vec3(a.x - p.x, 0, a.z - p.z)) << floors;
        // While the override is on, moving must not turn the character. After the trigger exit the
        // same call has to set the rotation again.
        f->MoveRagdoll({0, 0, -1});
        EXPECT_FALSE(f->followerRagdollController->rotationVector == Vec3(0, 0, -1)) << floors;
        f->OnTriggerExit(*b.building->shootingAreaCollider);
        EXPECT_FALSE(f->followerRagdollController->overrideRotation) << floors;
        f->MoveRagdoll({0, 0, -1});
        EXPECT_TRUE(f->followerRagdollController->rotationVector == Vec3(0, 0, -1)) << floors;
    }
}

} // namespace
} // namespace ShootingTest
