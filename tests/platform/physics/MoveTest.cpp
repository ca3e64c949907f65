// Move requests: the distance covered, the dead stop, walls and other bodies, and a zero request
// leaving a jump's flight alone.
#include "PhysicsTestKit.h"

#include <cmath>
#include <limits>

using namespace PhysicsTest;

namespace {

class PhysicsMoves : public World {
protected:
    // A walking character's body: gravity off, height locked, rotation locked.
    GameObject* Walking(const std::string& name, Vec3 at, float radius = 0.5f) {
        GameObject* o = Object(name, at);
        Rigidbody* rb = Body(o);
        rb->SetFreezePositionY(true);
        rb->SetFreezeRotation(true);
        Sphere(o, radius);
        o->AddComponent<Walker>();
        return o;
    }
    GameObject* Ground() {
        GameObject* g = Object("Ground", {0, -0.5f, 0}, "Ground");
        Box(g, {40, 1, 40});
        return g;
    }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

TEST_F(PhysicsMoves, RequestsCoverExactlyTheRequestedDistanceOnOpenGround) {
    struct Case {
        Vec3 velocity;
        int steps;
        Vec3 expected;
    } cases[] = {
        {{3, 0, 0}, 50, {3, 0.5f, 0}},   // 3 units per second for one second
        {{6, 0, 0}, 50, {6, 0.5f, 0}},   // a vector of length 2 goes twice as far
        {{0, 0, -2}, 25, {0, 0.5f, -1}}, //
        {{1, 5, 1}, 50, {1, 0.5f, 1}},   // the height lock keeps the height
        {{0, 0, 0}, 50, {0, 0.5f, 0}},   // a zero request stays put
    };
    Ground();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velocity.x + 10 * c.velocity.z);
        GameObject* o = Walking("Walker", {0, 0.5f, 0});
        Steps(1); // the walker's first physics step comes after its first frame
        o->GetComponent<Walker>()->velocity = c.velocity;
        Steps(c.steps);
        const Vec3 p = o->transform().position();
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-3f);
        EXPECT_TRUE(o->GetComponent<Rigidbody>()->velocity().Identical(Vec3::Zero()));
        Destroy(o);
        Steps(1);
    }
}

TEST_F(PhysicsMoves, BodyStopsDeadWhenRequestsStop) {
    Ground();
    GameObject* o = Walking("Walker", {0, 0.5f, 0});
    auto* walker = o->GetComponent<Walker>();
    Steps(1);
    walker->velocity = {4, 0, 3};
    Steps(25);
    walker->velocity = {};
    const Vec3 stopped = o->transform().position();
    Steps(25); // requests to stay where it is: not even rounding moves it
    EXPECT_TRUE(o->transform().position().Identical(stopped));
    walker->active = false; // no requests at all
    Steps(25);
    EXPECT_TRUE(o->transform().position().Identical(stopped));
    EXPECT_NEAR(stopped.x, 2.0f, 1e-3f);
    EXPECT_NEAR(stopped.z, 1.5f, 1e-3f);
}

TEST_F(PhysicsMoves, StaticGeometryStopsAMovedBody) {
    Ground();
    GameObject* wall = Object("Wall", {2, 1, 0});
    Box(wall, {0.5f, 3, 6}); // its face at x = 1.75
    GameObject* o = Walking("Walker", {0, 0.5f, 0});
    o->GetComponent<Walker>()->velocity = {5, 0, 0};
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        EXPECT_LT(o->transform().position().x, 1.25f + 0.05f) << "step " << i;
    }
    EXPECT_GT(o->transform().position().x, 1.15f);
    // Walking along the wall still works: the block is only in x.
    o->GetComponent<Walker>()->velocity = {5, 0, 2};
    Steps(25);
    EXPECT_NEAR(o->transform().position().z, 1.0f, 0.05f);
    EXPECT_LT(o->transform().position().x, 1.3f);
    o->GetComponent<Walker>()->velocity = {};
    const Vec3 rest = o->transform().position();
    Steps(20); // pressed against the wall, then left alone: no bounce back, no drift
    EXPECT_NEAR(Vec3::Distance(o->transform().position(), rest), 0.0f, 0.03f);
    EXPECT_LT(o->GetComponent<Rigidbody>()->velocity().Magnitude(), 1e-4f);
}

