// The physics world follows exactly what game code changed: every kind of change made through
// the public way (a Transform, one above it, the hierarchy, a collider's setters, the layer)
// reaches Bullet at the next step, also when changes come one after another over several steps.
// What Bullet holds is read back through ray casts and overlaps.
#include "PhysicsTestKit.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace PhysicsTest;

namespace {

constexpr float kMiss = std::numeric_limits<float>::quiet_NaN();

class PhysicsFollowsChanges : public World {
protected:
    // Where a ray along +x at height 0 and depth z first meets a collider on the mask's layers,
    // or kMiss.
    static float HitX(float z, std::uint32_t mask) {
        RaycastHit hit;
        return Physics::Raycast({-20, 0, z}, {1, 0, 0}, hit, 40.0f, mask) ? hit.point.x : kMiss;
    }
    static void ExpectHit(float z, std::uint32_t mask, float x) {
        const float got = HitX(z, mask);
        if (std::isnan(x))
            EXPECT_TRUE(std::isnan(got)) << "hit at x = " << got;
        else
            EXPECT_NEAR(got, x, 5e-3f); // Bullet's convex ray test is this close on capsules
    }
};

} // namespace

// One lane per kind of change, all changed between the same two steps: a holder object with the
// target below it (and a spare object to move the target to), on "Floor".
TEST_F(PhysicsFollowsChanges, EveryKindOfChangeReachesBulletAtTheNextStep) {
    enum class Shape { Box, Sphere, Capsule };
    struct Lane {
        GameObject* holder;
        GameObject* target;
        GameObject* spare; // 3 m further along z
        Collider* collider;
    };
    struct Case {
        const char* what;
        Shape shape;
        std::function<void(Lane&)> change;
        float dz;       // where the target is looked for afterwards, from the lane's depth
        float x;        // where the ray meets it there (kMiss: nothing there)
        bool movedAway; // the lane's own depth is empty afterwards
    };
    auto box = [](Lane& l) { return static_cast<BoxCollider*>(l.collider); };
    auto capsule = [](Lane& l) { return static_cast<CapsuleCollider*>(l.collider); };
    const Case cases[] = {
        {"own position", Shape::Box,
         [](Lane& l) {
             l.target->transform().Translate({0, 0, 3});
         },
         3, -0.5f, true},
        {"holder's position", Shape::Box,
         [](Lane& l) {
             l.holder->transform().Translate({0, 0, 3});
         },
         3, -0.5f, true},
        {"holder's scale", Shape::Box,
         [](Lane& l) {
             l.holder->transform().SetLocalScale({3, 1, 1});
         },
         0, -1.5f, false},
        {"own rotation", Shape::Box,
         [](Lane& l) {
             l.target->transform().SetLocalRotation(Quat::Euler({0, 45, 0}));
         },
         0, -std::sqrt(0.5f), false},
        {"moved to another parent", Shape::Box,
         [](Lane& l) { l.target->transform().SetParent(&l.spare->transform(), false); }, 3, -0.5f, true},
        {"box size", Shape::Box,
         [&](Lane& l) {
             box(l)->SetSize({3, 1, 1});
         },
         0, -1.5f, false},
        {"centre", Shape::Box,
         [](Lane& l) {
             l.collider->SetCenter({2, 0, 0});
         },
         0, 1.5f, false},
        {"sphere radius", Shape::Sphere,
         [](Lane& l) { static_cast<SphereCollider*>(l.collider)->SetRadius(1.5f); }, 0, -1.5f, false},
        {"capsule radius", Shape::Capsule, [&](Lane& l) { capsule(l)->SetRadius(0.8f); }, 0, -0.8f, false},
        {"capsule axis", Shape::Capsule, [&](Lane& l) { capsule(l)->SetDirection(0); }, 0, -1.0f, false},
        {"capsule length along x", Shape::Capsule,
         [&](Lane& l) {
             capsule(l)->SetDirection(0);
             capsule(l)->SetHeight(5.0f);
         },
         0, -2.5f, false},
        {"made a trigger", Shape::Box, [](Lane& l) { l.collider->SetIsTrigger(true); }, 0, kMiss, false},
        {"another layer", Shape::Box, [](Lane& l) { l.target->SetLayer(Layers::NameToLayer("Other")); }, 0,
         kMiss, false},
    };
    Physics::SetQueriesHitTriggers(false);
    const std::uint32_t floor = Layers::GetMask({"Floor"});
    std::vector<Lane> lanes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const float z = 10.0f * static_cast<float>(i);
        Lane l;
        l.holder = Object("Holder", {0, 0, z});
        l.spare = Object("Spare", {0, 0, z + 3});
        l.target = Object(cases[i].what, {0, 0, z}, "Floor", &l.holder->transform());
        switch (cases[i].shape) {
        case Shape::Box:
            l.collider = Box(l.target, {1, 1, 1});
            break;
        case Shape::Sphere:
            l.collider = Sphere(l.target, 0.5f);
            break;
        case Shape::Capsule:
            l.collider = l.target->AddComponent<CapsuleCollider>(); // radius 0.5, 2 m along y
            break;
        }
        lanes.push_back(l);
    }
    Steps(2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        ExpectHit(10.0f * static_cast<float>(i), floor, -0.5f);
        cases[i].change(lanes[i]);
    }
    Steps(1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const float z = 10.0f * static_cast<float>(i);
        ExpectHit(z + cases[i].dz, floor, cases[i].x);
        if (cases[i].movedAway)
            ExpectHit(z, floor, kMiss);
    }
    // The layer change moved the collider to "Other" rather than out of the world.
    ExpectHit(10.0f * static_cast<float>(std::size(cases) - 1), Layers::GetMask({"Other"}), -0.5f);
}

