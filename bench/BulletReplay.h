#pragma once
// Bullet alone stepping the world of a running scene: the floor every simulation figure is set
// against.
//
// A Recorder sits on the physics module's Bullet world and notes, just before each of its steps,
// which objects the world holds and how they are made (the same shapes, the same pairing of
// layers, the same body and solver settings), where everything that moves is and how fast it
// goes. A Replay then builds those objects in a world of its own with Bullet's own collision
// algorithms and solver (none of ours) and, step by step, puts every moving object where the
// recording had it before stepping: Bullet does the same step's work the game's world did, with
// nothing of the game around it. Only Step() is the measured part.
#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace BulletReplay {

// How one Bullet object is made, as first seen.
struct ObjectRecord {
    const btCollisionObject* source = nullptr;
    const btCollisionShape* sourceShape = nullptr;
    const btCollisionShape* shape = nullptr; // the recorder's copy, or null for a kind not copied
    Platform::PhysicsWorld::Pairing pairing;
    bool rigid = false;
    int collisionFlags = 0, activation = 0, bodyFlags = 0;
    float friction = 0, restitution = 0, rollingFriction = 0, spinningFriction = 0;
    float mass = 0, linearDamping = 0, angularDamping = 0;
    float ccdThreshold = 0, ccdRadius = 0, linearSleep = 0, angularSleep = 0;
    btVector3 inertia{0, 0, 0}, linearFactor{1, 1, 1}, angularFactor{1, 1, 1}, gravity{0, 0, 0};
    btTransform pose = btTransform::getIdentity();
};

// Where a moving object is before a step, how fast it goes and the force on it besides gravity.
struct MoverState {
    int object = 0;
    btTransform pose;
    btVector3 linear{0, 0, 0}, angular{0, 0, 0}, force{0, 0, 0}, torque{0, 0, 0};
};

struct StepRecord {
    float dt = 0;
    std::vector<int> present; // objects in the world, in the world's order
    std::vector<MoverState> movers;
};

// A copy of `shape` made of the same primitives, or null for a kind the game never makes.
inline std::unique_ptr<btCollisionShape> CopyShape(const btCollisionShape& shape,
                                                   std::vector<std::unique_ptr<btCollisionShape>>& children) {
    std::unique_ptr<btCollisionShape> copy;
    switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        const auto& box = static_cast<const btBoxShape&>(shape);
        auto b = std::make_unique<btBoxShape>(box.getHalfExtentsWithMargin());
        b->setMargin(box.getMargin());
        copy = std::move(b);
        break;
    }
    case SPHERE_SHAPE_PROXYTYPE:
        copy = std::make_unique<btSphereShape>(static_cast<const btSphereShape&>(shape).getRadius());
        break;
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& c = static_cast<const btCapsuleShape&>(shape);
        const float height = 2.0f * c.getHalfHeight();
        if (c.getUpAxis() == 0)
            copy = std::make_unique<btCapsuleShapeX>(c.getRadius(), height);
        else if (c.getUpAxis() == 2)
            copy = std::make_unique<btCapsuleShapeZ>(c.getRadius(), height);
        else
            copy = std::make_unique<btCapsuleShape>(c.getRadius(), height);
        break;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
        const auto& c = static_cast<const btCompoundShape&>(shape);
        auto compound = std::make_unique<btCompoundShape>(true, c.getNumChildShapes());
        for (int i = 0; i < c.getNumChildShapes(); ++i) {
            std::unique_ptr<btCollisionShape> child = CopyShape(*c.getChildShape(i), children);
            if (!child)
                return nullptr;
            compound->addChildShape(c.getChildTransform(i), child.get());
            children.push_back(std::move(child));
        }
        copy = std::move(compound);
        break;
    }
    default:
        return nullptr;
    }
    copy->setLocalScaling(shape.getLocalScaling());
    return copy;
}

