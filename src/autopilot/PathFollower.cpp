/*
 * Steers along a stored path, planning again on request, when the goal differs at all, or when the
 * stored path is invalid, so a failed search is retried on the next call.
 */
#include "autopilot/PathFollower.h"

namespace Autopilot {

namespace {

// Height is left out, so a corner above or below the leader can still count as passed.
float FlatDistance(Platform::Vec3 a, Platform::Vec3 b) {
    const Platform::Vec3 d = b - a;
    return Platform::Vec3{d.x, 0.0f, d.z}.Magnitude();
}

} // namespace

Platform::Vec3 PathFollower::NextWaypoint(Platform::Vec3 from, Platform::Vec3 to, bool replan) {
    if (replan || !(to == pathGoal_) || path_.status() == Platform::NavMeshPathStatus::Invalid) {
        pathGoal_ = to;
        nextCorner_ = 0;
        if (Platform::NavMesh::CalculatePath(from, to, Platform::NavMesh::kAllAreas, path_) ==
            Platform::NavMeshPathStatus::Invalid)
            return to;
    }
    while (nextCorner_ < path_.cornerCount() && FlatDistance(from, path_.corner(nextCorner_)) <= 0.5f)
        ++nextCorner_;
    return nextCorner_ < path_.cornerCount() ? path_.corner(nextCorner_) : to;
}

} // namespace Autopilot
