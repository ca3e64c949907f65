// Which objects meet, and the narrowphase of the pairs that may: the broadphase filter for
// whole objects, the child-shape filter for compound bodies, the tags those filters read, and
// the near callback that passes over pairs too far apart to touch. All of it runs inside
// Bullet's world step (the tags are made when records are placed and again when the layer
// rules change).
#include "platform/physics/PairNote.h"
#include "platform/physics/WorldImpl.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

#include <algorithm>

namespace Platform {

namespace {

// A scratch list of one pair's manifolds, reused from pair to pair (no allocation once grown).
btManifoldArray& FarPairManifolds() {
    static btManifoldArray manifolds;
    return manifolds;
}

// The largest distance between the broadphase bounds of two objects along an axis (not
// positive when they overlap). The bounds hold the shapes whole as placed for this step.
inline float BoundsGap(const btBroadphaseProxy& a, const btBroadphaseProxy& b) {
    float gap = -1e30f;
    for (int k = 0; k < 3; ++k)
        gap = std::max({gap, a.m_aabbMin[k] - b.m_aabbMax[k], b.m_aabbMin[k] - a.m_aabbMax[k]});
    return gap;
}

// The breaking threshold a manifold made for the pair would have (the larger of Bullet's two
// ways of choosing it), or false for a pair with a compound shape.
bool NewPairReach(const btBroadphasePair& pair, float& reach) {
    const btCollisionShape* s0 =
        static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getCollisionShape();
    const btCollisionShape* s1 =
        static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getCollisionShape();
    if (s0->isCompound() || s1->isCompound())
        return false;
    const float relative = std::min(s0->getContactBreakingThreshold(gContactBreakingThreshold),
                                    s1->getContactBreakingThreshold(gContactBreakingThreshold));
    reach = std::max(relative, static_cast<float>(gContactBreakingThreshold));
    return true;
}

// Brings the pair's note in line with its algorithm after the usual narrowphase.
void Note(btBroadphasePair& pair) {
    PairNote note;
    if (pair.m_algorithm) {
        auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (!o0->getCollisionShape()->isCompound() && !o1->getCollisionShape()->isCompound()) {
            btManifoldArray& manifolds = FarPairManifolds();
            manifolds.resize(0);
            pair.m_algorithm->getAllContactManifolds(manifolds);
            note.known = manifolds.size() > 0;
            for (int i = 0; i < manifolds.size(); ++i) {
                note.reach =
                    std::max(note.reach, static_cast<float>(manifolds[i]->getContactBreakingThreshold()));
                note.holdsPoints |= manifolds[i]->getNumContacts() > 0;
            }
        }
    }
    note.Store(pair);
}

// Drops the points a far pair's manifolds no longer hold, as the algorithm would.
void RefreshFarPair(btBroadphasePair& pair) {
    btManifoldArray& manifolds = FarPairManifolds();
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    PairNote note = PairNote::Of(pair);
    note.holdsPoints = false;
    for (int i = 0; i < manifolds.size(); ++i) {
        btPersistentManifold& m = *manifolds[i];
        if (m.getNumContacts() > 0)
            m.refreshContactPoints(m.getBody0()->getWorldTransform(), m.getBody1()->getWorldTransform());
        note.holdsPoints |= m.getNumContacts() > 0;
    }
    note.Store(pair);
}

} // namespace

bool PhysicsWorld::Impl::ChildShapesMeet(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* a = static_cast<const ColliderSlot*>(s0->getUserPointer());
    auto* b = static_cast<const ColliderSlot*>(s1->getUserPointer());
    if (!a || !b)
        return true;
    return a->world->Meets(a->layer, b->layer);
}

// The narrowphase of one broadphase pair. A pair whose bounds lie farther apart than its
// contacts reach cannot gain a contact point, so instead of running its algorithm (for
// most convex pairs a GJK search) only the points it already holds are refreshed,
// which is all the algorithm would have done, and a pair that has no algorithm yet gets
// none while it is far. Pairs with a compound shape and pairs whose algorithm has no
// manifold yet take the usual way (algorithms make and drop manifolds there, and their
// order is the solver's order).
//
// Most pairs are far and hold no points (bounds reach a step ahead), and their algorithms
// and manifolds lie cold in memory, so what the far test needs is kept in the pair itself:
// whether its algorithm has manifolds, their largest breaking threshold (fixed when a
// manifold is made) and whether any of them held points when the pair was last seen.
// A far pair without points is then passed over reading only the pair and its proxies.
void PhysicsWorld::Impl::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info) {
    if (!pair.m_algorithm) {
        // A pair the broadphase has just found gets its algorithm (and the manifold that
        // comes with it) only once its bounds come within contact reach: most such pairs
        // are bounds that reach a step ahead brushing past, and making and dropping their
        // algorithms was much of the work of a dense crowd. Until then the pair's note keeps
        // the reach its manifold would have, worked out from the shapes once.
        PairNote note = PairNote::Of(pair);
        if (!note.known && !NewPairReach(pair, note.reach))
            note.reach = -1; // compound shapes: the usual way at once
        note.known = true;
        note.Store(pair);
        if (note.reach >= 0 && BoundsGap(*pair.m_pProxy0, *pair.m_pProxy1) > note.reach)
            return;
    } else {
        const PairNote note = PairNote::Of(pair);
        if (note.known && BoundsGap(*pair.m_pProxy0, *pair.m_pProxy1) > note.reach) {
            if (!note.holdsPoints)
                return;
            auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
            auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
            if (!dispatcher.needsCollision(o0, o1))
                return;
            RefreshFarPair(pair);
            return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    Note(pair);
}

bool PhysicsWorld::Impl::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const ObjectTag* a = TagOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const ObjectTag* b = TagOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b)
        return false;
    if (a->owner && a->owner == b->owner)
        return false;
    // Static geometry never meets static geometry (nor kinematic bodies).
    if (static_cast<btCollisionObject*>(p0->m_clientObject)->isStaticOrKinematicObject() &&
        static_cast<btCollisionObject*>(p1->m_clientObject)->isStaticOrKinematicObject())
        return false;
    return (a->meets & b->layers) != 0 && (b->meets & a->layers) != 0;
}

// ---- tags ---------------------------------------------------------------------------------

void PhysicsWorld::Impl::RefreshTag(ColliderSlot& s) {
    s.tag.collider = &s;
    s.tag.body = nullptr;
    s.tag.owner = s.body;
    s.tag.layers = 1u << s.layer;
    s.tag.meets = masks[static_cast<std::size_t>(s.layer)];
}

void PhysicsWorld::Impl::RefreshTag(BodySlot& b) {
    b.tag.collider = nullptr;
    b.tag.body = &b;
    b.tag.owner = &b;
    b.tag.layers = 0;
    b.tag.meets = 0;
    for (ColliderSlot* s : b.solids) {
        b.tag.layers |= 1u << s->layer;
        b.tag.meets |= masks[static_cast<std::size_t>(s->layer)];
    }
}

void PhysicsWorld::Impl::RefreshAllTags() {
    for (auto& c : colliders)
        RefreshTag(*c);
    for (auto& b : bodies)
        RefreshTag(*b);
    // Existing pairs were made under the old rules.
    for (auto& c : colliders)
        if (c->object && c->object->getBroadphaseHandle())
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(c->object->getBroadphaseHandle(),
                                                                      &dispatcher);
    for (auto& b : bodies)
        if (b->inWorld && b->body->getBroadphaseHandle())
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b->body->getBroadphaseHandle(),
                                                                      &dispatcher);
}

} // namespace Platform
