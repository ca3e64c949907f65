// Scene data of the physics components, and the game-facing query calls.
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace Platform {

namespace {
// Smallest size, radius and mass that scene data may give ("must be > 0").
constexpr double kMinSize = 0.001;
// One pair of size limits serves box sizes, sphere and capsule radii and capsule heights, so
// changing it moves the accepted range of all of them.
constexpr double kMaxSize = 10000;
constexpr double kMinMass = 0.0001;
constexpr double kMaxMass = 1e6;
} // namespace

namespace PhysicsDetail {
// Where the colliders' fields live, for their scene data declarations (the setters are for game
// code; loading and copying fill the fields in before a collider is placed).
struct ColliderFields {
    // `C` can't be deduced from an empty parameter list, so callers name the collider type. If the
    // field is inherited, `&C::isTrigger_` has the base's member type and converts to `bool C::*`
    // on return.
    template <class C> static constexpr bool C::*Trigger() { return &C::isTrigger_; }
    template <class C> static constexpr Vec3 C::*Center() { return &C::center_; }
    static constexpr Vec3 BoxCollider::*BoxSize() { return &BoxCollider::size_; }
    static constexpr float SphereCollider::*SphereRadius() { return &SphereCollider::radius_; }
    static constexpr float CapsuleCollider::*CapsuleRadius() { return &CapsuleCollider::radius_; }
    static constexpr float CapsuleCollider::*CapsuleHeight() { return &CapsuleCollider::height_; }
    static constexpr int CapsuleCollider::*CapsuleDirection() { return &CapsuleCollider::direction_; }
};

// The same for the bodies' fields.
struct RigidbodyFields {
    static constexpr float Rigidbody::*Mass() { return &Rigidbody::mass_; }
    static constexpr float Rigidbody::*Drag() { return &Rigidbody::drag_; }
    static constexpr float Rigidbody::*AngularDrag() { return &Rigidbody::angularDrag_; }
    static constexpr bool Rigidbody::*UseGravity() { return &Rigidbody::useGravity_; }
    static constexpr bool Rigidbody::*IsKinematic() { return &Rigidbody::isKinematic_; }
    static constexpr bool Rigidbody::*FreezePositionY() { return &Rigidbody::freezePositionY_; }
    static constexpr bool Rigidbody::*FreezeRotation() { return &Rigidbody::freezeRotation_; }
};
} // namespace PhysicsDetail

} // namespace Platform

using Platform::BoxCollider;
using Platform::CapsuleCollider;
using Platform::Rigidbody;
using Platform::SphereCollider;
using Platform::PhysicsDetail::ColliderFields;

TT_COMPONENT(Platform::Rigidbody) {
    using Platform::PhysicsDetail::RigidbodyFields;
    // The range leaves out zero, which Bullet takes as the mark of a static body.
    type.Field("mass", RigidbodyFields::Mass(), Platform::kMinMass, Platform::kMaxMass);
    type.FieldAtLeast("drag", RigidbodyFields::Drag(), 0.0);
    type.FieldAtLeast("angularDrag", RigidbodyFields::AngularDrag(), 0.0);
    type.Field("useGravity", RigidbodyFields::UseGravity());
    type.Field("isKinematic", RigidbodyFields::IsKinematic());
    type.Field("freezePositionY", RigidbodyFields::FreezePositionY());
    type.Field("freezeRotation", RigidbodyFields::FreezeRotation());
}

TT_COMPONENT(Platform::BoxCollider) {
    type.Field("isTrigger", ColliderFields::Trigger<BoxCollider>());
    type.Field("center", ColliderFields::Center<BoxCollider>());
    type.Field("size", ColliderFields::BoxSize(), Platform::kMinSize, Platform::kMaxSize);
}

TT_COMPONENT(Platform::SphereCollider) {
    type.Field("isTrigger", ColliderFields::Trigger<SphereCollider>());
    type.Field("center", ColliderFields::Center<SphereCollider>());
    type.Field("radius", ColliderFields::SphereRadius(), Platform::kMinSize, Platform::kMaxSize);
}

TT_COMPONENT(Platform::CapsuleCollider) {
    type.Field("isTrigger", ColliderFields::Trigger<CapsuleCollider>());
    type.Field("center", ColliderFields::Center<CapsuleCollider>());
    type.Field("radius", ColliderFields::CapsuleRadius(), Platform::kMinSize, Platform::kMaxSize);
    // Radius and height are ranged separately: radius 2 with height 1 lies inside both ranges, so
    // these declarations do not settle how the two relate.
    type.Field("height", ColliderFields::CapsuleHeight(), Platform::kMinSize, Platform::kMaxSize);
    type.Field("direction", ColliderFields::CapsuleDirection(), 0, 2);
}

namespace Platform {

// The hit holds a plain pointer that it does not own, so ask for the body only while the collider
// still exists.
Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

// With several worlds alive, the one created last answers. Without a world the buffer is left
// untouched, so read only as many entries as the returned count.
int Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hits, int capacity,
                     std::uint32_t layerMask) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w ? w->Raycast(origin, direction, maxDistance, hits, capacity, layerMask) : 0;
}

// Passes `hit` on as a buffer of one entry; the pointer in fourth place selects the overload
// above, which returns 1 or 0. Without a world `hit` keeps its old contents, so check the result
// before reading it.
bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask) {
    return Raycast(origin, direction, maxDistance, &hit, 1, layerMask) == 1;
}

int Physics::OverlapSphere(Vec3 center, float radius, Collider** results, int capacity,
                           std::uint32_t layerMask) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w ? w->OverlapSphere(center, radius, results, capacity, layerMask) : 0;
}

// Without a world this gives the same value that a scene without a gravity setting gets.
Vec3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w ? w->gravity() : Vec3{0, -9.81f, 0};
}

// Without a world the value is dropped, not kept for a later one. Reading scene settings also
// replaces it, with the scene's gravity or the default.
void Physics::SetGravity(Vec3 g) {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->SetGravity(g);
}

// The rule is kept in both directions: ignoring layers 2 and 5 clears bit 5 in the mask of layer 2
// and bit 2 in the mask of layer 5. Each call with valid layers rebuilds the tags of all colliders
// and bodies, even when the rule already held, so it is better suited to setup than to every
// frame.
void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->IgnoreLayerCollision(layerA, layerB, ignore);
}

// False also stands for no world or a layer out of range, so it does not prove that the two layers
// meet.
bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w && w->GetIgnoreLayerCollision(layerA, layerB);
}

bool Physics::queriesHitTriggers() {
    PhysicsWorld* w = PhysicsWorld::Current();
    return !w || w->queriesHitTriggers();
}

// Lasts until scene settings are next read, which set the flag again, to true if the scene does
// not give it.
void Physics::SetQueriesHitTriggers(bool on) {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->SetQueriesHitTriggers(on);
}

} // namespace Platform
