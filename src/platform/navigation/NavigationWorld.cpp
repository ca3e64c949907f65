/*
 * Builds one navigation mesh from the loaded scene and answers point and path queries on it. Scene
 * settings arrive first and drop the old mesh; once the scene is loaded, Rebuild gathers sources
 * and volumes, hashes them, and either takes a baked file with the same hash or runs the Recast
 * steps. Both ways end in Impl::Use, which makes the Detour mesh and its query object. The queries
 * share that object and the buffers in Impl. They find their polygons through Impl::Nearest, and
 * without a mesh they answer false or Invalid.
 */
#include "platform/navigation/NavigationWorld.h"

#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Log.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/ReadContext.h"
#include "platform/core/SceneLoader.h"
#include "platform/navigation/NavMeshComponents.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>

#include <unistd.h>

namespace Platform {

namespace {

using nlohmann::json;

// Queries farther out than this from the origin lie off any mesh (keeps Detour's grid maths
// inside integer range).
constexpr float kWorldLimit = 1.0e7f;
// Steepest walkable ground, in degrees.
constexpr float kMaxSlopeDegrees = 45.0f;
// More cells than this in one build are refused (a scene that asks for it is a data fault).
constexpr long long kMaxCells = 4096LL * 4096LL;
// One segment spans 15 degrees. The rim points lie on the circle, so the flat sides run slightly
// inside it, by under one percent of the radius.
constexpr int kCylinderSegments = 24;
// A route through more polygons than this is cut off, and CalculatePath then reports it as
// Partial.
constexpr int kMaxPathPolys = 512;
// Size of the node pool of a path search. When it runs out, Detour returns the best route found so
// far, which may stop short of the goal.
constexpr int kMaxQueryNodes = 2048;

// Area index i is stored in Recast as i + 1 (0 is Recast's "nothing walkable"); "Not Walkable"
// (index 1) cuts the ground out instead.
constexpr int kNotWalkableArea = 1;
// Index 0 gives 1, index 1 gives RC_NULL_AREA and index 2 gives 3. Rebuild takes the 1 off again
// before the polygons go to Detour.
unsigned char RecastAreaOf(int index) {
    return index == kNotWalkableArea ? RC_NULL_AREA : static_cast<unsigned char>(index + 1);
}
// Equal to RecastAreaOf(0): ground starts as "Walkable" until an area volume marks it otherwise.
constexpr unsigned char kWalkableRecastArea = 1;

bool Finite(Vec3 v) {
    return v.IsFinite() && std::fabs(v.x) <= kWorldLimit && std::fabs(v.y) <= kWorldLimit &&
           std::fabs(v.z) <= kWorldLimit;
}

// Recast and Detour allocate these objects through their own allocators, so each unique_ptr needs
// the matching free function instead of delete.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
struct NavMeshDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};

// Triangles gathered from the scene's sources.
struct Geometry {
    // Vertices are not shared: each triangle adds nine floats here, three indices and one area.
    // Rebuild relies on that ratio when it takes a rejected shape out again.
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;

    // Stores a triangle and decides whether it can be walked on. The order of the corners does not
    // matter, because the normal is turned to the side of `outward`; the underside of a box
    // therefore points down and fails the slope test.
    void Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 outward, bool walkable) {
        const int base = static_cast<int>(verts.size() / 3);
        for (Vec3 p : {a, b, c}) {
            verts.push_back(p.x);
            verts.push_back(p.y);
            verts.push_back(p.z);
        }
        tris.insert(tris.end(), {base, base + 1, base + 2});
        Vec3 n = Vec3::Cross(b - a, c - a);
        if (Vec3::Dot(n, outward) < 0)
            n = -n;
        const float len = n.Magnitude();
        // Compares the normal's upward part with cos 45, about 0.707: a 30 degree slope gives
        // 0.866 and passes, a 60 degree slope gives 0.5 and fails. A triangle without area has
        // length 0 and is refused before the division.
        const bool flatEnough =
            len > 0 && n.y / len > std::cos(kMaxSlopeDegrees * 3.14159265358979f / 180.0f);
        areas.push_back(walkable && flatEnough ? kWalkableRecastArea : RC_NULL_AREA);
    }
    // The direction from the shape's centre to the middle of the face points outwards for a convex
    // shape. Corners must be given in order around the face, since it is split along a-c.
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 shapeCentre, bool walkable) {
        const Vec3 outward = (a + b + c + d) * 0.25f - shapeCentre;
        Triangle(a, b, c, outward, walkable);
        Triangle(a, c, d, outward, walkable);
    }
};

void AddBox(Geometry& g, const Transform& t, Vec3 centre, Vec3 size, bool walkable) {
    const Vec3 h = size * 0.5f;
    Vec3 p[8];
    // The bits of i choose the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
    // is thus +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        p[i] = t.TransformPoint(centre + Vec3{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
    const Vec3 c = t.TransformPoint(centre);
    // The last two corners are swapped against their numbers so that the face is walked around its
    // edge; 0, 1, 2, 3 would cross over itself. Outward directions come from the transformed
    // points, so a mirroring scale needs no special case.
    g.Quad(p[0], p[1], p[3], p[2], c, walkable); // -z
    g.Quad(p[4], p[5], p[7], p[6], c, walkable); // +z
    g.Quad(p[0], p[2], p[6], p[4], c, walkable); // -x
    g.Quad(p[1], p[3], p[7], p[5], c, walkable); // +x
    g.Quad(p[0], p[1], p[5], p[4], c, walkable); // -y
    g.Quad(p[2], p[3], p[7], p[6], c, walkable); // +y
}

void AddCylinder(Geometry& g, const Transform& t, Vec3 centre, float radius, float height, bool walkable) {
    const Vec3 c = t.TransformPoint(centre);
    const Vec3 top = t.TransformPoint(centre + Vec3{0, height * 0.5f, 0});
    const Vec3 bottom = t.TransformPoint(centre - Vec3{0, height * 0.5f, 0});
    // A point on the rim at local height y. The remainder makes rim(24) the same as rim(0), so the
    // last segment closes on the first without a rounding gap.
    auto rim = [&](int i, float y) {
        const float a = 2.0f * 3.14159265358979f * static_cast<float>(i % kCylinderSegments) /
                        static_cast<float>(kCylinderSegments);
        return t.TransformPoint(centre + Vec3{radius * std::cos(a), y, radius * std::sin(a)});
    };
    for (int i = 0; i < kCylinderSegments; ++i) {
        const Vec3 t0 = rim(i, height * 0.5f), t1 = rim(i + 1, height * 0.5f);
        const Vec3 b0 = rim(i, -height * 0.5f), b1 = rim(i + 1, -height * 0.5f);
        // The caps are fans around their centre points, and the side of each segment is one quad,
        // which makes four triangles per segment.
        g.Triangle(top, t0, t1, top - c, walkable);
        g.Triangle(bottom, b0, b1, bottom - c, walkable);
        g.Quad(b0, b1, t1, t0, c, walkable);
    }
}