TEST_F(PhysicsMoves, MovedBodiesPushEachOtherWithoutPassingThrough) {
    Ground();
    GameObject* a = Walking("A", {0, 0.5f, 0});
    GameObject* b = Walking("B", {2, 0.5f, 0});
    a->GetComponent<Walker>()->velocity = {3, 0, 0};
    float closest = 10;
    for (int i = 0; i < 75; ++i) {
        Steps(1);
        closest = std::min(closest, Vec3::Distance(a->transform().position(), b->transform().position()));
    }
    EXPECT_GT(closest, 0.9f);                     // two radii of 0.5, a little overlap at most
    EXPECT_GT(b->transform().position().x, 2.5f); // B was pushed along
    a->GetComponent<Walker>()->velocity = {};
    const Vec3 restB = b->transform().position();
    Steps(25);
    EXPECT_NEAR(Vec3::Distance(b->transform().position(), restB), 0.0f, 0.05f); // no build-up
    EXPECT_LT(b->GetComponent<Rigidbody>()->velocity().Magnitude(), 1e-4f);
    EXPECT_LT(a->GetComponent<Rigidbody>()->velocity().Magnitude(), 1e-4f);
}

TEST_F(PhysicsMoves, ZeroRequestsLeaveAJumpsFlightUntouched) {
    // The follower's jump from a roof: from (0, 5, 0) with (2.914, 7.672, 0) under gravity -9.81
    // it comes down to height 0 at (6, 0, 0). With or without requests to stay in place.
    for (bool requests : {true, false}) {
        SCOPED_TRACE(requests);
        world.SetGravity({0, -9.81f, 0});
        GameObject* o = Object("Jumper", {0, 5, 0});
        Rigidbody* rb = Body(o, true);
        Sphere(o, 0.3f);
        o->AddComponent<Walker>()->active = requests;
        rb->SetVelocity({2.914f, 7.672f, 0});
        Vec3 before = o->transform().position(), after = before;
        for (int i = 0; i < 200 && after.y > 0; ++i) {
            before = after;
            Steps(1);
            after = o->transform().position();
        }
        ASSERT_LE(after.y, 0.0f);
        const float t = before.y / (before.y - after.y);
        const Vec3 landing = Vec3::LerpUnclamped(before, after, t);
        EXPECT_NEAR(Vec3::Distance(landing, {6, 0, 0}), 0.0f, 0.1f);
        EXPECT_NEAR(rb->velocity().x, 2.914f, 1e-3f);
        Destroy(o);
        Steps(1);
    }
}

TEST_F(PhysicsMoves, NonFiniteRequestsAndVelocitiesAreIgnored) {
    GameObject* o = Walking("Walker", {1, 0.5f, 2});
    o->GetComponent<Walker>()->active = false;
    Rigidbody* rb = o->GetComponent<Rigidbody>();
    Steps(1);
    for (Vec3 bad : {Vec3{kNaN, 0, 0}, Vec3{0, kInf, 0}, Vec3{0, 0, -kInf}}) {
        rb->MovePosition(bad);
        rb->SetVelocity(bad);
        rb->MoveRotation(Quat{kNaN, 0, 0, 1});
        Steps(1);
        EXPECT_TRUE(o->transform().position().IsFinite());
        EXPECT_NEAR(Vec3::Distance(o->transform().position(), {1, 0.5f, 2}), 0.0f, 1e-5f);
        EXPECT_TRUE(rb->velocity().Identical(Vec3::Zero()));
    }
    // A Transform set to NaN by game code is not taken over by the body.
    o->transform().SetPosition({kNaN, 0, 0});
    Steps(1);
    EXPECT_TRUE(o->transform().position().IsFinite());
}

TEST_F(PhysicsMoves, FieldChangesTakeEffectAtTheNextStep) {
    // The follower's landing: gravity off, the height lock back on and drag 2, all by fields.
    GameObject* o = Object("Follower", {0, 3, 0});
    Rigidbody* rb = Body(o, true);
    Sphere(o, 0.3f);
    Steps(10);
    EXPECT_LT(o->transform().position().y, 3.0f);
    EXPECT_LT(rb->velocity().y, 0.0f);
    rb->SetUseGravity(false);
    rb->SetFreezePositionY(true);
    rb->SetDrag(2);
    rb->SetVelocity({1, 0, 0});
    const float y = o->transform().position().y;
    Steps(10);
    EXPECT_FLOAT_EQ(o->transform().position().y, y);
    EXPECT_LT(rb->velocity().x, 1.0f); // drag: (1 - 2 * 0.02)^10
    EXPECT_NEAR(rb->velocity().x, std::pow(1.0f - 2 * kDt, 10.0f), 1e-3f);
    // Game code moving the Transform moves the body and keeps its velocity.
    o->transform().SetPosition({5, 0, 5});
    Steps(1);
    EXPECT_NEAR(o->transform().position().z, 5.0f, 1e-5f);
    EXPECT_GT(rb->velocity().x, 0.0f);
}

TEST_F(PhysicsMoves, KinematicBodiesFollowTheirTransformAndPushDynamicOnes) {
    GameObject* pusher = Object("Pusher", {0, 0.5f, 0});
    Rigidbody* k = Body(pusher);
    k->SetIsKinematic(true);
    Sphere(pusher, 0.5f);
    GameObject* ball = Object("Ball", {1.2f, 0.5f, 0});
    Body(ball);
    Sphere(ball, 0.5f);
    for (int i = 0; i < 20; ++i) {
        pusher->transform().SetPosition({0.05f * static_cast<float>(i + 1), 0.5f, 0});
        Steps(1);
    }
    EXPECT_NEAR(pusher->transform().position().x, 1.0f, 1e-5f); // never pushed back
    EXPECT_GT(ball->transform().position().x, 1.9f);
}

