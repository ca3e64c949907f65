// The solver that leaves out contacts which cannot change a velocity: which manifolds count as
// inert, and a crowd scene stepped with it and with Bullet's own solver side by side, which must
// end bit for bit the same while the filter really skips the ground contacts.
#include "platform/physics/ContactSolver.h"
#include "platform/physics/CapsuleBoxCollision.h"

#include <btBulletDynamicsCommon.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Platform::PhysicsDetail::ContactSolver;

// How a capsule body is set up, as the game's characters are (frozen in height, not turning)
// or not.
struct BodySetup {
    std::string name;
    btVector3 at;
    bool freezeY = true;
    bool freezeRotation = true;
    bool gravity = false;
    btVector3 velocity{0, 0, 0};
};

// A ground box, a wall and capsule bodies, with either solver.
struct Scene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape groundShape{btVector3(20, 0.5f, 20)};
    btBoxShape wallShape{btVector3(0.5f, 2, 5)};
    btCapsuleShape capsuleShape{0.28f, 0.74f};
    btCollisionObject ground, wall;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<BodySetup> setups;

    Scene(bool filtered, const std::vector<BodySetup>& list) : setups(list) {
        // Capsules meet boxes through the game's own test, as in the game.
        Platform::PhysicsDetail::RegisterCapsuleBoxCollision(dispatcher);
        if (filtered)
            solver = std::make_unique<ContactSolver>();
        else
            solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(), &config);
        world->setGravity(btVector3(0, -9.81f, 0));
        btContactSolverInfo& info = world->getSolverInfo();
        info.m_splitImpulse = 1;
        info.m_splitImpulsePenetrationThreshold = 1e30f;
        info.m_numIterations = 5;
        // Ground top at y = 0, slightly into the capsules standing on it.
        ground.setCollisionShape(&groundShape);
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world->addCollisionObject(&ground);
        wall.setCollisionShape(&wallShape);
        wall.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(3, 2, 0)));
        wall.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world->addCollisionObject(&wall);
        for (const BodySetup& s : setups) {
            btVector3 inertia(0, 0, 0);
            capsuleShape.calculateLocalInertia(1, inertia);
            btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &capsuleShape, inertia);
            ci.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), s.at);
            auto body = std::make_unique<btRigidBody>(ci);
            body->setActivationState(DISABLE_DEACTIVATION);
            body->setLinearFactor(btVector3(1, s.freezeY ? 0 : 1, 1));
            if (s.freezeRotation)
                body->setAngularFactor(btVector3(0, 0, 0));
            world->addRigidBody(body.get());
            if (!s.gravity)
                body->setGravity(btVector3(0, 0, 0));
            body->setLinearVelocity(s.velocity);
            bodies.push_back(std::move(body));
        }
    }
    ~Scene() {
        for (auto& b : bodies)
            world->removeRigidBody(b.get());
        world->removeCollisionObject(&wall);
        world->removeCollisionObject(&ground);
    }
    void Step(int steps) {
        for (int i = 0; i < steps; ++i)
            world->stepSimulation(0.02f, 0, 0.02f);
    }
    // The touching manifold between the named body and a static object.
    const btPersistentManifold* ManifoldOf(std::size_t body, const btCollisionObject& fixed) const {
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const bool pair = (m->getBody0() == bodies[body].get() && m->getBody1() == &fixed) ||
                              (m->getBody1() == bodies[body].get() && m->getBody0() == &fixed);
            if (pair && m->getNumContacts() > 0)
                return m;
        }
        return nullptr;
    }
};

std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// Capsules stand with their core 0.37 + 0.28 above their centre: a centre at 0.64 sinks a
// centimetre into the ground.
constexpr float kStand = 0.64f;

TEST(ContactSolver, TellsInertContactsFromTheOnesThatPush) {
    struct Row {
        BodySetup body;
        bool againstWall; // the manifold looked at: with the wall instead of the ground
        bool inert;
    };
    const std::vector<Row> rows = {
        {{"frozen character resting on the ground", {0, kStand, 0}}, false, true},
        {{"frozen character walking on the ground", {0, kStand, 2}, true, true, false, {1.5f, 0, -0.5f}},
         false,
         true},
        {{"frozen character pressed against the wall", {2.3f, kStand, 0}}, true, false},
        {{"character free in height on the ground", {0, kStand, -2}, false, true, true}, false, false},
        {{"frozen character that may turn", {-2, kStand, 0}, true, false}, false, false},
        {{"frozen character given a vertical velocity", {-2, kStand, 2}, true, true, false, {0, -1, 0}},
         false,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body.name);
        Scene scene(false, {row.body});
        scene.world->performDiscreteCollisionDetection();
        const btPersistentManifold* m = scene.ManifoldOf(0, row.againstWall ? scene.wall : scene.ground);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ContactSolver::Inert(*m), row.inert);
    }
}

TEST(ContactSolver, ACrowdEndsBitForBitAsWithBulletsOwnSolver) {
    // Characters walking into each other and into the wall, one falling onto the ground, one
    // resting: every kind of contact at once, over two seconds.
    std::vector<BodySetup> crowd;
    for (int i = 0; i < 12; ++i) {
        BodySetup s;
        s.name = "walker" + std::to_string(i);
        s.at = btVector3(-2.0f + 0.45f * static_cast<float>(i % 4), kStand,
                         -1.0f + 0.5f * static_cast<float>(i / 4));
        s.velocity = btVector3(2.0f, 0, 0.1f * static_cast<float>(i % 3));
        crowd.push_back(s);
    }
    crowd.push_back({"resting", {-5, kStand, 3}});
    crowd.push_back({"falling", {-5, 3, -3}, false, true, true});
    Scene plain(false, crowd), filtered(true, crowd);
    plain.Step(100);
    filtered.Step(100);
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        SCOPED_TRACE(crowd[i].name);
        const btVector3 a = plain.bodies[i]->getWorldTransform().getOrigin();
        const btVector3 b = filtered.bodies[i]->getWorldTransform().getOrigin();
        const btVector3 va = plain.bodies[i]->getLinearVelocity();
        const btVector3 vb = filtered.bodies[i]->getLinearVelocity();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(Bits(a[k]), Bits(b[k])) << "axis " << k;
            EXPECT_EQ(Bits(va[k]) << 1, Bits(vb[k]) << 1) << "axis " << k; // either sign of zero
        }
    }
    // The walkers moved on towards the wall and none went through it; the faller came down.
    for (std::size_t i = 0; i < 12; ++i) {
        const float x = filtered.bodies[i]->getWorldTransform().getOrigin().x();
        EXPECT_GT(x, crowd[i].at.x() + 1.0f) << crowd[i].name;
        EXPECT_LT(x, 2.5f - 0.28f + 0.02f) << crowd[i].name;
    }
    EXPECT_NEAR(filtered.bodies.back()->getWorldTransform().getOrigin().y(), kStand, 0.05f);
    // And the ground contacts of the frozen ones were really left out.
    int inert = 0;
    for (int i = 0; i < filtered.dispatcher.getNumManifolds(); ++i)
        inert += ContactSolver::Inert(*filtered.dispatcher.getManifoldByIndexInternal(i));
    EXPECT_GE(inert, 10);
}

} // namespace