// Changes that come one after another, each followed by a step, and changes that come while
// the Transform has not been read since the one before: each is followed, none is lost.
TEST_F(PhysicsFollowsChanges, ChangesOverSeveralStepsAreEachFollowed) {
    const std::uint32_t floor = Layers::GetMask({"Floor"});
    GameObject* holder = Object("Holder", {0, 0, 0});
    GameObject* target = Object("Target", {0, 0, 0}, "Floor", &holder->transform());
    BoxCollider* box = Box(target, {1, 1, 1});
    Steps(1);

    holder->transform().SetPosition({0, 0, 3}); // the target moves with it
    Steps(1);
    ExpectHit(3, floor, -0.5f);

    target->transform().SetLocalPosition({0, 0, 3}); // now the target itself
    Steps(1);
    ExpectHit(6, floor, -0.5f);
    ExpectHit(3, floor, kMiss);

    // Two changes without a read in between, then a field: all three count.
    holder->transform().SetPosition({0, 0, 10});
    target->transform().SetLocalPosition({0, 0, 0});
    box->SetSize({2, 1, 1});
    Steps(1);
    ExpectHit(10, floor, -1.0f);
    ExpectHit(6, floor, kMiss);

    // Nothing changed: the step keeps what it has.
    Steps(3);
    ExpectHit(10, floor, -1.0f);

    // Disabled, changed while out of the world, enabled again: it comes back as it is now.
    box->SetEnabled(false);
    box->SetSize({4, 1, 1});
    target->transform().SetLocalPosition({0, 0, 5});
    Steps(1);
    ExpectHit(15, floor, kMiss);
    box->SetEnabled(true);
    Steps(1);
    ExpectHit(15, floor, -2.0f);
}

// A body's colliders: the world writes the body's pose after every step, and game code's own
// changes in between (the body's Transform, a child's place on it, a field) still reach Bullet.
TEST_F(PhysicsFollowsChanges, BodiesAndTheirChildCollidersFollowGameCodeBetweenSteps) {
    GameObject* c = Character("Walker", {0, 0, 0});
    c->GetComponent<Walker>()->velocity = {0, 0, 2};
    Steps(10); // walked about 0.4 m along z, its pose written back every step
    const float walked = c->transform().position().z;
    EXPECT_GT(walked, 0.3f);

    Collider* results[4];
    const std::uint32_t triggers = Layers::GetMask({"RagdollTrigger"});
    Transform& trigger = *c->transform().GetChild(0);
    c->GetComponent<Walker>()->active = false;
    trigger.SetLocalPosition({5, 0, 0}); // the trigger moves on the body
    Steps(1);
    EXPECT_EQ(Physics::OverlapSphere({5, 0.9f, walked}, 0.1f, results, 4, triggers), 1);
    EXPECT_EQ(Physics::OverlapSphere({0, 0.9f, walked}, 0.1f, results, 4, triggers), 0);

    c->transform().SetPosition({0, 0, -8}); // game code puts the body elsewhere
    trigger.gameObject().GetComponent<SphereCollider>()->SetRadius(2.0f);
    Steps(1);
    EXPECT_EQ(Physics::OverlapSphere({5, 0.9f, -8}, 1.0f, results, 4, triggers), 1);
    EXPECT_EQ(Physics::OverlapSphere({5, 0.9f, walked}, 0.1f, results, 4, triggers), 0);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-20, 0.9f, -8}, {1, 0, 0}, hit, 40.0f, Layers::GetMask({"Ragdoll"})));
    EXPECT_NEAR(hit.point.x, -0.4f, 1e-3f);
}

