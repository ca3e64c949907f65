/*
 * Forwards static queries to the navigation world of the current engine, looked up anew in each
 * call. Without a world the output is still reset, so a caller never reads the hit or the corners
 * of an earlier query.
 */
#include "platform/navigation/NavMesh.h"

#include "platform/navigation/NavigationWorld.h"

namespace Platform {

int NavMesh::AreaFromName(std::string_view name) {
    const NavigationWorld* w = NavigationWorld::Current();
    return w ? w->AreaFromName(name) : -1;
}

bool NavMesh::SamplePosition(Vec3 point, float maxDistance, int areaMask, NavMeshHit& hit) {
    const NavigationWorld* w = NavigationWorld::Current();
    if (!w) {
        hit = NavMeshHit{};
        return false;
    }
    return w->SamplePosition(point, maxDistance, areaMask, hit);
}

NavMeshPathStatus NavMesh::CalculatePath(Vec3 from, Vec3 to, int areaMask, NavMeshPath& path) {
    const NavigationWorld* w = NavigationWorld::Current();
    if (!w) {
        path.Clear();
        return NavMeshPathStatus::Invalid;
    }
    return w->CalculatePath(from, to, areaMask, path);
}

} // namespace Platform