// Notes the world's objects and movers before each of its steps, for as long as it lives.
class Recorder {
public:
    explicit Recorder(Platform::PhysicsWorld& physics) : world_(&physics.BulletWorld()) {
        auto* broadphase = static_cast<btDbvtBroadphase*>(world_->getBroadphase());
        prediction = broadphase->m_prediction;
        solverInfo = world_->getSolverInfo();
        gravity = world_->getGravity();
        forceUpdateAllAabbs = world_->getForceUpdateAllAabbs();
        world_->setInternalTickCallback(&Recorder::BeforeStep, this, true);
    }
    ~Recorder() { Stop(); }
    // Leaves the world (before it goes); what was recorded stays.
    void Stop() {
        if (world_)
            world_->setInternalTickCallback(nullptr, nullptr, true);
        world_ = nullptr;
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<ObjectRecord> objects;
    std::vector<StepRecord> steps;
    float prediction = 0;
    btContactSolverInfo solverInfo;
    btVector3 gravity{0, 0, 0};
    bool forceUpdateAllAabbs = true;

private:
    static void BeforeStep(btDynamicsWorld* world, btScalar dt) {
        static_cast<Recorder*>(world->getWorldUserInfo())->Note(dt);
    }

    int RecordOf(const btCollisionObject& o) {
        const auto found = live_.find(&o);
        if (found != live_.end() &&
            objects[static_cast<std::size_t>(found->second)].sourceShape == o.getCollisionShape())
            return found->second;
        ObjectRecord r;
        r.source = &o;
        r.sourceShape = o.getCollisionShape();
        if (std::unique_ptr<btCollisionShape> copy = CopyShape(*r.sourceShape, shapes_)) {
            r.shape = copy.get();
            shapes_.push_back(std::move(copy));
        }
        r.pairing = Platform::PhysicsWorld::PairingOf(o);
        r.collisionFlags = o.getCollisionFlags();
        r.activation = o.getActivationState();
        r.friction = o.getFriction();
        r.restitution = o.getRestitution();
        r.rollingFriction = o.getRollingFriction();
        r.spinningFriction = o.getSpinningFriction();
        r.ccdThreshold = o.getCcdMotionThreshold();
        r.ccdRadius = o.getCcdSweptSphereRadius();
        r.pose = o.getWorldTransform();
        if (const btRigidBody* b = btRigidBody::upcast(&o)) {
            r.rigid = true;
            r.mass = b->getInvMass() > 0 ? 1.0f / b->getInvMass() : 0.0f;
            r.inertia = b->getLocalInertia();
            r.bodyFlags = b->getFlags();
            r.linearDamping = b->getLinearDamping();
            r.angularDamping = b->getAngularDamping();
            r.linearFactor = b->getLinearFactor();
            r.angularFactor = b->getAngularFactor();
            r.gravity = b->getGravity();
            r.linearSleep = b->getLinearSleepingThreshold();
            r.angularSleep = b->getAngularSleepingThreshold();
        }
        objects.push_back(r);
        const int index = static_cast<int>(objects.size()) - 1;
        live_[&o] = index;
        lastPose_.push_back(r.pose);
        return index;
    }

    void Note(float dt) {
        StepRecord step;
        step.dt = dt;
        const btCollisionObjectArray& all = world_->getCollisionObjectArray();
        step.present.reserve(static_cast<std::size_t>(all.size()));
        for (int i = 0; i < all.size(); ++i) {
            const btCollisionObject& o = *all[i];
            const int index = RecordOf(o);
            step.present.push_back(index);
            const btRigidBody* b = btRigidBody::upcast(&o);
            const bool moving = b && !b->isStaticObject();
            btTransform& last = lastPose_[static_cast<std::size_t>(index)];
            if (!moving && std::memcmp(&last, &o.getWorldTransform(), sizeof last) == 0)
                continue;
            last = o.getWorldTransform();
            MoverState m;
            m.object = index;
            m.pose = o.getWorldTransform();
            if (moving) {
                m.linear = b->getLinearVelocity();
                m.angular = b->getAngularVelocity();
                // Bullet has just added gravity to the force; the replay's step adds it again.
                m.force = b->getTotalForce() -
                          (b->getInvMass() > 0 ? b->getGravity() / b->getInvMass() : btVector3(0, 0, 0));
                m.torque = b->getTotalTorque();
            }
            step.movers.push_back(m);
        }
        steps.push_back(std::move(step));
    }

    btDiscreteDynamicsWorld* world_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_; // copies, and their compounds' parts
    std::unordered_map<const btCollisionObject*, int> live_;
    std::vector<btTransform> lastPose_;
};

// Bullet alone with the recorded objects, stepped through the recorded steps.
class Replay : public btOverlapFilterCallback {
public:
    explicit Replay(const Recorder& r) : recording_(r) {
        broadphase_.m_prediction = r.prediction;
        world_.getSolverInfo() = r.solverInfo;
        world_.setGravity(r.gravity);
        world_.setForceUpdateAllAabbs(r.forceUpdateAllAabbs);
        world_.getPairCache()->setOverlapFilterCallback(this);
        built_.resize(r.objects.size());
        inWorld_.assign(r.objects.size(), 0);
        wanted_.assign(r.objects.size(), 0);
    }
    ~Replay() override {
        for (std::size_t i = 0; i < built_.size(); ++i)
            if (inWorld_[i])
                Take(static_cast<int>(i));
    }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Brings the world's objects and movers to where the recording had them before step `k`
    // (not measured).
    void Prepare(int k) {
        const StepRecord& step = recording_.steps[static_cast<std::size_t>(k)];
        for (int i : step.present)
            wanted_[static_cast<std::size_t>(i)] = 1;
        for (std::size_t i = 0; i < built_.size(); ++i)
            if (inWorld_[i] && !wanted_[i])
                Take(static_cast<int>(i));
        for (int i : step.present) {
            wanted_[static_cast<std::size_t>(i)] = 0;
            if (!inWorld_[static_cast<std::size_t>(i)])
                Put(i);
        }
        for (const MoverState& m : step.movers) {
            btCollisionObject* o = built_[static_cast<std::size_t>(m.object)].object.get();
            if (!o)
                continue;
            o->setWorldTransform(m.pose);
            if (btRigidBody* b = btRigidBody::upcast(o)) {
                b->setInterpolationWorldTransform(m.pose);
                b->setLinearVelocity(m.linear);
                b->setAngularVelocity(m.angular);
                b->clearForces();
                b->applyCentralForce(m.force);
                b->applyTorque(m.torque);
            }
            if (o->isStaticObject())
                world_.updateSingleAabb(o);
        }
    }

