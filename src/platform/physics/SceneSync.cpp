// The first part of a step: colliders and bodies follow the scene. Static colliders and
// kinematic bodies follow their Transforms, dynamic bodies follow them where game code moved
// them, and changed fields (shape sizes, trigger flag, layer, mass, freezes) are applied.
// Colliders and bodies watch their Transforms and are told of field and layer changes, so a
// step looks only at those that were told of something since it last followed them.
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WorldImpl.h"

#include <algorithm>
#include <cmath>

namespace Platform {

void ColliderSlot::OnTransformStale(Transform&) {
    world->QueueMoved(*this);
}

void PhysicsWorld::Impl::SortMoved() {
    if (!movedSorted)
        std::sort(moved.begin(), moved.end(),
                  [](const ColliderSlot* a, const ColliderSlot* b) { return a->serial < b->serial; });
    movedSorted = true;
}

void PhysicsWorld::Impl::SyncFromScene() {
    Flush(true);
    SortMoved();
    // Only colliders on the list can have moved or changed: the others' Transforms stayed fresh
    // since they were last followed (nothing above them changed), and their fields and layers
    // were not set (the setters put a collider on the list). Each is followed in creation order.
    for (std::size_t i = 0; i < moved.size(); ++i) {
        ColliderSlot& s = *moved[i];
        // A collider whose fields and hierarchy are as they were when it was last brought
        // in line needs nothing. A body's own collider moves with its body: only the
        // scales of its hierarchy count for it.
        const Transform& ct = s.collider->transform();
        const bool onBodyObject = s.body && !s.bodyObject;
        const bool onChild = s.bodyObject && ct.parent() == &s.bodyObject->transform();
        // A collider on a direct child of its body's object, the usual place of a body's other
        // colliders, mostly moved only with its body. While its fields and its world scale hold,
        // its shape and placement stand, and only its place on the body is looked at. (A body's
        // collider needs placing again only for a changed shape, and the shape takes no more
        // from the hierarchy than the world scale; a changed parent was dealt with by Flush.)
        if (onChild && !s.needsPlacing && s.seen.WorldScaleHolds(ct) &&
            s.seenFields.HeldBy(*s.collider, s.kind)) {
            FollowOnBody(s);
            (void)ct.worldVersion();
            s.queued = false;
            continue;
        }
        const bool holds = !s.body ? s.seen.WorldHolds(ct)
                                   : (onBodyObject ? s.seen.WorldScaleHolds(ct) : s.seen.PoseHolds(ct));
        if (!(!s.needsPlacing && holds && s.seenFields.HeldBy(*s.collider, s.kind))) {
            SyncCollider(s);
            if (!s.needsPlacing) {
                if (!s.body)
                    s.seen.TakeWorld(ct);
                else
                    s.seen.Take(ct);
                s.seenFields = ShapeFields::Of(*s.collider);
            }
        }
        // Fresh world values again, so that the next change is told.
        (void)ct.worldVersion();
        s.queued = false;
    }
    moved.clear();
    movedSorted = true;
    RebuildShapes();
    SyncBodies();
}

// A collider whose fields, layer or scale changed is placed again; true when it was.
bool PhysicsWorld::Impl::RefreshCollider(ColliderSlot& s) {
    Collider& c = *s.collider;
    const int layer = c.gameObject().layer() & (Layers::kCount - 1);
    if (c.isTrigger() != s.trigger || layer != s.layer ||
        !(DimsOf(c, c.transform().lossyScale()) == s.dims)) {
        Unplace(s);
        Place(s);
        return true;
    }
    if (!c.center().Identical(s.center)) {
        s.center = c.center();
        if (s.body) {
            s.local = ShapeLocalPose(s, *s.body);
            if (!s.object)
                UnshapeBody(*s.body);
        }
    }
    return false;
}

// Brings one collider in line with its fields and its Transform.
void PhysicsWorld::Impl::SyncCollider(ColliderSlot& s) {
    if (RefreshCollider(s))
        return;
    if (s.body) {
        FollowOnBody(s);
        return;
    }
    if (s.needsPlacing)
        return;
    const btTransform pose = ShapeWorldPose(s);
    if (!Finite(pose.getOrigin()) || SameTransform(pose, s.object->getWorldTransform()))
        return;
    s.object->setWorldTransform(pose);
    world.updateSingleAabb(s.object.get());
}

// A collider of a body (placed, with its fields applied) follows its place on the body.
void PhysicsWorld::Impl::FollowOnBody(ColliderSlot& s) {
    if (!s.bodyObject)
        return; // on the body's own object: it moves with the body
    const Transform& ct = s.collider->transform();
    if (ct.parent() == &s.bodyObject->transform()) {
        const Vec3 lp = ct.localPosition(), ls = ct.localScale(), bs = s.bodyObject->transform().localScale();
        const Quat lr = ct.localRotation();
        if (lp.Identical(s.seenLocalPosition) && ls.Identical(s.seenLocalScale) &&
            bs.Identical(s.seenBodyScale) && lr.x == s.seenLocalRotation.x && lr.y == s.seenLocalRotation.y &&
            lr.z == s.seenLocalRotation.z && lr.w == s.seenLocalRotation.w)
            return;
        s.seenLocalPosition = lp;
        s.seenLocalScale = ls;
        s.seenBodyScale = bs;
        s.seenLocalRotation = lr;
    }
    const btTransform local = ShapeLocalPose(s, *s.body);
    if (!SameTransform(local, s.local.transform())) {
        s.local = local;
        if (!s.object)
            UnshapeBody(*s.body);
    }
}

// Bodies follow their fields, and their Transforms where game code moved them.
void PhysicsWorld::Impl::SyncBodies() {
    for (auto& bp : bodies) {
        BodySlot& b = *bp;
        ApplyFields(b);
        const Transform& t = b.rb->transform();
        // A Transform that has not gone stale since the pose was read still has that pose.
        if (!b.kinematic && !b.poseStale)
            continue;
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        if (b.kinematic || !p.Identical(b.lastPosition) ||
            !(q.x == b.lastRotation.x && q.y == b.lastRotation.y && q.z == b.lastRotation.z &&
              q.w == b.lastRotation.w)) {
            if (!p.IsFinite() || !Finite(q)) {
                // Game code gave a broken pose: the body keeps its own and puts it back.
                const btTransform pose = BodyObjectPose(b);
                b.rb->transform().SetPosition(V(pose.getOrigin()));
                b.rb->transform().SetRotation(Q(pose.getRotation()));
                b.lastPosition = b.rb->transform().position();
                b.lastRotation = b.rb->transform().rotation();
            } else {
                btTransform x;
                x.setOrigin(Bt(p));
                x.setRotation(Bt(q));
                b.body->setWorldTransform(Times(x, b.offset));
                if (!b.kinematic)
                    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
                b.lastPosition = p;
                b.lastRotation = q;
            }
        }
        b.poseStale = false; // its pose was just read
    }
}

void PhysicsWorld::Impl::ApplyGravity(BodySlot& b) {
    btRigidBody& body = *b.body;
    if (b.gravity && !b.kinematic) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(Bt(gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

// Brings the body in line with its component's fields.
void PhysicsWorld::Impl::ApplyFields(BodySlot& b) {
    // Fields change only through the component's setters, which mark the record; a body being
    // rebuilt applies them all again (appliedOnce false).
    if (!b.fieldsChanged && b.appliedOnce)
        return;
    b.fieldsChanged = false;
    const Rigidbody& rb = *b.rb;
    const float mass = rb.mass() > 0 && std::isfinite(rb.mass()) ? rb.mass() : (b.mass > 0 ? b.mass : 1.0f);
    const bool changed = !b.appliedOnce || mass != b.mass || rb.isKinematic() != b.kinematic ||
                         rb.useGravity() != b.gravity || rb.freezePositionY() != b.freezeY ||
                         rb.freezeRotation() != b.freezeRotation;
    if (!changed)
        return;
    const bool gravityChanged =
        !b.appliedOnce || rb.useGravity() != b.gravity || rb.isKinematic() != b.kinematic;
    b.mass = mass;
    b.kinematic = rb.isKinematic();
    b.gravity = rb.useGravity();
    b.freezeY = rb.freezePositionY();
    b.freezeRotation = rb.freezeRotation();
    b.appliedOnce = true;
    btRigidBody& body = *b.body;
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (b.solids.empty())
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (b.kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setMassProps(0, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
    }
    body.setCollisionFlags(flags);
    body.updateInertiaTensor();
    body.setLinearFactor(btVector3(1, b.freezeY ? 0 : 1, 1));
    body.setAngularFactor(b.freezeRotation ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
    if (b.freezeRotation)
        body.setFlags(body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    else
        body.setFlags(body.getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    if (b.freezeY) {
        btVector3 v = body.getLinearVelocity();
        v.setY(0);
        body.setLinearVelocity(v);
    }
    if (b.freezeRotation)
        body.setAngularVelocity(btVector3(0, 0, 0));
    body.setActivationState(DISABLE_DEACTIVATION);
    if (gravityChanged && b.inWorld)
        ApplyGravity(b);
}

} // namespace Platform
