#pragma once
// Geometry made in code. Every mesh is built at unit size around its pivot; a renderer's size
// parameters become a scale, except where a shape's proportions matter (a capsule keeps round
// ends, so its height-to-diameter ratio picks the mesh).
//
//   name       size parameters (x, y, z)                 pivot
//   "box"      width, height, depth                       centre
//   "sphere"   diameter (x; y and z scale too)            centre
//   "capsule"  diameter (x, z), total height (y)          centre
//   "cylinder" diameter (x, z), height (y)                centre
//   "plane"    width (x), depth (z), facing +y            centre
//   "flag"     width (x), height (y); a subdivided cloth  left edge, bottom (the pole side), waves in +z
//   "blob"     diameter (x, z): a soft ground disc        centre, facing +y
#include "platform/core/Vec3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v; // cloth: u is the distance from the pole (0..1); blob: v is the opacity
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    // Radius of a sphere around the pivot that holds the unit mesh.
    float boundingRadius = 1;
};

enum class MeshShape { Box, Sphere, Capsule, Cylinder, Plane, Flag, Blob, Unknown };

MeshShape MeshShapeFromName(std::string_view name);
const char* MeshShapeName(MeshShape shape);

// Which built mesh a shape with these size parameters uses, and the scale that brings the
// unit mesh to the requested size.
struct MeshChoice {
    MeshShape shape = MeshShape::Box;
    int variant = 0; // capsule: height/diameter ratio in hundredths
    Vec3 scale{1, 1, 1};
};
MeshChoice ChooseMesh(MeshShape shape, Vec3 size);

// Builds the unit mesh of a shape and variant. Triangles wind so that
// cross(b - a, c - a) points out of the surface.
MeshData BuildMesh(MeshShape shape, int variant);

} // namespace Platform
