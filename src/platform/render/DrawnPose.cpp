/*
 * Computes how far a body's drawn pose, blended between the start and end of the latest physics
 * step, lies from its end pose.
 */
#include "platform/render/DrawnPose.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>

namespace Platform {

DrawnShift DrawnShiftOf(const Transform& t, float fraction) {
    DrawnShift shift;
    const Rigidbody* rb = t.gameObject().GetComponentInParent<Rigidbody>();
    if (!rb || !rb->enabled())
        return shift;
    const Rigidbody::StepPoses& p = rb->stepPoses();
    // Poses not recorded in the latest step are stale, so the object is drawn where it stands.
    if (p.step == 0 || p.step != Time::fixedStepCount())
        return shift;
    const Quat& qa = p.startRotation;
    const Quat& qb = p.endRotation;
    if (p.startPosition.Identical(p.endPosition) && qa.x == qb.x && qa.y == qb.y && qa.z == qb.z &&
        qa.w == qb.w)
        return shift;
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    shift.from = p.endPosition;
    shift.to = p.startPosition + (p.endPosition - p.startPosition) * f;
    // Applied on the left of the end rotation, this yields the blended one.
    shift.rotation = (Quat::Slerp(qa, qb, f) * qb.Inverse()).Normalized();
    shift.identity = false;
    return shift;
}

} // namespace Platform
