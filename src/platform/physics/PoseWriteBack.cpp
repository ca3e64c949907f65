// The fourth part of a step, right after Bullet's world step: dynamic bodies (and kinematic
// ones that were moved) write their pose to their Transforms, and their triggers follow them
// when they are next needed.
// A body whose step went wrong (NaN) goes back to its last good pose, at rest. Each body also
// keeps the poses at the start and the end of the step, for drawing between steps.
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WorldImpl.h"

namespace Platform {

void PhysicsWorld::Impl::WriteBack() {
    for (auto& bp : bodies) {
        BodySlot& b = *bp;
        btRigidBody& body = *b.body;
        if (!b.kinematic && (!Finite(body.getWorldTransform().getOrigin()) ||
                             !Finite(body.getLinearVelocity()) || !Finite(body.getAngularVelocity()))) {
            // Never let a broken body spread NaN: back to its last good pose, at rest.
            body.setWorldTransform(b.lastBody);
            body.setInterpolationWorldTransform(b.lastBody);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
        Transform& t = b.rb->transform();
        // The scene's pose as the step began: what the body followed before it moved.
        Rigidbody::StepPoses& poses = b.rb->stepPoses_;
        poses.startPosition = b.lastPosition;
        poses.startRotation = b.lastRotation;
        // The pose of the body's object after the step.
        if ((!b.kinematic || b.movedThisStep) && !SameTransform(body.getWorldTransform(), b.lastBody)) {
            const btTransform pose = BodyObjectPose(b);
            t.SetPosition(V(pose.getOrigin()));
            if (!b.freezeRotation || b.turnedThisStep)
                t.SetRotation(Q(pose.getRotation()));
            b.lastPosition = t.position();
            b.lastRotation = t.rotation();
            b.poseStale = false; // the pose just written and read back
        }
        poses.endPosition = b.lastPosition;
        poses.endRotation = b.lastRotation;
        poses.step = Time::fixedStepCount();
        b.lastBody = body.getWorldTransform();
        b.boundsStale =
            !b.kinematic && (!body.getLinearVelocity().fuzzyZero() || !body.getAngularVelocity().fuzzyZero());
        // Its triggers follow when something asks for them between steps (PlacePendingTriggers):
        // the next step places them before it in any case.
        if (!b.triggers.empty()) {
            b.triggersPending = true;
            triggersPending = true;
        }
    }
}

// Dynamic bodies write their pose to the Transform after every step, and game code's changes to
// the Transform win, so the Transform is the body's pose.
Vec3 Rigidbody::position() const {
    return transform().position();
}

Quat Rigidbody::rotation() const {
    return transform().rotation();
}

} // namespace Platform
