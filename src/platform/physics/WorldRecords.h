#pragma once
// The physics world's records of colliders and bodies, and the tags that tell what a Bullet
// collision object stands for (internal to the physics folder). A record is made when its
// component is enabled and dropped when it is disabled or destroyed; the component keeps a
// pointer to it (its slot) meanwhile.
//
// Layout of the simulated world:
//   - a static collider (no body above it) is one static collision object placed at its shape's
//     centre;
//   - a Rigidbody is one btRigidBody; its solid colliders are its shape (a single shape with the
//     body frame at the shape's centre, or a compound of several), so pairs between them never
//     meet;
//   - a trigger volume is always a collision object of its own without contact response; one
//     that belongs to a body follows the body's pose (before and after every step).
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/ChainSnapshot.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/ShapeDims.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {
class Rigidbody;
}

namespace Platform::PhysicsDetail {

struct BodySlot;
struct ColliderSlot;

// What a Bullet collision object (its user pointer) stands for.
struct ObjectTag {
    ColliderSlot* collider = nullptr; // a collider's own object
    BodySlot* body = nullptr;         // a body's object
    BodySlot* owner = nullptr;        // the body the object belongs to (itself, or a trigger's body)
    std::uint32_t layers = 0;         // layers of the colliders it carries (0: meets nothing)
    std::uint32_t meets = 0;          // layers those colliders meet
};

inline ObjectTag* TagOf(const btCollisionObject* o) {
    return static_cast<ObjectTag*>(o->getUserPointer());
}

// The fields of a collider that its Bullet shape and placement are made from.
struct ShapeFields {
    Vec3 center{}, size{};
    float radius = 0, height = 0;
    int direction = 0, layer = -1;
    bool trigger = false;
    static ShapeFields Of(const Collider& c) {
        ShapeFields f;
        f.center = c.center();
        f.trigger = c.isTrigger();
        f.layer = c.gameObject().layer();
        switch (c.kind()) {
        case Collider::Kind::Box:
            f.size = static_cast<const BoxCollider&>(c).size();
            break;
        case Collider::Kind::Sphere:
            f.radius = static_cast<const SphereCollider&>(c).radius();
            break;
        case Collider::Kind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            f.radius = cap.radius();
            f.height = cap.height();
            f.direction = cap.direction();
            break;
        }
        }
        return f;
    }
    // Whether c's fields are these, for a collider of the given kind (its kind never changes),
    // without copying them out first.
    bool HeldBy(const Collider& c, Collider::Kind kind) const {
        if (c.isTrigger() != trigger || c.gameObject().layer() != layer || !SameBits(c.center(), center))
            return false;
        switch (kind) {
        case Collider::Kind::Box:
            return SameBits(static_cast<const BoxCollider&>(c).size(), size);
        case Collider::Kind::Sphere:
            return SameBits(static_cast<const SphereCollider&>(c).radius(), radius);
        case Collider::Kind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            return SameBits(cap.radius(), radius) && SameBits(cap.height(), height) &&
                   cap.direction() == direction;
        }
        }
        return false;
    }
};

// The world's record of one enabled collider. It watches its Transform: a change there (or
// above it) puts the record on the world's list of moved colliders, which the next step goes
// through; a record on no list has nothing to follow.
struct ColliderSlot final : TransformWatcher {
    Collider* collider = nullptr;
    PhysicsWorld::Impl* world = nullptr;
    std::uint32_t serial = 0;
    Collider::Kind kind = Collider::Kind::Box;
    bool trigger = false;
    int layer = 0;
    ShapeDims dims;
    Vec3 center{};
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object; // own object (static, or a trigger)
    ObjectTag tag;
    BodySlot* body = nullptr;
    // The body's object when the collider sits on another object below it (null otherwise, and
    // while the collider is not placed): the owner its trigger and collision calls also go to.
    GameObject* bodyObject = nullptr;
    Placing local;                       // shape pose in its body's object frame
    std::vector<const Transform*> chain; // the hierarchy this slot was placed under
    // Transform::HierarchyVersion() when `chain` was last found to be the collider's hierarchy.
    std::uint64_t chainVersion = ~std::uint64_t{0};
    // For a collider on a direct child of its body's object: the child's local values that
    // `local` was computed from.
    Vec3 seenLocalPosition{}, seenLocalScale{}, seenBodyScale{};
    Quat seenLocalRotation{};
    bool needsPlacing = true;
    bool queued = false; // on the world's list of moved colliders
    // The hierarchy and the shape fields as SyncFromScene last brought the slot in line with
    // them: while they hold, it has nothing to do for this collider.
    ChainSnapshot seen;
    ShapeFields seenFields;

    void OnTransformStale(Transform&) override; // SceneSync.cpp
};

// The world's record of one enabled body. It watches its Transform, so the step knows whether
// game code moved or turned the body's object since the world last read its pose.
struct BodySlot final : TransformWatcher {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btSphereShape> placeholder; // shape while the body has no solid collider
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderSlot*> solids; // by serial
    std::vector<ColliderSlot*> triggers;
    ObjectTag tag;
    bool inWorld = false;
    bool shapeDirty = true;
    Placing offset; // body frame in the object's frame
    Placing offsetInverse;
    btTransform lastBody = btTransform::getIdentity();
    Vec3 lastPosition{};
    Quat lastRotation{};
    // The Transform (or one above it) changed since lastPosition and lastRotation were read.
    bool poseStale = true;
    bool hasMove = false, hasTurn = false, movedThisStep = false, turnedThisStep = false;
    bool boundsStale = false; // the step's integration moved it after its bounds were taken
    // Its triggers are not yet where the body ended the last step: they are put there before a
    // query or the debug lines need them, or (as every step) before the next step.
    bool triggersPending = false;
    Vec3 moveTarget{};
    Quat turnTarget{};
    // Applied values of the component's fields.
    float mass = -1;
    bool kinematic = false, gravity = true, freezeY = false, freezeRotation = false;
    bool appliedOnce = false;
    bool fieldsChanged = true; // the component's setters changed a field since it was applied
    PhysicsWorld::Impl* world = nullptr;

    void OnTransformStale(Transform&) override { poseStale = true; }
};

// The body record behind a Rigidbody's slot.
inline BodySlot* SlotOf(const void* slot) {
    return static_cast<BodySlot*>(const_cast<void*>(slot));
}

} // namespace Platform::PhysicsDetail
