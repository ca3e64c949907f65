// Ray and sphere queries between steps (game code calls them through Physics). A query first
// places what was added since the step and takes again the bounds of bodies that moved on in
// the step's integration, then asks Bullet's broadphase.
#include "platform/physics/Physics.h"
#include "platform/physics/WorldImpl.h"

#include <algorithm>
#include <cmath>

namespace Platform {

// Both queries run this before they touch the broadphase. Passing false to Flush skips the search
// for changed parents, which is done once per step, but new colliders and bodies are still taken
// in.
void PhysicsWorld::Impl::PrepareQuery() {
    Flush(false);
    // This has to come before the bounds are taken again below, because those are computed from
    // each trigger object's current world transform.
    PlacePendingTriggers();
    // Bounds were taken before the step's integration. Bodies moved by requests only were
    // already where they end up (pushes stay within the broadphase's slack); those with a
    // velocity moved on, so theirs are taken again before the first query after a step.
    if (aabbsStale) {
        for (auto& b : bodies) {
            if (!b->boundsStale)
                continue;
            // A body out of the world has no broadphase proxy whose bounds could be updated.
            if (b->inWorld)
                world.updateSingleAabb(b->body.get());
            // Triggers are collision objects of their own, so the body's bounds don't cover them.
            for (ColliderSlot* s : b->triggers)
                world.updateSingleAabb(s->object.get());
            b->boundsStale = false;
        }
        aabbsStale = false;
    }
}

namespace {

// Keeps the nearest hits in the caller's buffer, nearest first.
struct RayCollector : btCollisionWorld::RayResultCallback {
    PhysicsWorld::Impl* impl;
    // The first `count` entries are valid and sorted by distance, with equal distances in order of
    // serial.
    RaycastHit* hits;
    int capacity;
    int count = 0;
    std::uint32_t mask;
    btVector3 from, to;
    float length;

    RayCollector(PhysicsWorld::Impl* impl, RaycastHit* hits, int capacity, std::uint32_t mask, btVector3 from,
                 btVector3 to, float length)
        : impl(impl), hits(hits), capacity(capacity), mask(mask), from(from), to(to), length(length) {}

    // Coarse filter per object, before any shape is tested. A body's tag stands for all its solid
    // colliders, so it passes on layers alone here and addSingleResult decides for the collider
    // actually hit.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjectTag* tag = TagOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!tag || !(tag->layers & mask))
            return false;
        if (tag->collider)
            return impl->QueryAccepts(*tag->collider, mask);
        return true;
    }

    // Inserts one hit into the sorted buffer. Bullet cuts the ray at m_closestHitFraction, so
    // leaving it unchanged after a rejected hit, or while there is still room, lets farther hits
    // be reported too.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const ObjectTag* tag = TagOf(r.m_collisionObject);
        // For a compound shape Bullet gives the child's index here. RebuildBody adds the children
        // in the order of `solids`, so that order must stay in step with the compound. Without
        // shape info the child is -1.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderSlot* s = impl->ColliderOf(tag, child);
        if (!s || !impl->QueryAccepts(*s, mask))
            return m_closestHitFraction;
        const float distance = r.m_hitFraction * length;
        int at = count;
        // Walks back from the end to the new hit's place: with hits at 2 and 5, a hit at 3 stops
        // at index 1.
        while (at > 0) {
            const RaycastHit& h = hits[at - 1];
            if (h.distance < distance || (h.distance == distance && h.collider->serial() < s->serial))
                break;
            --at;
        }
        if (at >= capacity)
            return m_closestHitFraction;
        // A full buffer loses its last entry: with capacity 3 and count 3, inserting at 1 moves
        // entry 1 to 2 and drops the old entry 2.
        const int last = std::min(count, capacity - 1);
        for (int i = last; i > at; --i)
            hits[i] = hits[i - 1];
        if (count < capacity)
            ++count;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A zero normal stays zero, as normalizing it would divide by zero.
        if (n.length2() > 0)
            n.normalize();
        RaycastHit& h = hits[at];
        h.collider = s->collider;
        h.distance = distance;
        h.point = V(from.lerp(to, r.m_hitFraction));
        h.normal = V(n);
        m_collisionObject = r.m_collisionObject;
        // Once the buffer is full nothing farther than its last entry can be kept.
        if (count == capacity)
            m_closestHitFraction = hits[count - 1].distance / length;
        return m_closestHitFraction;
    }
};

