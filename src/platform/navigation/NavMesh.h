#pragma once
// Queries of the current scene's navigation mesh, for game code: the index of a named area,
// the nearest navigable point within a distance, and paths with their corners.
//
// Areas: index 0 is "Walkable", 1 is "Not Walkable" (ground marked with it is cut out of the
// mesh), 2 and up are the names a scene lists in its navigation settings. An area mask has bit i
// set for area i; NavMesh::kAllAreas (-1) takes every area.
//
// Every query answers false / Invalid when the scene has no navigation mesh, when an input is
// NaN or infinite, or when nothing of the masked areas is found; none of them allocates.
#include "platform/core/Vec3.h"

#include <array>
#include <limits>
#include <string_view>

namespace Platform {

enum class NavMeshPathStatus { Complete, Partial, Invalid };

// The result of a sampling query.
struct NavMeshHit {
    Vec3 position;                                           // the nearest point of the mesh
    float distance = std::numeric_limits<float>::infinity(); // from the sampled point to `position`
    int area = -1;                                           // area index of the polygon hit
    bool hit = false;
};

// The corners of a path, start first, each with its own height. The corners live in a buffer
// of fixed capacity, so planning again allocates nothing.
class NavMeshPath {
public:
    static constexpr int kMaxCorners = 128;

    NavMeshPathStatus status() const { return status_; }
    int cornerCount() const { return count_; }
    const Vec3* begin() const { return corners_.data(); }
    const Vec3* end() const { return corners_.data() + count_; }
    // Corner i, 0 <= i < cornerCount().
    Vec3 corner(int i) const { return corners_[static_cast<std::size_t>(i)]; }
    void Clear() {
        count_ = 0;
        status_ = NavMeshPathStatus::Invalid;
    }

    // Filled in by the navigation world.
    void SetStatus(NavMeshPathStatus s) { status_ = s; }
    bool PushCorner(Vec3 p) {
        if (count_ >= kMaxCorners)
            return false;
        corners_[static_cast<std::size_t>(count_++)] = p;
        return true;
    }

private:
    std::array<Vec3, kMaxCorners> corners_{};
    int count_ = 0;
    NavMeshPathStatus status_ = NavMeshPathStatus::Invalid;
};

// Static access to the navigation world of the current engine.
class NavMesh {
public:
    static constexpr int kAllAreas = -1;

    // The index of a named area of the current scene; -1 when there is none of that name.
    static int AreaFromName(std::string_view name);
    // Whether a point of the mesh in the masked areas lies within maxDistance of `point`;
    // `hit` then holds the nearest one.
    static bool SamplePosition(Vec3 point, float maxDistance, int areaMask, NavMeshHit& hit);
    // A path over the masked areas: Complete when it reaches `to`, Partial when it ends at the
    // point nearest to `to` that can be reached, Invalid when either end lies off the mesh.
    static NavMeshPathStatus CalculatePath(Vec3 from, Vec3 to, int areaMask, NavMeshPath& path);
};

} // namespace Platform
