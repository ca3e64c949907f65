// Ray casts and sphere overlaps: caller-owned buffers, their sizes, layer masks, triggers, and
// inputs that cannot be answered.
#include "PhysicsTestKit.h"

#include <limits>

using namespace PhysicsTest;

namespace {

class PhysicsQueries : public World {
protected:
    // Fifteen unit boxes along +x at x = 2, 4, ..., 30; odd ones on "Floor", even ones on "Other".
    void Row() {
        for (int i = 0; i < 15; ++i) {
            GameObject* o = Object("Box" + std::to_string(i), {2.0f * static_cast<float>(i + 1), 0, 0},
                                   i % 2 ? "Floor" : "Other");
            Box(o, {1, 1, 1});
        }
    }
    static std::string Name(const Collider* c) { return c ? c->gameObject().name : "-"; }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

TEST_F(PhysicsQueries, RaycastFillsTheBufferNearestFirstAndStopsAtItsSize) {
    Row();
    RaycastHit hits[10];
    const int n = Physics::Raycast({0, 0, 0}, {2, 0, 0}, 40.0f, hits, 10, Physics::kAllLayers);
    ASSERT_EQ(n, 10); // fifteen on the ray, ten kept: the nearest ten
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(Name(hits[i].collider), "Box" + std::to_string(i));
        EXPECT_NEAR(hits[i].distance, 2.0f * static_cast<float>(i + 1) - 0.5f, 1e-3f);
        EXPECT_NEAR(hits[i].point.x, hits[i].distance, 1e-3f);
        EXPECT_NEAR(hits[i].normal.x, -1.0f, 1e-3f);
        EXPECT_EQ(hits[i].transform(), &hits[i].collider->transform());
    }

    struct Case {
        float maxDistance;
        std::uint32_t mask;
        int expected;
        const char* first;
    } cases[] = {
        {20.0f, Physics::kAllLayers, 10, "Box0"}, // boxes at 2..20 (the tenth face at 19.5)
        {5.0f, Physics::kAllLayers, 2, "Box0"},
        {40.0f, Layers::GetMask({"Floor"}), 7, "Box1"},
        {40.0f, Layers::GetMask({"Other"}), 8, "Box0"},
        {40.0f, Layers::GetMask({"Ground"}), 0, "-"},
        {40.0f, 0u, 0, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDistance + static_cast<float>(c.mask));
        RaycastHit buffer[20];
        EXPECT_EQ(Physics::Raycast({0, 0, 0}, {1, 0, 0}, c.maxDistance, buffer, 20, c.mask), c.expected);
        EXPECT_EQ(Name(buffer[0].collider), c.first);
    }
    RaycastHit one;
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, one, 40.0f, Layers::GetMask({"Floor"})));
    EXPECT_EQ(Name(one.collider), "Box1");
}

TEST_F(PhysicsQueries, OverlapSphereFillsTheBufferInCreationOrderAndStopsAtItsSize) {
    // Thirty pickups in a ring of radius 5 and one far away.
    for (int i = 0; i < 30; ++i) {
        const float a = static_cast<float>(i) * 0.2094f;
        GameObject* p = Object("Pickup" + std::to_string(i), {5 * std::cos(a), 0, 5 * std::sin(a)},
                               i < 10 ? "Floor" : "Ammo");
        Sphere(p, 0.3f, true);
    }
    Sphere(Object("Far", {50, 0, 0}, "Ammo"), 0.3f, true);
    Collider* results[20];
    ASSERT_EQ(Physics::OverlapSphere({0, 0, 0}, 20.0f, results, 20, Physics::kAllLayers), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Name(results[i]), "Pickup" + std::to_string(i));

    struct Case {
        Vec3 center;
        float radius;
        std::uint32_t mask;
        int expected;
    } cases[] = {
        {{0, 0, 0}, 20.0f, Layers::GetMask({"Floor"}), 10},
        {{0, 0, 0}, 20.0f, Layers::GetMask({"Ammo"}), 20}, // twenty of the ammo ring; buffer full
        {{0, 0, 0}, 4.6f, Physics::kAllLayers, 0},         // 5 - 0.3 = 4.7 to the nearest surface
        {{0, 0, 0}, 4.75f, Physics::kAllLayers, 20},
        {{5, 0, 0}, 0.0f, Physics::kAllLayers, 1}, // a point inside Pickup0
        {{50, 0, 0}, 1.0f, Layers::GetMask({"Ammo"}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        Collider* buffer[20] = {};
        EXPECT_EQ(Physics::OverlapSphere(c.center, c.radius, buffer, 20, c.mask), c.expected);
    }

    // Trigger volumes are reported only while the setting says so.
    world.SetQueriesHitTriggers(false);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 20.0f, results, 20, Physics::kAllLayers), 0);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 10.0f, Physics::kAllLayers));
    world.SetQueriesHitTriggers(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 10.0f, Physics::kAllLayers));
    EXPECT_EQ(Name(hit.collider), "Pickup0");
}