// An obstacle seen from above: its footprint (a convex polygon in x, z, or a circle) and the
// height range it fills. Recast only sees surfaces; filling the whole column keeps the ground
// under an obstacle from counting as walkable.
struct Solid {
    std::vector<float> hull; // x, z pairs in order around the footprint (empty for a circle)
    float cx = 0, cz = 0, radius = 0;
    float ymin = 0, ymax = 0;

    // A point is inside a convex hull when it lies on the same side of all its edges, whichever
    // way round the hull runs. For the square (0,0), (2,0), (2,2), (0,2), the point (1,1) gives 2
    // for each edge, while (3,1) gives 2 for the first and -2 for the second and is refused.
    bool Contains(float x, float z) const {
        if (hull.empty())
            return (x - cx) * (x - cx) + (z - cz) * (z - cz) <= radius * radius;
        const std::size_t n = hull.size() / 2;
        float sign = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const float ex = hull[j * 2] - hull[i * 2], ez = hull[j * 2 + 1] - hull[i * 2 + 1];
            const float cross = ex * (z - hull[i * 2 + 1]) - ez * (x - hull[i * 2]);
            // On the line of this edge: it decides nothing, so points on the outline count as
            // inside.
            if (cross == 0)
                continue;
            if (sign == 0)
                sign = cross;
            else if ((cross > 0) != (sign > 0))
                return false;
        }
        return true;
    }
    // Gives FillSolid the range of cells worth testing; Contains then decides for each cell.
    void Bounds(float& minX, float& minZ, float& maxX, float& maxZ) const {
        if (hull.empty()) {
            minX = cx - radius, maxX = cx + radius, minZ = cz - radius, maxZ = cz + radius;
            return;
        }
        minX = maxX = hull[0];
        minZ = maxZ = hull[1];
        for (std::size_t i = 0; i < hull.size(); i += 2) {
            minX = std::min(minX, hull[i]), maxX = std::max(maxX, hull[i]);
            minZ = std::min(minZ, hull[i + 1]), maxZ = std::max(maxZ, hull[i + 1]);
        }
    }
};

// The convex hull of points in x, z (monotone chain), as x, z pairs.
std::vector<float> Hull(std::vector<std::pair<float, float>> pts) {
    // The chains need the points sorted by x, then z. A box standing upright has its top corners
    // straight above its bottom ones, so its eight points shrink to four here.
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    // Fewer than three different points enclose no area. The empty result tells BoxSolid that
    // there is no footprint.
    if (pts.size() < 3)
        return {};
    const auto cross = [](std::pair<float, float> o, std::pair<float, float> a, std::pair<float, float> b) {
        // Positive when o, a, b turn from +x towards +z, and zero when they lie in one line.
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    // A point is pushed at most once per chain, so twice the count is always enough room.
    std::vector<std::pair<float, float>> h(pts.size() * 2);
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // Drops the last point while it makes no proper turn. Because of the "or equal", points in
        // the middle of a straight edge go too.
        while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0)
            --k;
        h[k++] = pts[i];
    }
    // The second chain runs back from the last point to the first. The limit t keeps it from
    // popping points of the first chain, including the end point that both share.
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0)
            --k;
        h[k++] = pts[i - 1];
    }
    // The second chain ends on the point the first began with, so the repeated point is dropped.
    h.resize(k - 1);
    std::vector<float> out;
    for (auto [x, z] : h) {
        out.push_back(x);
        out.push_back(z);
    }
    return out;
}

// Takes the outline of all eight transformed corners and their full height range. A tilted box
// therefore fills every column under its outline from its lowest to its highest corner, more than
// the box itself takes up.
Solid BoxSolid(const Transform& t, Vec3 centre, Vec3 size) {
    const Vec3 h = size * 0.5f;
    Solid s;
    // Starts as an inverted range, so the first corner sets both ends.
    s.ymin = std::numeric_limits<float>::infinity();
    s.ymax = -s.ymin;
    std::vector<std::pair<float, float>> pts;
    for (int i = 0; i < 8; ++i) {
        const Vec3 p =
            t.TransformPoint(centre + Vec3{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
        pts.emplace_back(p.x, p.z);
        s.ymin = std::min(s.ymin, p.y);
        s.ymax = std::max(s.ymax, p.y);
    }
    // An empty hull would be read as a circle by Solid, so the height range is turned inside out
    // below and FillSolid leaves at once.
    s.hull = Hull(std::move(pts));
    if (s.hull.empty())
        s.ymax = s.ymin - 1; // flat from above: fills nothing
    return s;
}

// Makes an upright column whose radius follows the larger horizontal scale: radius 0.5 with scale
// (2, 1, 3) gives 1.5. Only position and scale enter here, while the triangles of AddCylinder
// follow the rotation as well.
Solid CylinderSolid(const Transform& t, Vec3 centre, float radius, float height) {
    const Vec3 c = t.TransformPoint(centre);
    const Vec3 scale = t.lossyScale();
    Solid s;
    s.cx = c.x;
    s.cz = c.z;
    s.radius = radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    const float h = height * std::fabs(scale.y) * 0.5f;
    s.ymin = c.y - h;
    s.ymax = c.y + h;
    return s;
}

// Fills the columns of the cells whose centres lie inside the solid.
void FillSolid(rcContext& ctx, rcHeightfield& hf, const Solid& s, int mergeThreshold) {
    // Written as a negation so that a NaN height also ends here.
    if (!(s.ymax > s.ymin))
        return;
    float minX, minZ, maxX, maxZ;
    s.Bounds(minX, minZ, maxX, maxZ);
    const auto cell = [&](float v, float origin) {
        return static_cast<int>(std::floor((v - origin) / hf.cs));
    };
    // The cell range is cut to the grid, since a span may only be added to a column that exists. A
    // solid wholly outside gives an empty range and the loops do nothing.
    const int x0 = std::max(0, cell(minX, hf.bmin[0])), x1 = std::min(hf.width - 1, cell(maxX, hf.bmin[0]));
    const int z0 = std::max(0, cell(minZ, hf.bmin[2])), z1 = std::min(hf.height - 1, cell(maxZ, hf.bmin[2]));
    // Heights are rounded outwards to whole cells. With the floor at 0 and ch 0.2, a solid from
    // 0.3 to 1.1 gives floor(1.5) = 1 and ceil(5.5) = 6.
    const float lo = std::floor((s.ymin - hf.bmin[1]) / hf.ch);
    const float hi = std::ceil((s.ymax - hf.bmin[1]) / hf.ch);
    // Clamped while still a float, because converting a value that does not fit into unsigned
    // short is undefined.
    const auto clampSpan = [](float v) {
        return static_cast<unsigned short>(std::clamp(v, 0.0f, static_cast<float>(RC_SPAN_MAX_HEIGHT)));
    };
    const unsigned short smin = clampSpan(lo), smax = clampSpan(hi);
    if (smax <= smin)
        return;
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            // The test point is the middle of the cell, hence the half.
            const float px = hf.bmin[0] + (static_cast<float>(x) + 0.5f) * hf.cs;
            const float pz = hf.bmin[2] + (static_cast<float>(z) + 0.5f) * hf.cs;
            if (s.Contains(px, pz))
                rcAddSpan(&ctx, hf, x, z, smin, smax, RC_NULL_AREA, mergeThreshold);
        }
}

// The nearest polygon to a point (straight-line distance) among those a box touches.
struct NearestQuery final : dtPolyQuery {
    // Set by Impl::Nearest, along with the point and the box, before Detour starts calling
    // process.
    const dtNavMeshQuery* query = nullptr;
    float point[3]{};
    float lo[3]{}, hi[3]{}; // a point found must lie in this box
    dtPolyRef best = 0;
    float bestDistSqr = std::numeric_limits<float>::infinity();
    float bestPoint[3]{};
    int bestArea = -1;

    // Detour hands over the polygons in batches, so the best one so far is kept in the members
    // between calls.
    void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            // The horizontal distance to the polygon's bounds is never more than the distance to
            // its nearest point: polygons that cannot beat the best so far are skipped.
            const dtPoly& poly = *polys[i];
            float minX = std::numeric_limits<float>::infinity(), maxX = -minX, minZ = minX, maxZ = -minX;
            for (int v = 0; v < poly.vertCount; ++v) {
                const float* p = &tile->verts[poly.verts[v] * 3];
                minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]);
                minZ = std::min(minZ, p[2]), maxZ = std::max(maxZ, p[2]);
            }
            // Distance along x to the polygon's bounds, 0 when the point lies between them. For x
            // = 1 and bounds 3 to 5 the terms are 2, 0 and -4, so dx is 2; with dz 0 the polygon
            // is skipped once a point at distance 2 or nearer is known.
            const float dx = std::max({minX - point[0], 0.0f, point[0] - maxX});
            const float dz = std::max({minZ - point[2], 0.0f, point[2] - maxZ});
            if (dx * dx + dz * dz >= bestDistSqr)
                continue;
            float c[3];
            bool over = false;
            if (dtStatusFailed(query->closestPointOnPoly(refs[i], point, c, &over)))
                continue;
            const float d = dtVdistSqr(point, c);
            // Detour chooses polygons by their bounds, so one can touch the box while its nearest
            // point lies outside; such a point must not count.
            const bool inBox = c[0] >= lo[0] && c[0] <= hi[0] && c[1] >= lo[1] && c[1] <= hi[1] &&
                               c[2] >= lo[2] && c[2] <= hi[2];
            // Strictly nearer, so of two points at the same distance the first found stays.
            if (inBox && d < bestDistSqr) {
                bestDistSqr = d;
                best = refs[i];
                dtVcopy(bestPoint, c);
                bestArea = polys[i]->getArea();
            }
        }
    }
};

