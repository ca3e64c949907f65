#pragma once
// The dimensions of a collider's shape after its object's scale, and the Bullet shape made from
// them (internal to the physics folder). Worked out when a collider is placed, and again at the
// start of a step for a collider whose fields or scale may have changed: equal dimensions mean
// the shape it has still fits.
#include "platform/physics/Collider.h"

#include <LinearMath/btVector3.h>

#include <memory>

class btCollisionShape;

namespace Platform::PhysicsDetail {

// Smallest half extent or radius a shape is given, whatever the fields and the scale say.
constexpr float kMinExtent = 1e-4f;

// Shape parameters after the object's scale: what the Bullet shape was built from.
struct ShapeDims {
    Collider::Kind kind = Collider::Kind::Box;
    btVector3 half{0, 0, 0}; // box half extents
    float radius = 0;        // sphere, capsule
    float halfSegment = 0;   // capsule: half the distance between the hemisphere centres
    int axis = 1;
    bool operator==(const ShapeDims& o) const {
        return kind == o.kind && half == o.half && radius == o.radius && halfSegment == o.halfSegment &&
               axis == o.axis;
    }
};

// The dimensions of `c`'s shape under an object scale of `scale` (non-finite fields and scales
// fall back to the defaults; extents never go below kMinExtent).
ShapeDims DimsOf(const Collider& c, Vec3 scale);
// The Bullet shape of those dimensions (boxes get a margin that fits inside them).
std::unique_ptr<btCollisionShape> MakeShape(const ShapeDims& d);

} // namespace Platform::PhysicsDetail