TEST_F(PhysicsMoves, CapsulesRestOnBoxesInEveryOrientation) {
    // A capsule of radius 0.3 and length 2 dropped on the ground rests on its side or on its
    // end; a box dropped on a lying static capsule rests on top of it.
    struct Case {
        int direction;
        bool capsuleFalls;
        float restHeight;
    } cases[] = {{1, true, 1.0f}, {0, true, 0.3f}, {2, true, 0.3f}, {0, false, 0.3f + 0.3f + 0.5f}};
    world.SetGravity({0, -9.81f, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction * 10 + c.capsuleFalls);
        GameObject* ground = Object("Ground", {0, -0.5f, 0}, "Ground");
        Box(ground, {10, 1, 10});
        GameObject* capsule = Object("Capsule", {0, c.capsuleFalls ? 2.0f : 0.3f, 0});
        auto* shape = capsule->AddComponent<CapsuleCollider>();
        shape->SetRadius(0.3f);
        shape->SetHeight(2.0f);
        shape->SetDirection(c.direction);
        GameObject* faller = capsule;
        if (!c.capsuleFalls) {
            faller = Object("Box", {0.2f, 2.0f, 0});
            Box(faller, {1, 1, 1});
        }
        Body(faller, true)->SetFreezeRotation(true);
        Steps(120);
        EXPECT_NEAR(faller->transform().position().y, c.restHeight, 0.03f);
        EXPECT_LT(faller->GetComponent<Rigidbody>()->velocity().Magnitude(), 0.05f);
        Destroy(ground);
        Destroy(capsule);
        Destroy(faller);
        Steps(1);
    }
}

TEST_F(PhysicsMoves, FreeCapsulesDroppedOnTheirSideSettleLyingStill) {
    // Free to turn, a capsule of radius 0.3 and length 2 dropped level, or slightly tipped, on
    // the ground or on a turned box comes to rest on its side: level, not rocking or rolling.
    struct Case {
        int direction;
        float tipDegrees; // about the axis across the capsule, at the drop
        float groundTurnDegrees;
    } cases[] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {2, -6, 35}, {0, 0, 60}};
    world.SetGravity({0, -9.81f, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + " tipped " + std::to_string(c.tipDegrees) +
                     " on a box turned " + std::to_string(c.groundTurnDegrees));
        GameObject* ground = Object("Ground", {0, -0.5f, 0}, "Ground");
        ground->transform().SetRotation(Quat::Euler(0, c.groundTurnDegrees, 0));
        Box(ground, {10, 1, 10});
        GameObject* capsule = Object("Capsule", {0.5f, 1.0f, -0.3f});
        const Vec3 across = c.direction == 0 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
        capsule->transform().SetRotation(Quat::AngleAxis(c.tipDegrees, across));
        auto* shape = capsule->AddComponent<CapsuleCollider>();
        shape->SetRadius(0.3f);
        shape->SetHeight(2.0f);
        shape->SetDirection(c.direction);
        Rigidbody* rb = Body(capsule, true);
        Steps(150);
        const Vec3 axis =
            capsule->transform().rotation() * (c.direction == 0 ? Vec3{1, 0, 0} : Vec3{0, 0, 1});
        EXPECT_NEAR(capsule->transform().position().y, 0.3f, 0.02f);
        EXPECT_LT(std::fabs(axis.y), 0.02f);
        EXPECT_LT(rb->velocity().Magnitude(), 0.05f);
        EXPECT_LT(rb->angularVelocity().Magnitude(), 0.05f);
        Destroy(ground);
        Destroy(capsule);
        Steps(1);
    }
}

TEST_F(PhysicsMoves, RemovingTheRigidbodyLeavesAStaticCollider) {
    GameObject* o = Object("Ball", {0, 5, 0});
    Rigidbody* rb = Body(o, true);
    Sphere(o, 0.5f);
    Steps(10);
    Destroy(rb);
    Steps(1); // the removal takes effect at the end of this frame, after its physics step
    const float y = o->transform().position().y;
    EXPECT_LT(y, 5.0f);
    Steps(10);
    EXPECT_EQ(world.BodyCount(), 0);
    EXPECT_EQ(world.ColliderCount(), 1);
    EXPECT_FLOAT_EQ(o->transform().position().y, y);
    Collider* found[2];
    EXPECT_EQ(Physics::OverlapSphere({0, y, 0}, 0.1f, found, 2, Physics::kAllLayers), 1);
    EXPECT_EQ(found[0]->attachedRigidbody(), nullptr);
}