Vec3 ToVec(const float* p) {
    return {p[0], p[1], p[2]};
}

} // namespace

struct NavigationWorld::Impl {
    bool verbose = false;
    NavSettings settings;
    std::unique_ptr<dtNavMesh, NavMeshDeleter> nav;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    // Bounds of the mesh in use. They mean something only while `query` is set.
    float bmin[3]{}, bmax[3]{};
    int polyCount = 0;
    std::vector<DebugLine> lines;
    // The mesh's data as Detour made it, and the hash of what it was built from (for baking).
    std::vector<unsigned char> data;
    std::uint64_t inputHash = 0;
    bool fromBakedFile = false;
    // Buffers for planning, kept so that a query allocates nothing.
    mutable std::array<dtPolyRef, kMaxPathPolys> pathPolys{};
    // Mutable because the queries are const yet write here. The results of one path search are
    // overwritten by the next, so a world can plan only one path at a time.
    mutable std::array<float, NavMeshPath::kMaxCorners * 3> straight{};
    mutable std::array<unsigned char, NavMeshPath::kMaxCorners> straightFlags{};
    mutable std::array<dtPolyRef, NavMeshPath::kMaxCorners> straightRefs{};

    // Back to having no mesh. The query goes first because it points into the mesh. The settings
    // stay, since Rebuild clears before it reads them.
    void Clear() {
        query.reset();
        nav.reset();
        polyCount = 0;
        lines.clear();
        data.clear();
        inputHash = 0;
        fromBakedFile = false;
    }

    // Takes a mesh from Detour's data (copied); false when Detour refuses it.
    bool Use(const unsigned char* bytes, std::size_t size);

    // The nearest polygon of the masked areas within a box of half extents `ext` around `p`,
    // judged by straight-line distance to `p`.
    bool Nearest(Vec3 p, Vec3 ext, const dtQueryFilter& filter, NearestQuery& out) const {
        if (!query)
            return false;
        // Clip the box to the mesh bounds so Detour's grid maths stays small.
        float lo[3] = {std::max(p.x - ext.x, bmin[0]), std::max(p.y - ext.y, bmin[1]),
                       std::max(p.z - ext.z, bmin[2])};
        float hi[3] = {std::min(p.x + ext.x, bmax[0]), std::min(p.y + ext.y, bmax[1]),
                       std::min(p.z + ext.z, bmax[2])};
        // The box misses the mesh on some axis, so there is nothing to find.
        if (lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2])
            return false;
        // Detour wants a centre and half extents, so the clipped box is turned back into that
        // form. With a mesh from x 0 to 10, p.x 12 and extent 5, the box runs from 7 to 10: centre
        // 8.5, half 1.5.
        const float centre[3] = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f};
        const float half[3] = {(hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f};
        out.query = query.get();
        dtVcopy(out.lo, lo);
        dtVcopy(out.hi, hi);
        // Distances are measured from the point asked for, not from the centre of the clipped box.
        out.point[0] = p.x;
        out.point[1] = p.y;
        out.point[2] = p.z;
        query->queryPolygons(centre, half, &filter, &out);
        // Detour uses 0 for "no polygon", so it can stand for nothing found.
        return out.best != 0;
    }

    // The low 16 bits of the mask become the include flags, and a polygon passes when it shares a
    // bit with them. Rebuild gives a polygon of area i the flag 1 << i, so mask 5 admits areas 0
    // and 2, and -1 admits all. Area costs keep Detour's default of 1, so paths favour no area
    // over another.
    static dtQueryFilter FilterFor(int areaMask) {
        dtQueryFilter f;
        f.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned>(areaMask) & 0xFFFFu));
        f.setExcludeFlags(0);
        return f;
    }

    // Half extents of the search that puts a path's ends on the mesh.
    Vec3 EndExtents() const {
        // The mesh ends about one agent radius from walls and edges, so a point right at a wall
        // must still find it. A radius of 0.5 with cells of 0.25 searches 1.5 to each side, and
        // the agent's height up and down.
        const float h = settings.agentRadius * 2.0f + settings.cellSize * 2.0f;
        return {h, settings.agentHeight, h};
    }
};

