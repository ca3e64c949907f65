#pragma once
// Queries into the physics world and its settings, for game code. Queries write into buffers
// that the caller owns and allocate nothing. Whether they report trigger volumes follows the
// scene setting "queriesHitTriggers" (default true). Without a physics world every query
// reports nothing.
//
// Non-finite inputs (NaN or infinite origin, direction, distance, centre or radius), a zero
// direction, a negative distance or radius, a null buffer or a capacity below 1 make a query
// report nothing (0).
#include "platform/core/Vec3.h"

#include <cstdint>

namespace Platform {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr; // null for an empty entry
    Vec3 point{};
    Vec3 normal{};
    float distance = 0.0f;
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

class Physics {
public:
    static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

    // Every collider on the layers of `layerMask` that the ray from `origin` along `direction`
    // (any length but zero) meets within `maxDistance`, nearest first; at most `capacity` of
    // them (the nearest ones). One hit per collider. Returns the number written.
    static int Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hits, int capacity,
                       std::uint32_t layerMask = kAllLayers);
    // The nearest hit only; false when there is none.
    static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                        std::uint32_t layerMask = kAllLayers);
    // Every collider on the layers of `layerMask` that touches or lies inside the sphere, in
    // creation order of the colliders; at most `capacity` (the earliest created). Returns the
    // number written.
    static int OverlapSphere(Vec3 center, float radius, Collider** results, int capacity,
                             std::uint32_t layerMask = kAllLayers);

    static Vec3 gravity();
    // Non-finite values are ignored.
    static void SetGravity(Vec3 g);
    // Whether colliders on these two layers meet (solid and trigger); layers outside 0..31 are
    // ignored.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);
};

} // namespace Platform
