// The direct capsule-box contact test against Bullet's own convex test (GJK, EPA for deep
// overlaps): the same normal, depth and point for every kind of meeting, in both orders of the
// pair, for rotated, scaled and thin boxes.
#include "platform/physics/CapsuleBoxCollision.h"

#include <btBulletCollisionCommon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Platform::PhysicsDetail::RegisterCapsuleBoxCollision;

constexpr float kPi = 3.14159265f;

enum class Meeting {
    Apart,    // farther apart than contacts reach
    Near,     // apart, within the contact reach
    Overlap,  // overlapping, the cores apart
    CoreInBox // the capsule's core segment reaches into the box's core
};

enum class Along {
    Point, // one nearest point
    Line,  // nearest all along a stretch of the capsule, which Bullet gives one point of
    Face   // lying level over a face: two contacts, the ends of the stretch
};

struct Case {
    std::string name;
    btVector3 boxHalf;
    btTransform boxPose;
    btTransform capsuleInBox; // the capsule's pose in the box's frame
    int upAxis = 1;
    float radius = 0.28f, height = 0.74f; // height of the core segment
    float boxMargin = -1;                 // Bullet's default when negative
    btVector3 boxScale{1, 1, 1};
    Meeting meeting = Meeting::Near;
    Along along = Along::Point;
};

btTransform Pose(btVector3 at, btVector3 axis = {0, 1, 0}, float degrees = 0) {
    return btTransform(btQuaternion(axis.normalized(), degrees * kPi / 180.0f), at);
}

// A contact as seen from the box: the normal points towards the capsule, the point is on the box.
struct Seen {
    btVector3 normal, onBox;
    float depth;
};

struct Result {
    bool capsuleIsBody0 = false;
    std::vector<Seen> points; // deepest first
};

// One collision pass over a capsule and a box in a world of their own, with Bullet's algorithms
// or with the direct test registered.
Result Collide(const Case& c, bool direct, bool capsuleFirst, const btTransform& capsuleShift) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    if (direct)
        RegisterCapsuleBoxCollision(dispatcher);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);

    std::unique_ptr<btCapsuleShape> capsule;
    if (c.upAxis == 0)
        capsule = std::make_unique<btCapsuleShapeX>(c.radius, c.height);
    else if (c.upAxis == 2)
        capsule = std::make_unique<btCapsuleShapeZ>(c.radius, c.height);
    else
        capsule = std::make_unique<btCapsuleShape>(c.radius, c.height);
    btBoxShape box(c.boxHalf);
    if (c.boxMargin >= 0)
        box.setMargin(c.boxMargin);
    box.setLocalScaling(c.boxScale);

    btCollisionObject capsuleObject, boxObject;
    capsuleObject.setCollisionShape(capsule.get());
    capsuleObject.setWorldTransform(capsuleShift * c.boxPose * c.capsuleInBox);
    boxObject.setCollisionShape(&box);
    boxObject.setWorldTransform(c.boxPose);
    // The broadphase orders a pair by the order its objects were added.
    world.addCollisionObject(capsuleFirst ? &capsuleObject : &boxObject);
    world.addCollisionObject(capsuleFirst ? &boxObject : &capsuleObject);
    world.performDiscreteCollisionDetection();

    Result r;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        r.capsuleIsBody0 = m->getBody0() == &capsuleObject;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (r.capsuleIsBody0)
                r.points.push_back({p.m_normalWorldOnB, p.getPositionWorldOnB(), p.getDistance()});
            else
                r.points.push_back({-p.m_normalWorldOnB, p.getPositionWorldOnA(), p.getDistance()});
        }
    }
    std::sort(r.points.begin(), r.points.end(),
              [](const Seen& a, const Seen& b) { return a.depth < b.depth; });
    world.removeCollisionObject(&capsuleObject);
    world.removeCollisionObject(&boxObject);
    return r;
}

std::string Text(const btVector3& v) {
    return "(" + std::to_string(v.x()) + ", " + std::to_string(v.y()) + ", " + std::to_string(v.z()) + ")";
}

// Distance from p to the segment a-b.
float SegmentDistance(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btVector3 ab = b - a;
    const float l2 = ab.length2();
    const float t = l2 > 0 ? std::clamp((p - a).dot(ab) / l2, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).length();
}

const btVector3 kGroundHalf{30, 0.5f, 30}; // the match's ground
const btVector3 kWallHalf{0.5f, 2, 5};
const btVector3 kCube{1, 1, 1};
// Upright characters: the core is 0.74 long, so its lower end is 0.37 below the centre and the
// capsule reaches 0.65 below it.
constexpr float kFoot = 0.65f;

