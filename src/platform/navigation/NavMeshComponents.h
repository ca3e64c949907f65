#pragma once
// Scene data for the navigation mesh. Both components take their object's world pose (position,
// rotation, scale) at the moment the scene's mesh is built, which is when the scene loads.
//
//   { "type": "Platform::NavMeshSource", "shape": "box", "size": [60, 1, 60],
//     "center": [0, -0.5, 0], "role": "walkable" }
//   { "type": "Platform::NavMeshAreaVolume", "shape": "cylinder", "radius": 6, "height": 4,
//     "area": "Walkable" }
#include "platform/core/Component.h"
#include "platform/core/Vec3.h"

#include <string>

namespace Platform {

enum class NavShape { Box, Cylinder };
// Walkable ground: its upward faces may carry the mesh. Obstacle: nothing on or under it is
// walkable, and the mesh keeps the agent radius away from it.
enum class NavSourceRole { Walkable, Obstacle };

// The name of a navigation area; scene data is checked against the scene's area names.
struct NavAreaName {
    std::string value;
};

// Geometry that the navigation mesh is built from.
class NavMeshSource : public Component {
public:
    NavShape shape = NavShape::Box;
    Vec3 size{1, 1, 1};  // box: full extent along the object's axes, before its scale
    float radius = 0.5f; // cylinder, around the object's up axis
    float height = 1.0f; // cylinder
    Vec3 center{};       // offset of the shape's centre in the object's frame
    NavSourceRole role = NavSourceRole::Walkable;
};

// Marks the mesh inside a volume with an area. A box keeps the object's yaw; a cylinder stands
// upright. Volumes are applied in scene order, so a later volume wins where two overlap.
class NavMeshAreaVolume : public Component {
public:
    NavShape shape = NavShape::Box;
    Vec3 size{1, 1, 1};
    float radius = 0.5f;
    float height = 1.0f;
    Vec3 center{};
    NavAreaName area{"Walkable"};
};

} // namespace Platform