NavigationWorld::NavigationWorld(bool verbose) : impl_(std::make_unique<Impl>()) {
    impl_->verbose = verbose;
    // Names to check against before any scene settings have been validated.
    checkedAreas_ = impl_->settings.areas;
    DebugDraw::Add(this);
}

// Defined here, where Impl is a complete type, as its unique_ptr needs for deleting it.
NavigationWorld::~NavigationWorld() = default;

// Finds the navigation module among those of the current engine. It is null without an engine and
// also when the engine has no such module, so callers must test it.
NavigationWorld* NavigationWorld::Current() {
    Engine* engine = Engine::TryCurrent();
    if (!engine)
        return nullptr;
    for (EngineModule* m : engine->modules())
        if (auto* w = dynamic_cast<NavigationWorld*>(m))
            return w;
    return nullptr;
}

// ---- settings ------------------------------------------------------------------------------

bool NavigationWorld::ParseSettings(const json& settings, NavSettings& out, SceneErrors* errors) {
    // Starts from the defaults, so keys that are left out keep them. Parsing ends at the first
    // fault with false, and `out` then holds what was read up to there. With null `errors` the
    // fault is not reported.
    out = NavSettings{};
    const auto fail = [&](const std::string& pointer, const std::string& what) {
        if (errors)
            errors->Fail(pointer, what);
        return false;
    };
    // A scene without this section is valid and uses the defaults.
    if (!settings.is_object() || !settings.contains("navigation"))
        return true;
    const json& n = settings["navigation"];
    const std::string base = "/settings/navigation";
    if (!n.is_object())
        return fail(base, "expected an object, got " + ReadContext::Describe(n));
    struct NumberKey {
        const char* key;
        float* target;
        double lo, hi;
    };
    // The lower limits keep cellSize and cellHeight above zero, which matters because Rebuild
    // divides by both.
    const NumberKey numbers[] = {
        {"agentRadius", &out.agentRadius, 0.05, 10}, {"agentHeight", &out.agentHeight, 0.1, 20},
        {"agentClimb", &out.agentClimb, 0, 10},      {"cellSize", &out.cellSize, 0.02, 5},
        {"cellHeight", &out.cellHeight, 0.01, 2},
    };
    // Goes through the keys of the data rather than the known ones, so a misspelt key is reported
    // instead of silently leaving a default in place.
    for (auto it = n.begin(); it != n.end(); ++it) {
        const std::string pointer = base + "/" + ReadContext::EscapePointerToken(it.key());
        const json& v = it.value();
        const NumberKey* number = nullptr;
        for (const NumberKey& k : numbers)
            if (it.key() == k.key)
                number = &k;
        if (number) {
            const std::string expected = "expected a number in " + RangeText({number->lo, number->hi});
            // The range test is negated as a whole, so a value that compares false with
            // everything, such as NaN, is refused too.
            if (!v.is_number() || !(v.get<double>() >= number->lo && v.get<double>() <= number->hi))
                return fail(pointer, expected + ", got " + ReadContext::Describe(v));
            *number->target = v.get<float>();
        } else if (it.key() == "areas") {
            if (!v.is_array() || v.size() > static_cast<std::size_t>(NavSettings::kMaxSceneAreas))
                return fail(pointer, "expected an array of at most " +
                                         std::to_string(NavSettings::kMaxSceneAreas) + " area names, got " +
                                         ReadContext::Describe(v));
            for (std::size_t i = 0; i < v.size(); ++i) {
                const std::string p = pointer + "/" + std::to_string(i);
                if (!v[i].is_string() || v[i].get_ref<const std::string&>().empty())
                    return fail(p, "expected an area name, got " + ReadContext::Describe(v[i]));
                const std::string& name = v[i].get_ref<const std::string&>();
                // AreaFromName returns the first match, so a second area of the same name could
                // not be reached. The list already holds the built-in names, which are refused the
                // same way.
                if (std::find(out.areas.begin(), out.areas.end(), name) != out.areas.end())
                    return fail(p, "duplicate area name " + ReadContext::Describe(v[i]) +
                                       " (\"Walkable\" and \"Not Walkable\" are built in)");
                out.areas.push_back(name);
            }
        } else {
            return fail(pointer, "unknown key \"" + it.key() +
                                     "\" of the navigation settings (expected agentRadius, agentHeight, "
                                     "agentClimb, cellSize, cellHeight or areas)");
        }
    }
    return true;
}

// The result is not needed: faults go to `errors`, and the names read before a fault are kept so
// that area volumes can still be checked. They are held apart from impl_->settings, so checking a
// scene leaves the mesh in use alone.
void NavigationWorld::ValidateSettings(const json& settings, SceneErrors& errors) {
    NavSettings parsed;
    ParseSettings(settings, parsed, &errors);
    checkedAreas_ = parsed.areas;
}

void NavigationWorld::OnSceneSettings(const json& settings) {
    // The old mesh goes before the new scene loads, so queries made in between find nothing rather
    // than the previous ground.
    impl_->Clear();
    NavSettings parsed;
    if (!ParseSettings(settings, parsed, nullptr))
        parsed = NavSettings{}; // checked before loading; a bad object here keeps the defaults
    impl_->settings = parsed;
}

void NavigationWorld::OnSceneLoaded() {
    Rebuild();
}

const NavSettings& NavigationWorld::settings() const {
    return impl_->settings;
}
// Use sets the query only together with a complete mesh, so this one pointer stands for both.
bool NavigationWorld::HasMesh() const {
    return impl_->query != nullptr;
}
bool NavigationWorld::meshFromBakedFile() const {
    return impl_->fromBakedFile;
}
int NavigationWorld::PolygonCount() const {
    return impl_->polyCount;
}

// ---- building ------------------------------------------------------------------------------

namespace {

template <class T> void CollectComponents(const std::vector<Transform*>& roots, std::vector<T*>& out) {
    // A depth-first walk with its own stack. Roots and children are pushed in reverse so that they
    // come off in scene order: for roots A and B, where A has children C and D, the order is A, C,
    // D, B. Overlapping volumes and the input hash both depend on this order.
    std::vector<const Transform*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        const GameObject& o = t->gameObject();
        // Skipping before the children are pushed leaves out the whole branch below the object.
        if (o.IsPendingDestroy() || !o.activeInHierarchy())
            continue;
        // Only the components this object added are tested for being enabled; earlier ones have
        // been through it.
        const std::size_t before = out.size();
        o.GetComponents<T>(out);
        out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
                                 [](T* c) { return !c->enabled(); }),
                  out.end());
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it)
            stack.push_back(*it);
    }
}

} // namespace

