// The second part of a step: move requests (Rigidbody::MovePosition, MoveRotation) are
// carried out, and drag slows the bodies, just before Bullet's world step.
//
// Move requests are carried out as a displacement of the body before the step, never through
// its velocity: the solver's split-impulse position correction then pushes it out of static
// geometry and apart from other bodies without adding velocity to anyone, so a moved body stops
// dead when the requests stop and a zero request leaves a flight alone.
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WorldImpl.h"

#include <algorithm>
#include <cmath>

namespace Platform {

void PhysicsWorld::Impl::ApplyRequests(float dt) {
    for (auto& bp : bodies) {
        BodySlot& b = *bp;
        btRigidBody& body = *b.body;
        // A request to stay exactly where the object is changes nothing (and so costs no
        // rounding either).
        if (b.hasMove && !b.hasTurn && b.moveTarget.Identical(b.lastPosition))
            b.hasMove = false;
        b.movedThisStep = b.hasMove || b.hasTurn;
        b.turnedThisStep = b.hasTurn;
        if (b.hasMove || b.hasTurn) {
            btTransform pose = BodyObjectPose(b);
            if (b.hasMove) {
                btVector3 target = Bt(b.moveTarget);
                if (b.freezeY)
                    target.setY(pose.getOrigin().y());
                pose.setOrigin(target);
            }
            if (b.hasTurn)
                pose.setRotation(Bt(b.turnTarget));
            body.setWorldTransform(Times(pose, b.offset));
            if (!b.kinematic)
                body.setInterpolationWorldTransform(body.getWorldTransform());
            b.hasMove = b.hasTurn = false;
        }
        if (!b.kinematic) {
            const float rb = b.rb->drag(), ra = b.rb->angularDrag();
            if (rb > 0 && std::isfinite(rb))
                body.setLinearVelocity(body.getLinearVelocity() * std::max(0.0f, 1.0f - rb * dt));
            if (ra > 0 && std::isfinite(ra))
                body.setAngularVelocity(body.getAngularVelocity() * std::max(0.0f, 1.0f - ra * dt));
        }
        if (!b.triggers.empty())
            PlaceTriggers(b, BodyObjectPose(b));
    }
}

void Rigidbody::MovePosition(Vec3 target) {
    BodySlot* b = SlotOf(slot_);
    if (!b || !target.IsFinite())
        return;
    b->hasMove = true;
    b->moveTarget = target;
}

void Rigidbody::MoveRotation(Quat q) {
    BodySlot* b = SlotOf(slot_);
    if (!b || !Finite(q))
        return;
    b->hasTurn = true;
    b->turnTarget = q.Normalized();
}

} // namespace Platform
