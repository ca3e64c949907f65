// Shape dimensions from a collider's fields and its object's scale, and the Bullet shapes made
// from them.
#include "platform/physics/ShapeDims.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace Platform::PhysicsDetail {

namespace {

// Drops the sign, so a mirrored object (scale -2) gets the same size as one with scale 2; NaN and
// infinity give the fallback.
float AbsOr(float v, float fallback) {
    v = std::fabs(v);
    return std::isfinite(v) ? v : fallback;
}

} // namespace

ShapeDims DimsOf(const Collider& c, Vec3 scale) {
    // Members the kind does not use keep their defaults, so comparing two results for equality
    // depends only on what shapes that kind.
    ShapeDims d;
    d.kind = c.kind();
    const Vec3 s{AbsOr(scale.x, 1), AbsOr(scale.y, 1), AbsOr(scale.z, 1)};
    switch (d.kind) {
    case Collider::Kind::Box: {
        const Vec3 size = static_cast<const BoxCollider&>(c).size();
        d.half = {std::max(kMinExtent, AbsOr(size.x, 1) * s.x * 0.5f),
                  std::max(kMinExtent, AbsOr(size.y, 1) * s.y * 0.5f),
                  std::max(kMinExtent, AbsOr(size.z, 1) * s.z * 0.5f)};
        break;
    }
    case Collider::Kind::Sphere: {
        const float r = AbsOr(static_cast<const SphereCollider&>(c).radius(), 0.5f);
        // A sphere cannot be stretched, so the largest axis scale counts: radius 0.5 under scale
        // (1, 2, 3) gives 1.5.
        d.radius = std::max(kMinExtent, r * std::max({s.x, s.y, s.z}));
        break;
    }
    case Collider::Kind::Capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        // A direction outside 0 to 2 falls back to the y axis.
        d.axis = cap.direction() < 0 || cap.direction() > 2 ? 1 : cap.direction();
        const float along = d.axis == 0 ? s.x : (d.axis == 1 ? s.y : s.z);
        const float across =
            d.axis == 0 ? std::max(s.y, s.z) : (d.axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
        d.radius = std::max(kMinExtent, AbsOr(cap.radius(), 0.5f) * across);
        const float height = AbsOr(cap.height(), 2.0f) * along;
        // The height includes both caps: height 2 and radius 0.5 leave 0.5 here, while height 1 or
        // less leaves 0, a plain sphere.
        d.halfSegment = std::max(0.0f, height * 0.5f - d.radius);
        break;
    }
    }
    return d;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDims& d) {
    switch (d.kind) {
    case Collider::Kind::Box: {
        auto box = std::make_unique<btBoxShape>(d.half);
        const float minHalf = std::min({d.half.x(), d.half.y(), d.half.z()});
        // A fifth of the thinnest half extent, capped at 0.04: a half extent of 0.1 gives 0.02.
        box->setMargin(std::min(0.04f, minHalf * 0.2f));
        return box;
    }
    case Collider::Kind::Sphere:
        return std::make_unique<btSphereShape>(d.radius);
    case Collider::Kind::Capsule:
        // Bullet's capsules take the full distance between the cap centres, not the total height,
        // hence the doubling.
        if (d.axis == 0)
            return std::make_unique<btCapsuleShapeX>(d.radius, d.halfSegment * 2.0f);
        if (d.axis == 2)
            return std::make_unique<btCapsuleShapeZ>(d.radius, d.halfSegment * 2.0f);
        return std::make_unique<btCapsuleShape>(d.radius, d.halfSegment * 2.0f);
    }
    return nullptr;
}

} // namespace Platform::PhysicsDetail