namespace {

// An area volume's footprint, ready to mark the compact heightfield with.
struct AreaMark {
    // Both shapes share one struct, and all its members go into the input hash. Those a shape does
    // not use keep their zeros, so they cannot make equal scenes differ.
    bool box = true;
    float poly[12]{}; // box: footprint corners
    float hmin = 0, hmax = 0;
    float pos[3]{}; // cylinder: base centre, radius, height
    float radius = 0, height = 0;
    unsigned char area = 0;
};

// FNV-1a over the bytes of what a mesh is built from.
struct InputHash {
    std::uint64_t h = 1469598103934665603ull;
    // Each byte is mixed in and then spread by the multiplication, which wraps around. The result
    // depends on the order of the bytes, so callers must feed the same values in the same order
    // each time.
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // Sizes and counts count as 64-bit words, so a mesh baked by a 64-bit build matches the
    // same scene in a 32-bit one (the browser's).
    template <class T> void Value(const T& v) {
        if constexpr (std::is_same_v<T, std::size_t>) {
            const std::uint64_t wide = v;
            Bytes(&wide, sizeof wide);
        } else {
            // The raw bytes go in, so a type with padding or pointers must not be passed: its hash
            // could differ between runs.
            Bytes(&v, sizeof v);
        }
    }
    // The fold runs from left to right, which fixes the order of the values.
    template <class... T> void Each(const T&... v) { (Value(v), ...); }
    template <class T> void Values(const std::vector<T>& v) {
        // The length goes in first, so that {1}, {2, 3} and {1, 2}, {3} do not hash alike.
        Value(v.size());
        if (!v.empty())
            Bytes(v.data(), v.size() * sizeof(T));
    }
};

std::uint64_t HashOf(const unsigned char* bytes, std::size_t size) {
    InputHash h;
    h.Bytes(bytes, size);
    return h.h;
}

// The baked file: a header, then Detour's mesh data as it was built. Bump kBakeFormat whenever
// the way a mesh is built changes in a way its inputs do not show (the builder's own constants
// and steps), so that older files count as stale.
constexpr char kBakeMagic[8] = {'T', 'T', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr std::uint32_t kBakeFormat = 1;
// Written to the file as it lies in memory: 8 + 4 + 4 + 8 + 8 + 8 = 40 bytes, in an order that
// needs no padding. Changing a member changes the file layout.
struct BakeHeader {
    char magic[8];
    std::uint32_t format;
    std::uint32_t detourVersion;
    std::uint64_t inputHash;
    std::uint64_t dataSize;
    std::uint64_t dataHash;
};
// More than this is no mesh of ours.
constexpr std::uint64_t kMaxBakedBytes = 64ull << 20;

// Scene names that can name a file beside the scene (no folders, nothing hidden).
bool PlainName(const std::string& name) {
    // An empty name or one over 64 characters is refused. Below, "level_1" passes while "../level"
    // fails on its dots and slash.
    if (name.empty() || name.size() > 64)
        return false;
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold.
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            return false;
    return true;
}

// Only Good is used. Rebuild warns about Stale and Damaged and builds the mesh for all three
// others; Missing is the ordinary case and stays silent.
enum class BakedRead { Missing, Stale, Damaged, Good };

// Reads a baked mesh; `why` says what is wrong with a damaged one.
BakedRead ReadBaked(const std::filesystem::path& path, std::uint64_t inputHash,
                    std::vector<unsigned char>& out, std::string& why) {
    std::error_code ec;
    // The overload with an error code does not throw, so a path that cannot be examined counts as
    // missing.
    if (!std::filesystem::is_regular_file(path, ec))
        return BakedRead::Missing;
    std::ifstream in(path, std::ios::binary);
    BakeHeader h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h) ||
        std::memcmp(h.magic, kBakeMagic, sizeof kBakeMagic) != 0) {
        why = "not a navigation mesh file";
        return BakedRead::Damaged;
    }
    // Tested before the sizes, so a file in another format is called stale rather than damaged.
    if (h.format != kBakeFormat || h.detourVersion != DT_NAVMESH_VERSION || h.inputHash != inputHash)
        return BakedRead::Stale;
    const std::uint64_t fileSize = std::filesystem::file_size(path, ec);
    // The size is settled before the buffer is made, so a wrong header cannot ask for a huge one.
    // A header claiming 1000 bytes of data needs a file of exactly 1040.
    if (ec || h.dataSize == 0 || h.dataSize > kMaxBakedBytes || fileSize != sizeof h + h.dataSize) {
        why = "its size does not match its header";
        return BakedRead::Damaged;
    }
    out.resize(static_cast<std::size_t>(h.dataSize));
    if (!in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()))) {
        why = "it cannot be read";
        return BakedRead::Damaged;
    }
    // Checked before the bytes reach Detour, which reads its structures straight out of them.
    if (HashOf(out.data(), out.size()) != h.dataHash) {
        why = "its data does not match its checksum";
        return BakedRead::Damaged;
    }
    return BakedRead::Good;
}

} // namespace

// Makes a mesh and query from finished data, whether built or baked. Members are set only once
// both exist, so a refusal leaves them as they were. The debug lines are appended, so Clear must
// have run before.
bool NavigationWorld::Impl::Use(const unsigned char* bytes, std::size_t size) {
    // Detour frees the copy with the mesh.
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(size), DT_ALLOC_PERM));
    if (!copy)
        return false;
    std::memcpy(copy, bytes, size);
    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
    // With DT_TILE_FREE_DATA the mesh owns the copy once init succeeds. When it fails the copy
    // still belongs to this function and is freed here.
    if (!mesh || dtStatusFailed(mesh->init(copy, static_cast<int>(size), DT_TILE_FREE_DATA))) {
        dtFree(copy);
        return false;
    }
    // The cast picks the const getTile, the one open to callers. The mesh has a single tile, so it
    // is number 0.
    const dtMeshTile* tile = static_cast<const dtNavMesh&>(*mesh).getTile(0);
    if (!tile || !tile->header)
        return false;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> q(dtAllocNavMeshQuery());
    if (!q || dtStatusFailed(q->init(mesh.get(), kMaxQueryNodes)))
        return false;
    polyCount = tile->header->polyCount;
    rcVcopy(bmin, tile->header->bmin);
    rcVcopy(bmax, tile->header->bmax);
    // Moving the unique_ptr leaves the mesh where it is, so the pointers held by the query and by
    // `tile` stay valid.
    nav = std::move(mesh);
    query = std::move(q);
    data.assign(bytes, bytes + size);

    // Polygon edges for the debug view: each shared edge once, the border brighter.
    for (int i = 0; i < tile->header->polyCount; ++i) {
        const dtPoly& p = tile->polys[i];
        for (int j = 0; j < p.vertCount; ++j) {
            const unsigned short nei = p.neis[j];
            // A neighbour is stored as its index plus 1, with 0 for a border edge. If polygons 2
            // and 5 share an edge, polygon 2 sees 6 and draws it, while polygon 5 sees 3 and skips
            // it, as 2 < 5.
            if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 < i)
                continue;
            Vec3 a = ToVec(&tile->verts[p.verts[j] * 3]);
            Vec3 b = ToVec(&tile->verts[p.verts[(j + 1) % p.vertCount] * 3]);
            // Lifted a little so that the lines do not sink into the ground they describe.
            a.y += 0.05f;
            b.y += 0.05f;
            const Rgba8 color = nei == 0 ? Rgba8{40, 220, 255, 255} : Rgba8{20, 110, 140, 255};
            lines.push_back({a, b, color});
        }
    }

    return true;
}