// Takes the sphere's centre into the shape's own space and compares squared distances to the
// nearest point, so no root is needed. Just touching counts as an overlap.
bool SphereTouches(const ColliderSlot& s, const btTransform& pose, const btVector3& c, float r) {
    const btVector3 local = pose.invXform(c);
    switch (s.dims.kind) {
    case Collider::Kind::Sphere:
        return local.length2() <= (r + s.dims.radius) * (r + s.dims.radius);
    case Collider::Kind::Box: {
        const btVector3& h = s.dims.half;
        // Clamping gives the nearest point of the box, or the centre itself when it lies inside
        // (distance 0). With half extents of 1, a centre at (3, 0, 0) clamps to (1, 0, 0), so a
        // radius of 2 just touches.
        const btVector3 q(std::clamp(local.x(), -h.x(), h.x()), std::clamp(local.y(), -h.y(), h.y()),
                          std::clamp(local.z(), -h.z(), h.z()));
        return (local - q).length2() <= r * r;
    }
    case Collider::Kind::Capsule: {
        btVector3 q = local;
        // The nearest point on the capsule's inner segment; from there the test is the same as for
        // two spheres.
        const float a = std::clamp(local[s.dims.axis], -s.dims.halfSegment, s.dims.halfSegment);
        q = btVector3(0, 0, 0);
        q[s.dims.axis] = a;
        return (local - q).length2() <= (r + s.dims.radius) * (r + s.dims.radius);
    }
    }
    return false;
}

// Gets the broadphase leaves whose bounds meet the query's box. Those bounds are only a rough
// match, so Offer tests the exact shape before keeping a collider.
struct OverlapCollector : btDbvt::ICollide {
    PhysicsWorld::Impl* impl;
    Collider** results;
    int capacity;
    int count = 0;
    std::uint32_t mask;
    btVector3 c;
    float r;

    OverlapCollector(PhysicsWorld::Impl* impl, Collider** results, int capacity, std::uint32_t mask,
                     btVector3 c, float r)
        : impl(impl), results(results), capacity(capacity), mask(mask), c(c), r(r) {}

    void Offer(const ColliderSlot& s, const btTransform& pose) {
        if (!impl->QueryAccepts(s, mask) || !SphereTouches(s, pose, c, r))
            return;
        // Creation order; when full, only earlier colliders get in.
        int at = count;
        while (at > 0 && results[at - 1]->serial() > s.serial)
            --at;
        if (at >= capacity)
            return;
        const int last = std::min(count, capacity - 1);
        for (int i = last; i > at; --i)
            results[i] = results[i - 1];
        if (count < capacity)
            ++count;
        results[at] = s.collider;
    }

    void Process(const btDbvtNode* leaf) override {
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        const ObjectTag* tag = TagOf(object);
        if (!tag || !(tag->layers & mask))
            return;
        if (tag->collider) {
            Offer(*tag->collider, object->getWorldTransform());
            return;
        }
        if (!tag->body)
            return;
        // The simulated body sits at its object's pose times `offset`, so the inverse brings back
        // the object's pose, which each solid's `local` is relative to. With a single solid,
        // `offset` equals its `local` and the two cancel out.
        const btTransform bodyPose = Times(object->getWorldTransform(), tag->body->offsetInverse);
        for (const ColliderSlot* s : tag->body->solids)
            Offer(*s, Times(bodyPose, s->local));
    }
};

} // namespace

// Returns the number of hits written, and 0 for unusable input. The length of `direction` doesn't
// matter.
int PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hits, int capacity,
                          std::uint32_t layerMask) {
    if (!hits || capacity < 1 || !origin.IsFinite() || !direction.IsFinite() || !std::isfinite(maxDistance) ||
        maxDistance <= 0.0f)
        return 0;
    const float len = direction.Magnitude();
    // Written as a negation so that NaN is turned away along with zero; a finite direction can
    // still overflow to an infinite length.
    if (!(len > 0.0f) || !std::isfinite(len))
        return 0;
    impl_->PrepareQuery();
    RayCollector cb(impl_.get(), hits, capacity, layerMask, Bt(origin),
                    Bt(origin + direction * (maxDistance / len)), maxDistance);
    impl_->world.rayTest(cb.from, cb.to, cb);
    return cb.count;
}

// A radius of 0 is allowed and tests a single point. Results come in order of serial, not by
// distance.
int PhysicsWorld::OverlapSphere(Vec3 center, float radius, Collider** results, int capacity,
                                std::uint32_t layerMask) {
    if (!results || capacity < 1 || !center.IsFinite() || !std::isfinite(radius) || radius < 0.0f)
        return 0;
    impl_->PrepareQuery();
    OverlapCollector cb(impl_.get(), results, capacity, layerMask, Bt(center), radius);
    const btVector3 e(radius, radius, radius);
    const btDbvtVolume volume = btDbvtVolume::FromMM(cb.c - e, cb.c + e);
    // Bullet's dynamic broadphase keeps moving and settled objects in two separate trees, so both
    // have to be searched.
    for (btDbvt& tree : impl_->broadphase.m_sets)
        if (tree.m_root)
            tree.collideTVNoStackAlloc(tree.m_root, volume, impl_->queryStack, cb);
    return cb.count;
}

} // namespace Platform