    // Bullet's world's step `k`: the measured part.
    void Step(int k) {
        const float dt = recording_.steps[static_cast<std::size_t>(k)].dt;
        world_.stepSimulation(dt, 0, dt);
    }

    int ObjectCount() const { return world_.getNumCollisionObjects(); }

    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const Platform::PhysicsWorld::Pairing& a =
            recording_.objects[static_cast<std::size_t>(o0->getUserIndex())].pairing;
        const Platform::PhysicsWorld::Pairing& b =
            recording_.objects[static_cast<std::size_t>(o1->getUserIndex())].pairing;
        if (a.owner && a.owner == b.owner)
            return false;
        if (o0->isStaticOrKinematicObject() && o1->isStaticOrKinematicObject())
            return false;
        return (a.meets & b.layers) != 0 && (b.meets & a.layers) != 0;
    }

private:
    struct Built {
        std::unique_ptr<btCollisionObject> object;
    };

    void Put(int i) {
        const ObjectRecord& r = recording_.objects[static_cast<std::size_t>(i)];
        Built& b = built_[static_cast<std::size_t>(i)];
        if (!r.shape)
            return;
        auto* shape = const_cast<btCollisionShape*>(r.shape);
        if (!b.object) {
            if (r.rigid) {
                btRigidBody::btRigidBodyConstructionInfo info(r.mass, nullptr, shape, r.inertia);
                info.m_friction = r.friction;
                info.m_restitution = r.restitution;
                info.m_linearDamping = r.linearDamping;
                info.m_angularDamping = r.angularDamping;
                auto body = std::make_unique<btRigidBody>(info);
                body->setFlags(r.bodyFlags);
                body->setLinearFactor(r.linearFactor);
                body->setAngularFactor(r.angularFactor);
                body->setSleepingThresholds(r.linearSleep, r.angularSleep);
                b.object = std::move(body);
            } else {
                b.object = std::make_unique<btCollisionObject>();
                b.object->setCollisionShape(shape);
                b.object->setFriction(r.friction);
                b.object->setRestitution(r.restitution);
            }
            b.object->setRollingFriction(r.rollingFriction);
            b.object->setSpinningFriction(r.spinningFriction);
            b.object->setCcdMotionThreshold(r.ccdThreshold);
            b.object->setCcdSweptSphereRadius(r.ccdRadius);
            b.object->setCollisionFlags(r.collisionFlags);
            b.object->setWorldTransform(r.pose);
            b.object->setUserIndex(i);
        }
        if (auto* body = btRigidBody::upcast(b.object.get())) {
            world_.addRigidBody(body);
            body->setGravity(r.gravity);
        } else {
            world_.addCollisionObject(b.object.get());
        }
        b.object->forceActivationState(r.activation);
        inWorld_[static_cast<std::size_t>(i)] = 1;
    }

    void Take(int i) {
        Built& b = built_[static_cast<std::size_t>(i)];
        if (auto* body = btRigidBody::upcast(b.object.get()))
            world_.removeRigidBody(body);
        else
            world_.removeCollisionObject(b.object.get());
        inWorld_[static_cast<std::size_t>(i)] = 0;
    }

    const Recorder& recording_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<Built> built_;
    std::vector<char> inWorld_, wanted_;
};

} // namespace BulletReplay
