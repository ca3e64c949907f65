// Placing colliders in the world: into the nearest body above them (as its solid shape, or
// as a trigger that follows it) or as an object of their own, and rebuilding a body's shape
// when its solid colliders change. Runs at the start of a step and before a query or the
// debug lines, for colliders added since and for those whose body or hierarchy changed.
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WorldImpl.h"

#include <algorithm>

namespace Platform {

namespace {

// The hierarchy a collider is placed under, from its own Transform up to the root.
inline void FillChain(ColliderSlot& s) {
    s.chain.clear();
    for (const Transform* p = &s.collider->transform(); p; p = p->parent())
        s.chain.push_back(p);
    s.chainVersion = Transform::HierarchyVersion();
}

// Whether the collider's hierarchy is no longer the one it was placed under (looked for once a
// step for every collider on the list of moved ones, so kept where the step's loop can take it
// in). While no Transform changed parent since the chain was last found whole, it holds without
// a walk: a parent changes only that way, and a destroyed parent takes its children with it.
inline bool ChainChanged(ColliderSlot& s) {
    const std::uint64_t version = Transform::HierarchyVersion();
    if (s.chainVersion == version)
        return false;
    std::size_t i = 0;
    for (const Transform* p = &s.collider->transform(); p; p = p->parent(), ++i)
        if (i >= s.chain.size() || s.chain[i] != p)
            return true;
    if (i != s.chain.size())
        return true;
    s.chainVersion = version;
    return false;
}

} // namespace

BodySlot* PhysicsWorld::Impl::NearestBody(const ColliderSlot& s) const {
    if (bodyByObject.empty())
        return nullptr;
    for (const Transform* p = &s.collider->transform(); p; p = p->parent()) {
        if (BodySlot* b = bodyByObject.Find(&p->gameObject()))
            return b;
    }
    return nullptr;
}

// Puts a collider into the world: into its nearest body, or as an object of its own.
void PhysicsWorld::Impl::Place(ColliderSlot& s) {
    FillChain(s);
    s.seen.Forget();
    QueueMoved(s); // followed in full at the next step
    s.needsPlacing = false;
    s.trigger = s.collider->isTrigger();
    s.layer = s.collider->gameObject().layer() & (Layers::kCount - 1);
    s.center = s.collider->center();
    s.body = NearestBody(s);
    s.bodyObject = s.body && &s.body->rb->gameObject() != &s.collider->gameObject()
                       ? &s.body->rb->gameObject()
                       : nullptr;
    s.dims = DimsOf(*s.collider, s.collider->transform().lossyScale());
    s.shape = MakeShape(s.dims);
    s.shape->setUserPointer(&s);
    RefreshTag(s);
    if (s.body)
        s.local = ShapeLocalPose(s, *s.body);
    if (s.body && !s.trigger) {
        auto& v = s.body->solids;
        v.insert(std::lower_bound(
                     v.begin(), v.end(), &s,
                     [](const ColliderSlot* a, const ColliderSlot* b) { return a->serial < b->serial; }),
                 &s);
        UnshapeBody(*s.body);
        return;
    }
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setUserPointer(&s.tag);
    int flags = 0;
    if (s.trigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (s.body) {
        s.body->triggers.push_back(&s);
        s.object->setWorldTransform(Times(CurrentObjectPose(*s.body), s.local));
        s.object->setActivationState(DISABLE_DEACTIVATION);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        s.object->setWorldTransform(ShapeWorldPose(s));
    }
    s.object->setCollisionFlags(flags);
    world.addCollisionObject(s.object.get());
    // Static geometry is left out of Bullet's per-step bounds update (it only does that for
    // awake objects); a static collider whose Transform moves has its bounds taken again
    // where it is brought in line with the scene.
    if (!s.body)
        s.object->setActivationState(ISLAND_SLEEPING);
}

// Takes a collider out of the world (its record stays).
void PhysicsWorld::Impl::Unplace(ColliderSlot& s) {
    if (s.body) {
        if (!s.object) {
            std::erase(s.body->solids, &s);
            UnshapeBody(*s.body);
        } else {
            std::erase(s.body->triggers, &s);
        }
    }
    if (s.object) {
        world.removeCollisionObject(s.object.get());
        s.object.reset();
    }
    s.body = nullptr;
    s.bodyObject = nullptr;
    s.shape.reset();
    s.seen.Forget();
    s.needsPlacing = true;
}

// ---- bodies -------------------------------------------------------------------------------

// Takes the body's shape apart before a solid collider joins or leaves; Rebuild puts it back.
void PhysicsWorld::Impl::UnshapeBody(BodySlot& b) {
    if (b.inWorld) {
        world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    b.body->setCollisionShape(b.placeholder.get());
    b.compound.reset();
    b.shapeDirty = true;
    shapesPending = true;
}

void PhysicsWorld::Impl::RebuildShapes() {
    if (!shapesPending)
        return;
    shapesPending = false;
    for (auto& b : bodies)
        if (b->shapeDirty)
            RebuildBody(*b);
}

void PhysicsWorld::Impl::RebuildBody(BodySlot& b) {
    const btTransform objectPose = b.inWorld ? BodyObjectPose(b) : ObjectPose(b.rb->transform());
    if (b.inWorld) {
        world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    b.compound.reset();
    btCollisionShape* shape = b.placeholder.get();
    b.offset = btTransform::getIdentity();
    if (b.solids.size() == 1) {
        ColliderSlot& s = *b.solids[0];
        shape = s.shape.get();
        b.offset = s.local;
    } else if (b.solids.size() > 1) {
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        for (ColliderSlot* s : b.solids)
            b.compound->addChildShape(s->local.transform(), s->shape.get());
        shape = b.compound.get();
    }
    b.offsetInverse = b.offset.transform().inverse();
    b.body->setCollisionShape(shape);
    RefreshTag(b);
    b.body->setWorldTransform(Times(objectPose, b.offset));
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    b.appliedOnce = false;
    ApplyFields(b);
    b.shapeDirty = false;
    world.addRigidBody(b.body.get());
    b.inWorld = true;
    ApplyGravity(b);
    b.lastBody = b.body->getWorldTransform();
    b.lastPosition = b.rb->transform().position();
    b.lastRotation = b.rb->transform().rotation();
    b.poseStale = false; // just read

    PlaceTriggers(b, objectPose);
}

// Places new colliders and those whose body or hierarchy changed (hierarchy changes are only
// looked for when `checkHierarchy`: once per step), and rebuilds bodies whose shapes changed.
// A hierarchy can only have changed for colliders on the list of moved ones (new ones are on it
// too); after a body came or went, every collider is looked at. Either way in creation order,
// which is the order they enter Bullet's world in.
void PhysicsWorld::Impl::Flush(bool checkHierarchy) {
    const bool look = attachmentsDirty || placementsPending || (checkHierarchy && !moved.empty());
    if (look) {
        auto visit = [&](ColliderSlot& s) {
            if (!s.needsPlacing && !attachmentsDirty && !(checkHierarchy && ChainChanged(s)))
                return;
            if (!s.needsPlacing && NearestBody(s) == s.body) {
                FillChain(s);
                if (s.body)
                    s.local = ShapeLocalPose(s, *s.body);
                return;
            }
            Unplace(s);
            Place(s);
        };
        if (attachmentsDirty) {
            for (auto& c : colliders)
                visit(*c);
        } else {
            // Colliders on the list stay on it while they are placed (none joins it here).
            SortMoved();
            for (std::size_t i = 0; i < moved.size(); ++i)
                if (checkHierarchy || moved[i]->needsPlacing)
                    visit(*moved[i]);
        }
        attachmentsDirty = false;
        placementsPending = false;
    }
    RebuildShapes();
}

} // namespace Platform