// A body's fields set through its setters between steps are applied at the next one.
TEST_F(PhysicsFollowsChanges, BodyFieldsSetBetweenStepsAreApplied) {
    struct Case {
        const char* what;
        std::function<void(Rigidbody&)> change;
        bool falls, turns;
    };
    const Case cases[] = {
        {"gravity on", [](Rigidbody& rb) { rb.SetUseGravity(true); }, true, false},
        {"gravity on, but kinematic",
         [](Rigidbody& rb) {
             rb.SetUseGravity(true);
             rb.SetIsKinematic(true);
         },
         false, false},
        {"turning allowed",
         [](Rigidbody& rb) {
             rb.SetFreezeRotation(false);
             rb.SetAngularVelocity({0, 3, 0});
         },
         false, true},
    };
    std::vector<Rigidbody*> bodies;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        GameObject* o = Object(cases[i].what, {10.0f * static_cast<float>(i), 5, 0});
        Rigidbody* rb = Body(o); // no gravity
        rb->SetFreezeRotation(true);
        Sphere(o, 0.5f);
        bodies.push_back(rb);
    }
    Steps(3);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        bodies[i]->SetAngularVelocity({0, 3, 0}); // frozen: no effect yet
        cases[i].change(*bodies[i]);
    }
    Steps(10);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Transform& t = bodies[i]->transform();
        EXPECT_EQ(t.position().y < 4.9f, cases[i].falls) << t.position().y;
        EXPECT_EQ(std::fabs(t.rotation().y) > 0.1f, cases[i].turns) << t.rotation().y;
    }
}

// Scales set between steps anywhere above a body's colliders reach their shapes at the next
// step; scales that leave every world scale as it was leave the shapes as they were. Each
// character (capsule radius 0.4, trigger sphere radius 0.6, both centred 0.9 m up) stands under
// a holder object it was moved under after it was made.
TEST_F(PhysicsFollowsChanges, ScalesAboveABodysCollidersReachTheirShapes) {
    struct Case {
        const char* what;
        Vec3 holder, body, trigger;       // local scales set between the steps
        float capsuleScale, triggerScale; // world scales of the two colliders afterwards
    };
    const Case cases[] = {
        {"holder scaled", {2, 2, 2}, {1, 1, 1}, {1, 1, 1}, 2, 2},
        {"body's object scaled", {1, 1, 1}, {2, 2, 2}, {1, 1, 1}, 2, 2},
        {"trigger's object scaled", {1, 1, 1}, {1, 1, 1}, {2, 2, 2}, 1, 2},
        {"holder doubled, body halved", {2, 2, 2}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, 1, 1},
        {"nothing scaled", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 1, 1},
    };
    const std::uint32_t solid = Layers::GetMask({"Ragdoll"}), triggers = Layers::GetMask({"RagdollTrigger"});
    Physics::SetQueriesHitTriggers(true);
    std::vector<GameObject*> holders, characters;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const float z = 10.0f * static_cast<float>(i);
        holders.push_back(Object("Holder", {0, 0, z}));
        characters.push_back(Character(cases[i].what, {0, 0, z}));
        characters.back()->transform().SetParent(&holders.back()->transform());
    }
    Steps(2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        holders[i]->transform().SetLocalScale(c.holder);
        characters[i]->transform().SetLocalScale(c.body);
        characters[i]->transform().GetChild(0)->SetLocalScale(c.trigger);
    }
    Steps(1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const float z = 10.0f * static_cast<float>(i);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({-20, 0.9f * c.capsuleScale, z}, {1, 0, 0}, hit, 40.0f, solid));
        EXPECT_NEAR(hit.point.x, -0.4f * c.capsuleScale, 5e-3f);
        ASSERT_TRUE(Physics::Raycast({-20, 0.9f * c.triggerScale, z}, {1, 0, 0}, hit, 40.0f, triggers));
        EXPECT_NEAR(hit.point.x, -0.6f * c.triggerScale, 5e-3f);
    }
}
