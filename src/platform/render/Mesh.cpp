/*
 * Turns a shape name and size parameters into a unit-size triangle mesh and the scale that
 * stretches it to the requested size. A name becomes a MeshShape, ChooseMesh picks the variant and
 * scale for it, and BuildMesh generates the geometry for that shape and variant. The builders
 * append to a MeshData through shared helpers that offset their indices by the vertices already
 * there, so one mesh can be put together from several pieces. Nothing is cached here: each
 * BuildMesh call generates its vertices again.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {
constexpr float kPi = 3.14159265358979f;

void AddQuadFace(MeshData& m, Vec3 n, Vec3 u, Vec3 v) {
    // A unit-cube face with outward normal n; u and v span it so that cross(u, v) = n.
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    // The face centre lies half a unit along the normal, so six such faces enclose a cube of side
    // 1 around the pivot.
    const Vec3 c = n * 0.5f;
    const Vec3 corners[4] = {c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f, c + u * 0.5f + v * 0.5f,
                             c - u * 0.5f + v * 0.5f};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        m.vertices.push_back({corners[i].x, corners[i].y, corners[i].z, n.x, n.y, n.z, uv[i][0], uv[i][1]});
    // Both triangles start at corner 0 and share the diagonal to corner 2. Their winding follows
    // cross(u, v), so swapping u and v in a call would turn the face inside out.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        m.indices.push_back(base + i);
}

// Faces share no vertices: 24 are made instead of 8, because each corner needs a different normal
// on each of its three faces.
MeshData BuildBox() {
    MeshData m;
    AddQuadFace(m, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    AddQuadFace(m, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    AddQuadFace(m, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    AddQuadFace(m, {0, -1, 0}, {1, 0, 0}, {0, 0, 1});
    AddQuadFace(m, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    AddQuadFace(m, {0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    // Distance from the centre to a corner: sqrt(0.25 + 0.25 + 0.25), about 0.866.
    m.boundingRadius = std::sqrt(0.75f);
    return m;
}

// A surface of revolution around +y: rings from bottom to top, each a (radius, y, normal r, normal y).
struct Ring {
    float r, y, nr, ny;
};
// Sweeps the rings around +y and joins neighbouring rings with bands of triangles. It needs at
// least two rings and one segment, since rings.size() - 1 and segments are both divisors. Rings
// must run from bottom to top, or the triangles face inwards.
void AddLathe(MeshData& m, const std::vector<Ring>& rings, int segments) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (std::size_t i = 0; i < rings.size(); ++i)
        for (int s = 0; s <= segments; ++s) {
            // s runs up to and including segments, so the last column lies on the first one again.
            // The copy is needed because u is 1 there and 0 at the start; sharing the vertices
            // would squeeze the whole texture backwards into the last segment.
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float ca = std::cos(a), sa = std::sin(a);
            const Ring& g = rings[i];
            m.vertices.push_back({g.r * ca, g.y, g.r * sa, g.nr * ca, g.ny, g.nr * sa,
                                  static_cast<float>(s) / static_cast<float>(segments),
                                  static_cast<float>(i) / static_cast<float>(rings.size() - 1)});
        }
    // Vertices per ring, counting the repeated seam column.
    const auto stride = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t i = 0; i + 1 < rings.size(); ++i)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // a and b are neighbours on the lower ring, c and d the points directly above them.
            // With 12 segments the stride is 13, so ring 1, segment 2 gives a = 15, b = 16, c =
            // 28, d = 29, plus base.
            const std::uint32_t a = base + i * stride + s, b = a + 1, c = a + stride, d = c + 1;
            // Going around +y from +x towards +z and up: (a, c, b) faces outwards.
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
}

// Closes a lathe with a fan around a centre vertex. The rim gets its own vertices because its
// normal points along y, while the wall's points sideways.
void AddDisc(MeshData& m, float y, float radius, bool up, int segments) {
    const auto centre = static_cast<std::uint32_t>(m.vertices.size());
    const float ny = up ? 1.0f : -1.0f;
    m.vertices.push_back({0, y, 0, 0, ny, 0, 0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        m.vertices.push_back({radius * std::cos(a), y, radius * std::sin(a), 0, ny, 0, 0, 0});
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
        // Angles grow from +x towards +z, so (centre, b, a) faces up and the reverse order faces
        // down.
        const std::uint32_t a = centre + 1 + s, b = a + 1;
        if (up)
            m.indices.insert(m.indices.end(), {centre, b, a});
        else
            m.indices.insert(m.indices.end(), {centre, a, b});
    }
}

// Spheres and capsules make up the characters, a few pixels to a few dozen across on screen: 192
// and 168 triangles keep them round there and keep a big crowd's geometry cheap on a phone (and
// for software rendering, whose cost goes with the triangles drawn).
MeshData BuildSphere() {
    MeshData m;
    std::vector<Ring> rings;
    const int stacks = 8;
    for (int i = 0; i <= stacks; ++i) {
        // t is the latitude, from -90 degrees at i = 0 through the equator at i = 4 to +90 degrees
        // at i = 8. The end rings shrink to the poles, where one triangle of each pair has
        // practically no area.
        const float t = -kPi / 2 + kPi * static_cast<float>(i) / stacks;
        rings.push_back({0.5f * std::cos(t), 0.5f * std::sin(t), std::cos(t), std::sin(t)});
    }
    AddLathe(m, rings, 12);
    m.boundingRadius = 0.5f;
    return m;
}

MeshData BuildCapsule(float heightOverDiameter) {
    MeshData m;
    const float r = 0.5f;
    // A ratio below 1 is raised to 1, as the two caps alone already take up a full diameter. Ratio
    // 2 gives half = 1 and cyl = 0.5: a straight wall of height 1 between caps of height 0.5.
    const float half = std::max(heightOverDiameter * 0.5f, r);
    const float cyl = half - r;
    std::vector<Ring> rings;
    const int capStacks = 3;
    for (int i = 0; i <= capStacks; ++i) {
        const float t = -kPi / 2 + (kPi / 2) * static_cast<float>(i) / capStacks;
        rings.push_back({r * std::cos(t), -cyl + r * std::sin(t), std::cos(t), std::sin(t)});
    }
    // The upper cap starts with an equator ring of its own, at +cyl instead of -cyl. AddLathe
    // joins it to the last lower ring, and that band is the straight wall; at ratio 1 it has no
    // height.
    for (int i = 0; i <= capStacks; ++i) {
        const float t = (kPi / 2) * static_cast<float>(i) / capStacks;
        rings.push_back({r * std::cos(t), cyl + r * std::sin(t), std::cos(t), std::sin(t)});
    }
    AddLathe(m, rings, 12);
    m.boundingRadius = half;
    return m;
}

MeshData BuildCylinder() {
    MeshData m;
    // Two rings with horizontal normals make the open wall; the discs use the same 20 segments so
    // that their rims meet it.
    AddLathe(m, {{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}}, 20);
    AddDisc(m, 0.5f, 0.5f, true, 20);
    AddDisc(m, -0.5f, 0.5f, false, 20);
    m.boundingRadius = std::sqrt(0.5f);
    return m;
}

MeshData BuildPlane() {
    MeshData m;
    m.vertices = {{-0.5f, 0, -0.5f, 0, 1, 0, 0, 0},
                  {0.5f, 0, -0.5f, 0, 1, 0, 1, 0},
                  {0.5f, 0, 0.5f, 0, 1, 0, 1, 1},
                  {-0.5f, 0, 0.5f, 0, 1, 0, 0, 1}};
    // cross(v3 - v0, v1 - v0) = +y
    m.indices = {0, 3, 2, 0, 2, 1};
    m.boundingRadius = std::sqrt(0.5f);
    return m;
}

// Each side has its own 13 by 7 grid, since the normals are opposite. The subdivision gives the
// cloth points to bend at.
MeshData BuildFlag() {
    // Two-sided cloth: a grid in the x-y plane, front facing -z and back facing +z.
    MeshData m;
    const int nx = 12, ny = 6;
    for (int side = 0; side < 2; ++side) {
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        const float nz = side == 0 ? -1.0f : 1.0f;
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                const float u = static_cast<float>(i) / nx, v = static_cast<float>(j) / ny;
                m.vertices.push_back({u, v, 0, 0, 0, nz, u, v});
            }
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(ny); ++j)
            for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(nx); ++i) {
                const std::uint32_t a = base + j * (nx + 1) + i, b = a + 1, c = a + (nx + 1), d = c + 1;
                // cross(b - a, c - a) = +z; the front (normal -z) takes the other winding.
                if (side == 0)
                    m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
                else
                    m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
            }
    }
    // The flat sheet's far corner is sqrt(2), about 1.414, from the pivot. A radius of 1.5 still
    // holds that corner when it is moved 0.5 along z.
    m.boundingRadius = 1.5f;
    return m;
}

MeshData BuildBlob() {
    // A disc whose opacity (v) falls from the centre to the rim, for a soft shadow.
    MeshData m;
    const int segments = 20;
    // Paired by index: opacity drops slowly to 0.85 halfway out, then ever more steeply to 0 at
    // the rim, so the disc has no visible edge. Ring 0 has radius 0, which puts its 21 vertices
    // all at the centre.
    const float radii[] = {0.0f, 0.25f, 0.4f, 0.5f};
    const float alpha[] = {1.0f, 0.85f, 0.45f, 0.0f};
    for (int ring = 0; ring < 4; ++ring)
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / segments;
            m.vertices.push_back(
                {radii[ring] * std::cos(a), 0, radii[ring] * std::sin(a), 0, 1, 0, 0, alpha[ring]});
        }
    const std::uint32_t stride = segments + 1;
    for (std::uint32_t ring = 0; ring < 3; ++ring)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            const std::uint32_t a = ring * stride + s, b = a + 1, c = a + stride, d = c + 1;
            // Up-facing: cross(c - a, b - a) points +y for angles growing from +x to +z.
            m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
        }
    m.boundingRadius = 0.5f;
    return m;
}
} // namespace

// Matching is exact and case-sensitive. Any other name, including an empty one, gives Unknown,
// which ChooseMesh turns into a box.
MeshShape MeshShapeFromName(std::string_view name) {
    if (name == "box" || name == "cube")
        return MeshShape::Box;
    if (name == "sphere")
        return MeshShape::Sphere;
    if (name == "capsule")
        return MeshShape::Capsule;
    if (name == "cylinder")
        return MeshShape::Cylinder;
    if (name == "plane" || name == "quad")
        return MeshShape::Plane;
    if (name == "flag" || name == "cloth")
        return MeshShape::Flag;
    if (name == "blob")
        return MeshShape::Blob;
    return MeshShape::Unknown;
}

// Gives one name per shape, so an alias does not come back: "cube" becomes Box and then "box".
const char* MeshShapeName(MeshShape shape) {
    switch (shape) {
    case MeshShape::Box:
        return "box";
    case MeshShape::Sphere:
        return "sphere";
    case MeshShape::Capsule:
        return "capsule";
    case MeshShape::Cylinder:
        return "cylinder";
    case MeshShape::Plane:
        return "plane";
    case MeshShape::Flag:
        return "flag";
    case MeshShape::Blob:
        return "blob";
    case MeshShape::Unknown:
        break;
    }
    return "unknown";
}

// Box and cylinder take the size unchanged as their scale; the other shapes override it below.
MeshChoice ChooseMesh(MeshShape shape, Vec3 size) {
    MeshChoice c;
    c.shape = shape == MeshShape::Unknown ? MeshShape::Box : shape;
    c.scale = size;
    switch (c.shape) {
    case MeshShape::Sphere:
        // Only size.x counts, which keeps the sphere round whatever y and z hold.
        c.scale = {size.x, size.x, size.x};
        break;
    case MeshShape::Capsule: {
        // Guards the division below: a zero or negative diameter becomes 1. size.z is not used.
        const float d = size.x > 0 ? size.x : 1.0f;
        const float ratio = std::clamp(size.y / d, 1.0f, 10.0f);
        // Rounding limits how many different capsule meshes can be asked for: 100 to 1000 in steps
        // of 5. Size (1, 1.87, 1) gives 37.4, rounded to 37, so variant 185 and a drawn height of
        // 1.85.
        c.variant = static_cast<int>(std::lround(ratio * 20.0f)) * 5; // steps of 0.05
        // The scale is uniform because the height is already in the mesh; scaling y separately
        // would flatten or stretch the caps.
        c.scale = {d, d, d};
        break;
    }
    case MeshShape::Plane:
        // The mesh has no thickness, so size.y is ignored and cannot bring in a zero scale.
        c.scale = {size.x, 1, size.z};
        break;
    case MeshShape::Flag:
        c.scale = {size.x, size.y, 1};
        break;
    case MeshShape::Blob:
        c.scale = {size.x, 1, size.z};
        break;
    default:
        break;
    }
    return c;
}

// Only capsules read the variant, in hundredths: 185 means ratio 1.85, and zero or less falls back
// to ratio 2. Unknown builds a box, in agreement with ChooseMesh.
MeshData BuildMesh(MeshShape shape, int variant) {
    switch (shape) {
    case MeshShape::Sphere:
        return BuildSphere();
    case MeshShape::Capsule:
        return BuildCapsule(variant > 0 ? static_cast<float>(variant) / 100.0f : 2.0f);
    case MeshShape::Cylinder:
        return BuildCylinder();
    case MeshShape::Plane:
        return BuildPlane();
    case MeshShape::Flag:
        return BuildFlag();
    case MeshShape::Blob:
        return BuildBlob();
    default:
        return BuildBox();
    }
}

} // namespace Platform