std::filesystem::path NavigationWorld::BakedPath(const std::string& sceneName) {
    // The empty path tells Rebuild that this scene has no baked file to look for.
    if (!PlainName(sceneName))
        return {};
    return Assets::Path("scenes/" + sceneName + ".navmesh");
}

bool NavigationWorld::SaveBaked(const std::filesystem::path& path) const {
    const Impl& m = *impl_;
    // Nothing has been built or loaded, so there is nothing to save.
    if (m.data.empty())
        return false;
    BakeHeader h{};
    std::memcpy(h.magic, kBakeMagic, sizeof kBakeMagic);
    h.format = kBakeFormat;
    h.detourVersion = DT_NAVMESH_VERSION;
    h.inputHash = m.inputHash;
    h.dataSize = m.data.size();
    h.dataHash = HashOf(m.data.data(), m.data.size());
    // Written beside and then moved over the old file, so a reader never sees half a file (and
    // two writers at once never write into one temporary file).
    std::filesystem::path temp = path;
    // The temporary name only adds to the final one, for example level.navmesh.1234.part, so both
    // lie in one folder and the rename does not have to cross file systems.
    temp += "." + std::to_string(::getpid()) + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(reinterpret_cast<const char*>(m.data.data()), static_cast<std::streamsize>(m.data.size()));
        // A stream remembers an earlier failure, so this one test covers opening, both writes and
        // the flush.
        if (!out.flush()) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    // The stream has been closed by the end of its block, so the complete file is what gets
    // renamed.
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// Replaces the mesh with one for the scene as it stands now. Shapes and volumes are gathered
// first, because together with the settings they make the hash that decides whether the baked file
// will do; only then does the costly Recast work begin. The old mesh is gone from the start, so a
// false result means that queries find nothing.
bool NavigationWorld::Rebuild() {
    Impl& m = *impl_;
    m.Clear();
    Engine* engine = Engine::TryCurrent();
    if (!engine)
        return false;
    const auto started = std::chrono::steady_clock::now();
    const NavSettings& s = m.settings;
    const std::vector<Transform*>& roots = engine->scene().roots();

    std::vector<NavMeshSource*> sources;
    CollectComponents(roots, sources);
    if (sources.empty())
        return false; // nothing to build: queries answer false / Invalid

    Geometry g;
    std::vector<Solid> solids;
    for (const NavMeshSource* src : sources) {
        const Transform& t = src->transform();
        const bool walkable = src->role == NavSourceRole::Walkable;
        // Remembers where this shape begins, in case it has to be taken out again.
        const std::size_t before = g.verts.size();
        if (src->shape == NavShape::Box)
            AddBox(g, t, src->center, src->size, walkable);
        else
            AddCylinder(g, t, src->center, src->radius, src->height, walkable);
        bool finite = true;
        // Tests the transformed vertices, so a bad position, rotation or scale shows up here
        // however it came about.
        for (std::size_t i = before; i < g.verts.size(); ++i)
            finite = finite && std::isfinite(g.verts[i]) && std::fabs(g.verts[i]) <= kWorldLimit;
        if (!finite) {
            Log::Warning("navigation: object \"%s\": its shape has no finite position; ignored",
                         src->gameObject().name.c_str());
            // Worked out before the vertices are cut, since it needs their count. A box adds 12
            // triangles, so 108 floats; 108 / 9 * 3 = 36 indices are removed.
            const std::size_t triBase = g.tris.size() - (g.verts.size() - before) / 9 * 3;
            g.verts.resize(before);
            g.tris.resize(triBase);
            g.areas.resize(triBase / 3);
        } else if (!walkable) {
            // An obstacle gives both its surface triangles, none of them walkable, and a solid
            // that fills the space between them.
            solids.push_back(src->shape == NavShape::Box
                                 ? BoxSolid(t, src->center, src->size)
                                 : CylinderSolid(t, src->center, src->radius, src->height));
        }
    }
    // Returns false so that a failed step can report and leave in one statement. Impl is clear at
    // each of those points.
    const auto reportEmpty = [&](const char* why) {
        Log::Warning("navigation: scene \"%s\": the navigation mesh is empty (%s)",
                     engine->scene().name().c_str(), why);
        return false;
    };
    if (g.tris.empty())
        return reportEmpty("no usable geometry");

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = kMaxSlopeDegrees;
    // From here lengths become whole cells, rounded to the stricter side. A height of 2.0 with ch
    // 0.3 needs 7 cells, a climb of 0.4 allows 1, and a radius of 0.5 with cs 0.2 keeps 3 away.
    // Recast needs a walkable height of at least 3.
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    // Twelve world units, in cells: 48 for cells of 0.25.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region sizes are areas in cells, so they divide by the square of the cell size. With cells
    // of 0.25, regions under 8 cells are dropped and those under 128 are merged into a neighbour
    // where possible; the minimum of 1 covers large cells.
    cfg.minRegionArea = std::max(1, static_cast<int>(0.5f / (cfg.cs * cfg.cs)));
    cfg.mergeRegionArea = std::max(1, static_cast<int>(8.0f / (cfg.cs * cfg.cs)));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    const int nverts = static_cast<int>(g.verts.size() / 3);
    const int ntris = static_cast<int>(g.tris.size() / 3);
    rcCalcBounds(g.verts.data(), nverts, cfg.bmin, cfg.bmax);
    // Room above the highest ground for the agent's height.
    cfg.bmax[1] += s.agentHeight;
    // The cell count is checked before the grid is allocated, and multiplied as long long because
    // two int sides could overflow. Ground of 1000 by 1000 units with cells of 0.2 asks for 25
    // million cells and is refused, the limit being about 16.8 million.
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (static_cast<long long>(cfg.width) * cfg.height > kMaxCells)
        return reportEmpty("the ground spans too many cells; raise cellSize");

    // Area volumes, in scene order.
    std::vector<NavMeshAreaVolume*> volumes;
    CollectComponents(roots, volumes);
    std::vector<AreaMark> marks;
    for (const NavMeshAreaVolume* v : volumes) {
        const auto found = std::find(s.areas.begin(), s.areas.end(), v->area.value);
        if (found == s.areas.end()) {
            Log::Warning("navigation: object \"%s\": area \"%s\" is not one of the scene's navigation "
                         "areas; volume ignored",
                         v->gameObject().name.c_str(), v->area.value.c_str());
            continue;
        }
        AreaMark mark;
        // The position in the list is the area index, the same number AreaFromName returns.
        mark.area = RecastAreaOf(static_cast<int>(found - s.areas.begin()));
        const Transform& t = v->transform();
        const Vec3 scale = t.lossyScale();
        if (v->shape == NavShape::Box) {
            const Vec3 h = Vec3(v->size) * 0.5f;
            mark.hmin = std::numeric_limits<float>::infinity();
            mark.hmax = -mark.hmin;
            bool finite = true;
            for (int i = 0; i < 8; ++i) {
                // Footprint corners in order around the box; +y copies give the height range.
                const int k = i & 3;
                const float sx = (k == 1 || k == 2) ? h.x : -h.x;
                const float sz = (k >= 2) ? h.z : -h.z;
                const Vec3 p = t.TransformPoint(v->center + Vec3{sx, i & 4 ? h.y : -h.y, sz});
                finite = finite && Finite(p);
                // The outline is that of the four lower corners; the upper four only widen the
                // height range.
                if (i < 4) {
                    mark.poly[k * 3] = p.x;
                    mark.poly[k * 3 + 1] = p.y;
                    mark.poly[k * 3 + 2] = p.z;
                }
                mark.hmin = std::min(mark.hmin, p.y);
                mark.hmax = std::max(mark.hmax, p.y);
            }
            if (finite)
                marks.push_back(mark);
        } else {
            const Vec3 c = t.TransformPoint(v->center);
            mark.box = false;
            mark.radius = v->radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
            mark.height = v->height * std::fabs(scale.y);
            mark.pos[0] = c.x;
            // Recast measures a cylinder from the centre of its base, while the component gives
            // the middle of the shape.
            mark.pos[1] = c.y - mark.height * 0.5f;
            mark.pos[2] = c.z;
            if (Finite(c) && std::isfinite(mark.radius) && std::isfinite(mark.height))
                marks.push_back(mark);
        }
    }

    // Everything the mesh is made from; a baked mesh of the same inputs is taken as it is.
    InputHash hash;
    // The agent's sizes go in beside cfg because cfg holds them only rounded to cells, while the
    // exact values reach Detour further down. The size of dtPolyRef is included since it affects
    // the layout of Detour's data. Anything new that shapes the mesh must be added here, or an old
    // baked file will pass as current.
    hash.Each(kBakeFormat, sizeof(dtPolyRef), s.agentRadius, s.agentHeight, s.agentClimb, cfg);
    hash.Values(g.verts);
    hash.Values(g.tris);
    hash.Values(g.areas);
    hash.Value(solids.size());
    for (const Solid& solid : solids) {
        hash.Values(solid.hull);
        hash.Each(solid.cx, solid.cz, solid.radius, solid.ymin, solid.ymax);
    }
    hash.Value(marks.size());
    for (const AreaMark& mark : marks)
        hash.Each(mark.box, mark.poly, mark.hmin, mark.hmax, mark.pos, mark.radius, mark.height, mark.area);
    const std::string& sceneName = engine->scene().name();
    const std::filesystem::path baked = BakedPath(sceneName);
    if (!baked.empty()) {
        std::vector<unsigned char> bytes;
        std::string why;
        switch (ReadBaked(baked, hash.h, bytes, why)) {
        case BakedRead::Good:
            if (m.Use(bytes.data(), bytes.size())) {
                // Kept so that SaveBaked can write this mesh out again under the same inputs.
                m.inputHash = hash.h;
                m.fromBakedFile = true;
                if (m.verbose)
                    Log::Debug("navigation: scene \"%s\": %d polygons loaded from %s", sceneName.c_str(),
                               m.polyCount, baked.filename().string().c_str());
                return true;
            }
            m.Clear();
            Log::Warning("navigation: scene \"%s\": the baked navigation mesh %s is damaged (Detour "
                         "refuses it); building it instead",
                         sceneName.c_str(), baked.string().c_str());
            break;
        case BakedRead::Stale:
            Log::Warning("navigation: scene \"%s\": the baked navigation mesh %s was made from other "
                         "scene data; building it instead",
                         sceneName.c_str(), baked.string().c_str());
            break;
        case BakedRead::Damaged:
            Log::Warning("navigation: scene \"%s\": the baked navigation mesh %s is damaged (%s); "
                         "building it instead",
                         sceneName.c_str(), baked.string().c_str(), why.c_str());
            break;
        case BakedRead::Missing:
            break;
        }
    }

    // False turns off Recast's own logging and timing.
    rcContext ctx(false);
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return reportEmpty("out of memory");
    // Surfaces become spans of height cells, each with its triangle's area. Tops no further apart
    // than the climb merge into one surface.
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), nverts, g.tris.data(), g.areas.data(), ntris, *hf,
                              cfg.walkableClimb))
        return reportEmpty("rasterising failed");
    // Solids come after the triangles, so they close the space between an obstacle's top and
    // bottom that rasterising left open.
    for (const Solid& solid : solids)
        FillSolid(ctx, *hf, solid, cfg.walkableClimb);
    // The order matters. The first filter lets the agent step over low obstacles and can make
    // spans walkable again, so the ledge filter has to follow it. The last one takes out spans
    // without headroom for the agent.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return reportEmpty("out of memory");
    // The compact form replaces it; freeing it here lowers the peak memory of the steps that
    // follow.
    hf.reset();
    // Pulls the walkable area back by the agent's radius, so paths can treat the agent as a point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return reportEmpty("out of memory");

    // Marked after the erosion, so a volume's edge stays where the scene puts it and gets no
    // margin of the agent's radius. Recast leaves ground that is already cut out alone, so a
    // volume cannot make it walkable.
    for (const AreaMark& mark : marks) {
        if (mark.box)
            rcMarkConvexPolyArea(&ctx, mark.poly, 4, mark.hmin, mark.hmax, mark.area, *chf);
        else
            rcMarkCylinderArea(&ctx, mark.pos, mark.radius, mark.height, mark.area, *chf);
    }

    // The regions are grown from the distance field, so it must be built first. The border is 0
    // because the whole scene is one tile.
    if (!rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return reportEmpty("building regions failed");
    std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return reportEmpty("building contours failed");
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh))
        return reportEmpty("building polygons failed");
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    // The detail mesh adds heights sampled from the compact heightfield, which is why that one is
    // still alive here.
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return reportEmpty("building the detail mesh failed");
    if (pmesh->npolys == 0)
        return reportEmpty("no ground is walkable for the agent");

    // Turns Recast's ids back into area indices and gives each polygon the flag its mask bit
    // tests. Area 2 was stored as 3, so it becomes index 2 with flag 4. Flags have 16 bits, so
    // only indices up to 15 can be told apart.
    for (int i = 0; i < pmesh->npolys; ++i) {
        const int index = pmesh->areas[i] == RC_NULL_AREA ? 0 : pmesh->areas[i] - 1;
        pmesh->areas[i] = static_cast<unsigned char>(index);
        pmesh->flags[i] = static_cast<unsigned short>(1u << index);
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour takes these in world units, unlike the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The tree lets box searches such as those of Nearest avoid testing every polygon.
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    // Detour numbers a tile's vertices with 16 bits, which larger cells help to stay within.
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return reportEmpty("the mesh has too many vertices for one tile; raise cellSize");
    const bool used = m.Use(data, static_cast<std::size_t>(dataSize));
    // Use made its own copy, so Detour's buffer goes whether the mesh was accepted or not.
    dtFree(data);
    if (!used) {
        m.Clear();
        return reportEmpty("out of memory");
    }
    // Lets SaveBaked stamp the file with these inputs, so the next load of the same scene finds it
    // Good.
    m.inputHash = hash.h;

    if (m.verbose) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        Log::Debug("navigation: scene \"%s\": %d polygons built in %.1f ms", engine->scene().name().c_str(),
                   m.polyCount, ms);
    }
    return true;
}