TEST_F(PhysicsQueries, QueriesSeeShapesOfBodiesAndTheirChildColliders) {
    GameObject* body = Object("Body", {0, 0, 5});
    Body(body);
    Box(body, {1, 1, 1});
    GameObject* arm = Object("Arm", {0, 0, 8}, "Floor", &body->transform());
    Sphere(arm, 0.5f);
    RaycastHit hits[4];
    ASSERT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20.0f, hits, 4, Physics::kAllLayers), 2);
    EXPECT_EQ(Name(hits[0].collider), "Body");
    EXPECT_EQ(Name(hits[1].collider), "Arm");
    EXPECT_EQ(hits[1].rigidbody(), body->GetComponent<Rigidbody>());
    EXPECT_NEAR(hits[1].distance, 7.5f, 1e-3f);
    EXPECT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20.0f, hits, 4, Layers::GetMask({"Floor"})), 1);
    Collider* found[4];
    ASSERT_EQ(Physics::OverlapSphere({0, 0, 8}, 0.1f, found, 4, Physics::kAllLayers), 1);
    EXPECT_EQ(Name(found[0]), "Arm");
    // After the body moved, queries find its shapes where they are now.
    body->GetComponent<Rigidbody>()->SetVelocity({10, 0, 0});
    Steps(10);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 8}, 0.1f, found, 4, Physics::kAllLayers), 0);
    EXPECT_EQ(Physics::OverlapSphere(arm->transform().position(), 0.1f, found, 4, Physics::kAllLayers), 1);
}

TEST_F(PhysicsQueries, InputsThatCannotBeAnsweredReportNothing) {
    Row();
    RaycastHit hits[4];
    Collider* found[4];
    struct Ray {
        Vec3 origin, direction;
        float distance;
        int capacity;
    } rays[] = {
        {{kNaN, 0, 0}, {1, 0, 0}, 10, 4}, {{0, 0, 0}, {kInf, 0, 0}, 10, 4}, {{0, 0, 0}, {0, 0, 0}, 10, 4},
        {{0, 0, 0}, {1, 0, 0}, kNaN, 4},  {{0, 0, 0}, {1, 0, 0}, kInf, 4},  {{0, 0, 0}, {1, 0, 0}, -1, 4},
        {{0, 0, 0}, {1, 0, 0}, 10, 0},    {{0, 0, 0}, {1, 0, 0}, 10, -3},
    };
    for (const Ray& r : rays)
        EXPECT_EQ(Physics::Raycast(r.origin, r.direction, r.distance, hits, r.capacity, Physics::kAllLayers),
                  0);
    EXPECT_EQ(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 10, nullptr, 4, Physics::kAllLayers), 0);
    struct Sphere {
        Vec3 center;
        float radius;
    } spheres[] = {{{kNaN, 0, 0}, 5}, {{2, 0, 0}, kNaN}, {{2, 0, 0}, kInf}, {{2, 0, 0}, -1}};
    for (const Sphere& s : spheres)
        EXPECT_EQ(Physics::OverlapSphere(s.center, s.radius, found, 4, Physics::kAllLayers), 0);
    EXPECT_EQ(Physics::OverlapSphere({2, 0, 0}, 1, nullptr, 4, Physics::kAllLayers), 0);
    EXPECT_EQ(Physics::OverlapSphere({2, 0, 0}, 1, found, 0, Physics::kAllLayers), 0);
    // The world is unharmed.
    EXPECT_EQ(Physics::OverlapSphere({2, 0, 0}, 1, found, 4, Physics::kAllLayers), 1);
}

