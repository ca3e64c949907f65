#pragma once
// Collision shapes of a game object: a box, a sphere or a capsule, solid or a trigger volume.
// A collider sits on its object's layer and carries its object's tag. A collider on an object
// with a Rigidbody, or below one in the hierarchy, is part of the nearest such body (several
// solid colliders make one compound body); any other collider is static and follows its
// Transform. The Transform's scale applies to the shape.
//
// Scene data (see the component declarations): "isTrigger", "center", and per shape "size",
// "radius", "height", "direction" (0 = x, 1 = y, 2 = z). Game code changes them through the
// setters, which tell the physics world, so that a step follows exactly the colliders that
// changed (scene data and copies fill them in before the collider is first placed).
#include "platform/core/Component.h"
#include "platform/core/Vec3.h"

#include <cstdint>

namespace Platform {

class GameObject;
class Rigidbody;
class Transform;
class PhysicsWorld;

namespace PhysicsDetail {
struct ColliderFields;
}

class Collider : public Component {
public:
    enum class Kind { Box, Sphere, Capsule };

    // A trigger volume reports overlaps (OnTriggerEnter/Stay/Exit) and never pushes anything.
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool on) {
        isTrigger_ = on;
        Changed();
    }
    // Centre of the shape in the object's local frame (scaled with it).
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 c) {
        center_ = c;
        Changed();
    }

    virtual Kind kind() const = 0;
    // The body this collider belongs to while it is in the physics world, or null.
    Rigidbody* attachedRigidbody() const;
    // Number that orders colliders by creation; events and query results use it for ties.
    std::uint32_t serial() const { return serial_; }

    void OnEnable() override;
    void OnDisable() override;
    ~Collider() override;

protected:
    // Tells the physics world that a field changed (nothing while the collider is not in one).
    void Changed();

private:
    friend class PhysicsWorld;
    friend struct PhysicsDetail::ColliderFields;
    bool isTrigger_ = false;
    Vec3 center_{};
    void* slot_ = nullptr; // the physics world's record of this collider while enabled
    std::uint32_t serial_ = 0;
};

class BoxCollider : public Collider {
public:
    // Full extents along the object's axes, before its scale.
    Vec3 size() const { return size_; }
    void SetSize(Vec3 s) {
        size_ = s;
        Changed();
    }
    Kind kind() const override { return Kind::Box; }

private:
    friend struct PhysicsDetail::ColliderFields;
    Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    // Scaled by the largest scale channel.
    float radius() const { return radius_; }
    void SetRadius(float r) {
        radius_ = r;
        Changed();
    }
    Kind kind() const override { return Kind::Sphere; }

private:
    friend struct PhysicsDetail::ColliderFields;
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r) {
        radius_ = r;
        Changed();
    }
    // End to end, hemispheres included; at least twice the radius (a shorter one is a sphere).
    float height() const { return height_; }
    void SetHeight(float h) {
        height_ = h;
        Changed();
    }
    // Axis of the capsule: 0 = x, 1 = y, 2 = z.
    int direction() const { return direction_; }
    void SetDirection(int axis) {
        direction_ = axis;
        Changed();
    }
    Kind kind() const override { return Kind::Capsule; }

private:
    friend struct PhysicsDetail::ColliderFields;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A solid contact as reported to one side: everything describes the OTHER side.
struct Collision {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Rigidbody* rigidbody = nullptr; // the other side's body, null for static geometry
    Vec3 point{};                   // a contact point in world space
    Vec3 normal{};                  // contact normal, pointing from the other side towards this one
    Vec3 relativeVelocity{};        // this side's velocity minus the other side's, after the step
};

} // namespace Platform