void NavigationWorld::CollectDebugLines(std::vector<DebugLine>& out) const {
    out.insert(out.end(), impl_->lines.begin(), impl_->lines.end());
}

// ---- queries -------------------------------------------------------------------------------

int NavigationWorld::AreaFromName(std::string_view name) const {
    // Searches the settings rather than the mesh, so names resolve even when the scene has no
    // mesh.
    const auto& areas = impl_->settings.areas;
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (areas[i] == name)
            return static_cast<int>(i);
    return -1;
}

bool NavigationWorld::SamplePosition(Vec3 point, float maxDistance, int areaMask, NavMeshHit& hit) const {
    // Reset first, so each failure below leaves a hit that says nothing was found.
    hit = NavMeshHit{};
    if (!impl_->query || !Finite(point) || !std::isfinite(maxDistance) || maxDistance < 0)
        return false;
    // Lets a caller pass a huge distance for "anywhere" without the box growing past the world
    // limit.
    const float d = std::min(maxDistance, kWorldLimit);
    const dtQueryFilter filter = Impl::FilterFor(areaMask);
    // No usable bit in the mask means no polygon could match.
    if (filter.getIncludeFlags() == 0)
        return false;
    NearestQuery q;
    if (!impl_->Nearest(point, {d, d, d}, filter, q))
        return false;
    const float distance = std::sqrt(q.bestDistSqr);
    // The search box is a cube around the sphere asked for, so its corners reach too far. With d =
    // 2, a point 1.9 away along both x and z is in the box but about 2.69 from the centre, and is
    // refused.
    if (!(distance <= d))
        return false;
    hit.position = ToVec(q.bestPoint);
    hit.distance = distance;
    hit.area = q.bestArea;
    hit.hit = true;
    return true;
}