std::vector<Case> Cases() {
    const btTransform ground = Pose({0, -0.5f, 0});
    const btTransform wall = Pose({4, 2, -3});
    const btTransform turnedWall = Pose({4, 2, -3}, {0, 1, 0}, 30);
    const btTransform cube = Pose({0, 0, 0});
    const btTransform leaning = Pose({2, 1, 1}, {1, 0.3f, 0.2f}, 40);
    const btVector3 z{0, 0, 1}, x{1, 0, 0};
    std::vector<Case> cs = {
        // name, box half, box pose, capsule in box, up axis, ..., meeting, along
        {"upright resting on the ground", kGroundHalf, ground, Pose({3, 0.5f + kFoot - 0.004f, -2})},
        {"upright just above the ground", kGroundHalf, ground, Pose({-7, 0.5f + kFoot + 0.012f, 11})},
        {"upright far above the ground", kGroundHalf, ground, Pose({0, 0.5f + kFoot + 0.3f, 0})},
        {"upright sunk a little into the ground", kGroundHalf, ground, Pose({1, 0.5f + kFoot - 0.06f, 2})},
        {"upright sunk into the ground's margin", kGroundHalf, ground, Pose({1, 0.5f + kFoot - 0.3f, 2})},
        {"upright against a wall face", kWallHalf, wall, Pose({0.5f + 0.28f - 0.01f, 0, 1})},
        {"upright just off a wall face", kWallHalf, wall, Pose({0.5f + 0.28f + 0.015f, -0.3f, -2})},
        {"upright far from a wall face", kWallHalf, wall, Pose({0.5f + 0.28f + 0.1f, 0, 1})},
        {"upright against a turned wall", kWallHalf, turnedWall, Pose({-0.5f - 0.28f + 0.02f, 0.4f, 3})},
        {"upright against a wall's upright edge", kWallHalf, wall, Pose({0.65f, 0.2f, 5.15f})},
        {"upright with its foot on a wall's top edge", kWallHalf, wall, Pose({0.6f, 2 + 0.5f, 1})},
        {"upright with its foot near a wall's top corner", kWallHalf, wall, Pose({0.6f, 2 + 0.55f, -5.1f})},
        {"tilted on the ground", kGroundHalf, ground, Pose({0, 0.5f + 0.55f, 0}, z, 30)},
        {"tilted towards a cube's corner", kCube, cube, Pose({1.25f, 1.25f, 1.25f}, {1, 0, -1}, 54.7f)},
        {"leaning over a cube's edge", kCube, cube, Pose({1.15f, 1.15f, 0.3f}, z, 45)},
        {"pointing at a cube's edge", kCube, cube, Pose({1.25f, 1.32f, 0.3f}, z, -35)},
        {"lying on the ground", kGroundHalf, ground, Pose({5, 0.5f + 0.28f - 0.003f, 5}, z, 90)},
        {"lying on the ground, along its own axis", kGroundHalf, ground, Pose({5, 0.5f + 0.275f, -5}), 0},
        {"lying over the ground's edge", kGroundHalf, ground, Pose({29.9f, 0.5f + 0.276f, 3}, z, 90)},
        {"lying on a leaning box", kCube, leaning, Pose({0.2f, 1.27f, -0.1f}, {0, 1, 0}, 25), 2},
        {"core reaching into a cube from above", kCube, cube, Pose({0.3f, 1.2f, 0.1f})},
        {"core lying in a cube near an edge", kCube, cube, Pose({0.91f, 0.91f, 0}, z, 45)},
        {"core deep in a thin plate", {2, 0.1f, 2}, cube, Pose({0.2f, 0.05f, 0.3f}, {1, 0, 1}, 70)},
        {"upright on a scaled box", {2, 0.5f, 1}, Pose({1, -1, 0}), Pose({1, 1 + kFoot - 0.01f, 0.4f})},
        {"upright against a floor slab's edge",
         {3, 0.05f, 3},
         Pose({0, 3, 0}, {0, 1, 0}, 15),
         Pose({3.05f, 0, 1})},
    };
    auto at = [&](const std::string& name) -> Case& {
        for (Case& c : cs)
            if (c.name == name)
                return c;
        throw std::runtime_error(name);
    };
    at("upright far above the ground").meeting = Meeting::Apart;
    at("upright far from a wall face").meeting = Meeting::Apart;
    for (const char* n :
         {"upright resting on the ground", "upright sunk a little into the ground",
          "upright sunk into the ground's margin", "upright against a wall face",
          "upright against a turned wall", "upright against a wall's upright edge",
          "upright with its foot on a wall's top edge", "lying on the ground",
          "lying on the ground, along its own axis", "lying over the ground's edge", "lying on a leaning box",
          "upright on a scaled box", "upright against a floor slab's edge", "tilted towards a cube's corner",
          "leaning over a cube's edge", "pointing at a cube's edge", "tilted on the ground",
          "upright with its foot near a wall's top corner"})
        at(n).meeting = Meeting::Overlap;
    for (const char* n : {"core reaching into a cube from above", "core lying in a cube near an edge",
                          "core deep in a thin plate"})
        at(n).meeting = Meeting::CoreInBox;
    for (const char* n :
         {"upright against a wall face", "upright just off a wall face", "upright against a turned wall",
          "lying on the ground", "lying on the ground, along its own axis", "lying over the ground's edge",
          "lying on a leaning box", "upright against a floor slab's edge"})
        at(n).along = Along::Face;
    at("upright against a wall's upright edge").along = Along::Line;
    at("lying on the ground, along its own axis").upAxis = 0;
    at("upright on a scaled box").boxScale = {1.5f, 2, 0.5f};
    at("upright against a floor slab's edge").boxMargin = 0.01f;
    at("core deep in a thin plate").boxMargin = 0.02f;
    at("tilted towards a cube's corner").radius = 0.4f;
    return cs;
}

} // namespace