TEST_F(PhysicsQueries, DebugLinesOutlineEveryCollider) {
    GameObject* box = Object("Box", {1, 2, 3});
    Box(box, {2, 2, 2});
    std::vector<DebugLine> lines;
    world.CollectDebugLines(lines);
    ASSERT_EQ(lines.size(), 12u);
    for (const DebugLine& l : lines)
        for (Vec3 p : {l.a, l.b}) {
            EXPECT_NEAR(std::fabs(p.x - 1), 1.0f, 1e-4f);
            EXPECT_NEAR(std::fabs(p.y - 2), 1.0f, 1e-4f);
            EXPECT_NEAR(std::fabs(p.z - 3), 1.0f, 1e-4f);
        }
    Sphere(Object("Ball", {0, 0, 0}), 1.0f);
    lines.clear();
    DebugDraw::Collect(lines); // the world is a source of the debug view
    EXPECT_GT(lines.size(), 12u);
}

TEST_F(PhysicsQueries, TheTransformsScaleAppliesToShapes) {
    // A ray along +x from the origin to shapes centred at x = 10; the hit distance tells the
    // scaled extent along x.
    struct Case {
        Collider::Kind kind;
        Vec3 scale;
        float distance;
    } cases[] = {
        {Collider::Kind::Box, {1, 1, 1}, 9.5f},
        {Collider::Kind::Box, {4, 1, 1}, 8.0f},
        {Collider::Kind::Sphere, {1, 1, 1}, 9.5f},
        {Collider::Kind::Sphere, {1, 3, 1}, 8.5f}, // largest channel
        {Collider::Kind::Capsule, {1, 1, 1}, 9.5f},
        {Collider::Kind::Capsule, {2, 1, 1}, 9.0f}, // radius across the axis
        {Collider::Kind::Capsule, {1, 1, 1}, 9.0f}, // direction x: half the height
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row);
        GameObject* o = Object("Shape", {10, 0, 0});
        o->transform().SetLocalScale(c.scale);
        if (c.kind == Collider::Kind::Box)
            Box(o, {1, 1, 1});
        else if (c.kind == Collider::Kind::Sphere)
            Sphere(o, 0.5f);
        else {
            auto* cap = o->AddComponent<CapsuleCollider>();
            cap->SetRadius(0.5f);
            cap->SetHeight(2.0f);
            cap->SetDirection(row == 6 ? 0 : 1);
        }
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 20.0f, Physics::kAllLayers));
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
        Destroy(o);
        Steps(1);
        ++row;
    }
}

TEST_F(PhysicsQueries, AColliderMovedUnderABodyBecomesPartOfIt) {
    GameObject* pickup = Object("Pickup", {0, 0, 0}, "Ammo");
    Sphere(pickup, 0.3f, true);
    GameObject* carrier = Object("Carrier", {5, 0, 0});
    Body(carrier);
    Sphere(carrier, 0.5f);
    Steps(1);
    pickup->transform().SetParent(&carrier->transform(), false); // at the carrier's centre
    pickup->transform().SetLocalPosition({0, 1, 0});
    Steps(1);
    EXPECT_EQ(pickup->GetComponent<SphereCollider>()->attachedRigidbody(),
              carrier->GetComponent<Rigidbody>());
    carrier->GetComponent<Rigidbody>()->SetVelocity({0, 0, 5});
    Steps(10); // one unit along z
    Collider* found[2];
    ASSERT_EQ(Physics::OverlapSphere({5, 1, 1}, 0.1f, found, 2, Layers::GetMask({"Ammo"})), 1);
    EXPECT_EQ(found[0], pickup->GetComponent<SphereCollider>());
    // Taken off again, it stays where it was left.
    pickup->transform().SetParent(nullptr);
    Steps(5);
    EXPECT_EQ(pickup->GetComponent<SphereCollider>()->attachedRigidbody(), nullptr);
    EXPECT_EQ(
        Physics::OverlapSphere(pickup->transform().position(), 0.1f, found, 2, Layers::GetMask({"Ammo"})), 1);
    EXPECT_GT(carrier->transform().position().z, 1.4f);
}

