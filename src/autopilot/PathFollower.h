#pragma once
// The autopilot's way to a point on the navigation mesh: the path is worked out when the driver
// replans (a few times a second) and when the goal moves; in between the leader heads for the
// corners of the last path, passing each within half a metre.
#include "platform/core/Vec3.h"
#include "platform/navigation/NavMesh.h"

namespace Autopilot {

class PathFollower {
public:
    // The corner of the path towards `to` to head for from `from` (`to` itself once the corners
    // are passed, or when no path is found); `replan` works the path out again.
    Platform::Vec3 NextWaypoint(Platform::Vec3 from, Platform::Vec3 to, bool replan);

private:
    Platform::NavMeshPath path_;
    Platform::Vec3 pathGoal_{};
    int nextCorner_ = 0; // the first corner of path_ not yet passed
};

} // namespace Autopilot