NavMeshPathStatus NavigationWorld::CalculatePath(Vec3 from, Vec3 to, int areaMask, NavMeshPath& path) const {
    // Cleared first, so a path that comes back Invalid has no corners of an earlier one.
    path.Clear();
    const Impl& m = *impl_;
    if (!m.query || !Finite(from) || !Finite(to))
        return NavMeshPathStatus::Invalid;
    const dtQueryFilter filter = Impl::FilterFor(areaMask);
    if (filter.getIncludeFlags() == 0)
        return NavMeshPathStatus::Invalid;
    // Both ends must lie close enough to the mesh, within EndExtents. They are moved to their
    // nearest points on it, so the path starts and ends there and not exactly at `from` and `to`.
    NearestQuery start, end;
    if (!m.Nearest(from, m.EndExtents(), filter, start) || !m.Nearest(to, m.EndExtents(), filter, end))
        return NavMeshPathStatus::Invalid;

    int polyCount = 0;
    const dtStatus found = m.query->findPath(start.best, end.best, start.bestPoint, end.bestPoint, &filter,
                                             m.pathPolys.data(), &polyCount, kMaxPathPolys);
    if (dtStatusFailed(found) || polyCount == 0)
        return NavMeshPathStatus::Invalid;
    // When the goal cannot be reached, Detour gives the route to the polygon nearest to it. A full
    // polygon buffer also ends somewhere else than at the goal, so comparing the last polygon
    // catches both cases.
    bool partial = m.pathPolys[static_cast<std::size_t>(polyCount - 1)] != end.best;
    float target[3];
    dtVcopy(target, end.bestPoint);
    // The goal lies outside the last polygon, so the path is made to end at the point of that
    // polygon nearest to it.
    if (partial) {
        bool over = false;
        m.query->closestPointOnPoly(m.pathPolys[static_cast<std::size_t>(polyCount - 1)], end.bestPoint,
                                    target, &over);
    }
    int cornerCount = 0;
    // Pulls the route tight through the polygons and keeps the points where it turns, with the
    // start and the end.
    const dtStatus straight = m.query->findStraightPath(
        start.bestPoint, target, m.pathPolys.data(), polyCount, m.straight.data(), m.straightFlags.data(),
        m.straightRefs.data(), &cornerCount, NavMeshPath::kMaxCorners, 0);
    if (dtStatusFailed(straight) || cornerCount == 0)
        return NavMeshPathStatus::Invalid;
    if (dtStatusDetail(straight, DT_BUFFER_TOO_SMALL))
        partial = true; // more corners than the path holds: it stops short
    // Detour was given room for kMaxCorners, so PushCorner has space for each of them.
    for (int i = 0; i < cornerCount; ++i) {
        const Vec3 c = ToVec(&m.straight[static_cast<std::size_t>(i) * 3]);
        if (!c.IsFinite())
            break;
        path.PushCorner(c);
    }
    const NavMeshPathStatus status = partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
    path.SetStatus(status);
    return status;
}

// The same key that ParseSettings looks up in the scene's settings; the two must stay alike.
TT_SCENE_SETTINGS(NavigationWorld, "navigation");
TT_ENGINE_MODULE(NavigationWorld, 20, [](const ModuleOptions& options) -> std::unique_ptr<EngineModule> {
    return std::make_unique<NavigationWorld>(options.verbose);
});

} // namespace Platform