// A body's triggers are found where the body ended each step, whether it walks by move requests
// or flies by its velocity, stands still for a while or starts again, and also by a query made
// from a trigger call inside the step.
TEST_F(PhysicsQueries, TriggersOfMovingBodiesAreFoundWhereTheirBodyEndedTheStep) {
    GameObject* walker = Character("Walker", {0, 0, 0}); // trigger: radius 0.6 at 0.9 up
    GameObject* flyer = Object("Flyer", {0, 0, 10});
    Body(flyer)->SetFreezeRotation(true);
    Box(flyer, {1, 1, 1});
    GameObject* flyerTrigger = Object("FlyerTrigger", {0, 0, 10}, "RagdollTrigger", &flyer->transform());
    Sphere(flyerTrigger, 0.5f, true)->SetCenter({0, 0, 1});
    GameObject* area = Object("Area", {1.2f, 0.9f, 0}, "Building");
    Sphere(area, 0.3f, true);
    const std::uint32_t triggers = Layers::GetMask({"RagdollTrigger"});
    // Where the trigger volumes are now, as the game sees them (their Transforms).
    auto walkerAt = [&] { return walker->transform().GetChild(0)->TransformPoint({0, 0.9f, 0}); };
    auto flyerAt = [&] { return flyerTrigger->transform().TransformPoint({0, 0, 1}); };
    // Just inside the sphere's leading side it is found, just behind its trailing side it is not:
    // a volume left where the body began the step (a tenth of a metre back) fails both.
    Collider* found[4];
    auto expectAt = [&](const char* name, Vec3 centre, Vec3 motion, float radius) {
        ASSERT_EQ(Physics::OverlapSphere(centre, 0.01f, found, 4, triggers), 1);
        EXPECT_EQ(Name(found[0]), name);
        if (motion.SqrMagnitude() == 0)
            return;
        const Vec3 dir = motion.Normalized();
        EXPECT_EQ(Physics::OverlapSphere(centre + dir * (radius - 0.03f), 0.01f, found, 4, triggers), 1);
        EXPECT_EQ(Physics::OverlapSphere(centre - dir * (radius + 0.03f), 0.01f, found, 4, triggers), 0);
        RaycastHit hit;
        EXPECT_TRUE(Physics::Raycast(centre + dir * (radius - 0.03f) + Vec3{0, 5, 0}, {0, -1, 0}, hit, 10.0f,
                                     triggers));
    };
    // A query from a trigger call sees the walker's trigger where the step left it.
    int foundInCall = -1;
    area->AddComponent<Probe>()->onEnter = [&](Collider&) {
        foundInCall = Physics::OverlapSphere(walkerAt() + Vec3{0.57f, 0, 0}, 0.01f, found, 4, triggers);
    };
    struct Phase {
        const char* what;
        Vec3 walk, fly;
        int steps;
    };
    const Phase phases[] = {
        {"moving", {5, 0, 0}, {0, 0, 5}, 8},
        {"standing still", {0, 0, 0}, {0, 0, 0}, 5},
        {"moving again", {-5, 0, 0}, {5, 0, 0}, 8},
    };
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.what);
        walker->GetComponent<Walker>()->velocity = p.walk;
        flyer->GetComponent<Rigidbody>()->SetVelocity(p.fly);
        for (int i = 0; i < p.steps; ++i) {
            const Vec3 walkerBefore = walkerAt(), flyerBefore = flyerAt();
            Steps(1);
            expectAt("WalkerTrigger", walkerAt(), walkerAt() - walkerBefore, 0.6f);
            expectAt("FlyerTrigger", flyerAt(), flyerAt() - flyerBefore, 0.5f);
        }
    }
    EXPECT_EQ(foundInCall, 1);
}