TEST(CapsuleBoxContact, AgreesWithBulletsConvexTest) {
    constexpr float kTol = 1e-3f;
    for (const Case& c : Cases()) {
        for (const bool capsuleFirst : {true, false}) {
            SCOPED_TRACE(c.name + (capsuleFirst ? " (capsule first)" : " (box first)"));
            const Result bullet = Collide(c, false, capsuleFirst, btTransform::getIdentity());
            const Result direct = Collide(c, true, capsuleFirst, btTransform::getIdentity());
            EXPECT_EQ(direct.capsuleIsBody0, bullet.capsuleIsBody0);
            if (c.meeting == Meeting::Apart) {
                EXPECT_TRUE(bullet.points.empty());
                EXPECT_TRUE(direct.points.empty());
                continue;
            }
            ASSERT_EQ(bullet.points.size(), 1u);
            ASSERT_EQ(direct.points.size(), c.along == Along::Face ? 2u : 1u);
            const Seen& b = bullet.points[0];
            const Seen& d = direct.points[0];
            SCOPED_TRACE("Bullet: normal " + Text(b.normal) + " point " + Text(b.onBox) + " depth " +
                         std::to_string(b.depth) + "; direct: normal " + Text(d.normal) + " point " +
                         Text(d.onBox) + " depth " + std::to_string(d.depth));
            switch (c.meeting) {
            case Meeting::Near:
                EXPECT_GT(b.depth, 0.0f);
                break;
            case Meeting::Overlap:
                EXPECT_LT(b.depth, 0.0f);
                EXPECT_GT(b.depth, -(c.radius + (c.boxMargin >= 0 ? c.boxMargin : 0.04f)));
                break;
            case Meeting::CoreInBox:
                EXPECT_LT(b.depth, -(c.radius + (c.boxMargin >= 0 ? c.boxMargin : 0.04f)));
                break;
            case Meeting::Apart:
                break;
            }
            EXPECT_NEAR(d.depth, b.depth, kTol);
            EXPECT_LT((d.normal - b.normal).length(), kTol);
            const btVector3 axis =
                (c.boxPose * c.capsuleInBox).getBasis().getColumn(c.upAxis); // the capsule's axis
            switch (c.along) {
            case Along::Point:
                // EPA places its points only as closely as its own stopping rule allows.
                EXPECT_LT((d.onBox - b.onBox).length(), c.meeting == Meeting::CoreInBox ? 3 * kTol : kTol);
                break;
            case Along::Line: {
                // Bullet's point lies somewhere on the line of nearest points.
                const btVector3 off = b.onBox - d.onBox;
                EXPECT_LT((off - axis * off.dot(axis)).length(), kTol);
                break;
            }
            case Along::Face: {
                // Both contacts are as deep, and Bullet's point lies between them.
                const Seen& e = direct.points[1];
                EXPECT_NEAR(e.depth, b.depth, kTol);
                EXPECT_LT((e.normal - b.normal).length(), kTol);
                EXPECT_LT(SegmentDistance(b.onBox, d.onBox, e.onBox), kTol);
                EXPECT_GT((e.onBox - d.onBox).length(), 0.05f);
                break;
            }
            }
            if (c.meeting == Meeting::CoreInBox || c.meeting == Meeting::Overlap) {
                // The contact's push frees the capsule: moved out along the normal by its depth
                // and a little more, it lies that little apart from the box.
                constexpr float kMore = 0.005f;
                const btTransform shift(btQuaternion::getIdentity(), d.normal * (kMore - d.depth));
                const Result freed = Collide(c, true, capsuleFirst, shift);
                ASSERT_FALSE(freed.points.empty());
                EXPECT_NEAR(freed.points[0].depth, kMore, kTol);
            }
        }
    }
}
