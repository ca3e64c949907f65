// Sampling, paths and areas of a navigation mesh built from scenes made in code.
#include "platform/navigation/NavTestScene.h"

#include <cmath>
#include <limits>

namespace NavTest {
namespace {

using Platform::NavMesh;
using Platform::NavMeshHit;
using Platform::NavMeshPath;
using Platform::NavMeshPathStatus;

// Ordered comparisons with NaN are false, so a check such as d < 0 alone would let it pass. That
// is why it gets cases of its own.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- sampling ------------------------------------------------------------------------------

// Ground over x, z in [-10, 10]; x in [5, 10] is the area "Special" (index 2). The agent radius
// keeps the mesh 0.4 inside the ground's edges.
class NavSampling : public ::testing::Test {
protected:
    // The volume has to be in the scene before Build, which makes the mesh from what is there at
    // that moment. If the build fails, the fatal assertion keeps the test body from running
    // against a missing mesh.
    void SetUp() override {
        scene.Ground(-10, -10, 10, 10);
        scene.AreaBox(5, -10, 10, 10, "Special");
        ASSERT_TRUE(scene.Build(NavScene::Settings({"Special"})));
    }
    NavScene scene;
};

struct SampleCase {
    const char* name;
    Vec3 point;
    float maxDistance;
    // Bit i admits the area with index i, so -1 admits every area and 0 admits none.
    int mask;
    bool found;
    Vec3 expected; // checked when found
    int area;
};

TEST_F(NavSampling, FindsTheNearestPointWithinDistanceAndMask) {
    // Indices 0 and 1 belong to the built-in areas, so the first name in the settings gets index 2
    // and the mask 4.
    const int special = 1 << 2;
    const int walkable = 1 << 0;
    // The reaches are chosen on either side of the true distance. From x 12 the mesh edge at 9.6
    // is 2.4 away, so 1 misses and 3 hits; from the origin "Special" starts 5 away, so 3 misses
    // and 6 hits.
    const SampleCase cases[] = {
        {"on the ground", {0, 0, 0}, 0.5f, -1, true, {0, 0, 0}, 0},
        {"above, out of reach", {0, 1.5f, 0}, 1.0f, -1, false, {}, -1},
        {"above, in reach", {0, 1.5f, 0}, 2.0f, -1, true, {0, 0, 0}, 0},
        {"beyond the edge, out of reach", {12, 0, 0}, 1.0f, -1, false, {}, -1},
        {"beyond the edge, in reach", {12, 0, 0}, 3.0f, -1, true, {9.6f, 0, 0}, 2},
        {"other area only, too far", {0, 0, 0}, 3.0f, special, false, {}, -1},
        {"other area only, in reach", {0, 0, 0}, 6.0f, special, true, {5, 0, 0}, 2},
        {"walkable only, from inside the other area", {8, 0, 3}, 5.0f, walkable, true, {5, 0, 3}, 0},
        {"empty mask", {0, 0, 0}, 5.0f, 0, false, {}, -1},
        {"only the cut-out area", {0, 0, 0}, 5.0f, 1 << 1, false, {}, -1},
        {"areas above the built-in and scene ones", {0, 0, 0}, 5.0f, 1 << 9, false, {}, -1},
        {"below the ground, in reach", {0, -0.5f, 0}, 1.0f, -1, true, {0, 0, 0}, 0},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hit for each case keeps the result of one case from showing up in the next.
        NavMeshHit hit;
        const bool found = NavMesh::SamplePosition(c.point, c.maxDistance, c.mask, hit);
        ASSERT_EQ(found, c.found);
        EXPECT_EQ(hit.hit, c.found);
        if (!found) {
            EXPECT_EQ(hit.area, -1);
            continue;
        }
        // Cells approximate the mesh's borders, so a point on an edge may lie a little to the side
        // of the exact figure. The slack sideways is therefore wider than the slack in height.
        EXPECT_NEAR(hit.position.x, c.expected.x, 0.25f);
        EXPECT_NEAR(hit.position.y, c.expected.y, 0.15f);
        EXPECT_NEAR(hit.position.z, c.expected.z, 0.25f);
        // The distance is measured in all three dimensions from the point asked about. From (0,
        // 1.5, 0) down to the ground it is about 1.5, which is why a reach of 1 fails there and a
        // reach of 2 succeeds.
        EXPECT_NEAR(hit.distance, Vec3::Distance(c.point, hit.position), 1e-4f);
        EXPECT_LE(hit.distance, c.maxDistance);
        EXPECT_EQ(hit.area, c.area);
    }
}

TEST_F(NavSampling, RefusesNonFiniteInput) {
    // The last case is finite throughout, since 3e38 is still below the largest float. Squaring
    // 1e30 overflows to infinity, however, so a check for finite input alone would not cover it.
    const struct {
        const char* name;
        Vec3 point;
        float maxDistance;
    } cases[] = {
        {"NaN point", {kNaN, 0, 0}, 1.0f},       {"infinite point", {0, -kInf, 0}, 1.0f},
        {"NaN distance", {0, 0, 0}, kNaN},       {"infinite distance", {0, 0, 0}, kInf},
        {"negative distance", {0, 0, 0}, -1.0f}, {"point beyond any world", {1e30f, 0, 0}, 3e38f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshHit hit;
        EXPECT_FALSE(NavMesh::SamplePosition(c.point, c.maxDistance, -1, hit));
        EXPECT_FALSE(hit.hit);
    }
}

// ---- sources, shapes and volumes -----------------------------------------------------------------

TEST(NavSources, TakeTheirObjectsYawScaleAndShape) {
    NavScene scene;
    // A long strip along x, turned a quarter so it runs along z.
    auto* strip = scene.Ground(-10, -2, 10, 2);
    // The strip covered x from -10 to 10 and z from -2 to 2. After the quarter turn the ranges
    // change places, so (0, 0, 8) is on it and (8, 0, 0) no longer is.
    strip->transform().SetLocalEulerAngles({0, 90, 0});
    // A small square scaled up four times in x and z, away from the strip: x in [20, 28].
    auto* square = scene.Ground(-1, -1, 1, 1);
    // A half side of 1 times 4 gives z from -4 to 4, so (27, 0, 3) is well inside, while x 29.5 is
    // 1.5 beyond the edge at 28.
    square->transform().SetLocalPosition({24, 0, 0});
    square->transform().SetLocalScale({4, 1, 4});
    // A cylinder obstacle in the strip.
    auto* pillar = scene.engine.scene().CreateObject("Pillar");
    pillar->transform().SetLocalPosition({0, 1, 5});
    auto* p = pillar->AddComponent<Platform::NavMeshSource>();
    p->shape = Platform::NavShape::Cylinder;
    p->radius = 1.0f;
    p->height = 2.0f;
    p->role = Platform::NavSourceRole::Obstacle;
    ASSERT_TRUE(scene.Build());

    // The pillar's radius of 1 and the agent's 0.4 close z from 3.6 to 6.4 along the strip's
    // middle. The point at z 2.5 is 1.1 clear of that, and the one at z 5 is further inside than
    // the reach of 0.2.
    const struct {
        const char* name;
        Vec3 point;
        bool onMesh;
    } cases[] = {
        {"far along the turned strip", {0, 0, 8}, true},
        {"where the strip lay before turning", {8, 0, 0}, false},
        {"inside the scaled square", {27, 0, 3}, true},
        {"beyond the scaled square", {29.5f, 0, 0}, false},
        {"inside the pillar", {0, 0, 5}, false},
        {"beside the pillar", {0, 0, 2.5f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.point, 0.2f, -1, hit), c.onMesh);
    }
}

TEST(NavSources, VolumesMarkAreasInSceneOrderAndNotWalkableCutsTheMesh) {
    NavScene scene;
    scene.Ground(-10, -10, 10, 10);
    // This volume covers the whole ground, so the two circles added after it show what a later
    // volume does to an area already marked.
    scene.AreaBox(-10, -10, 10, 10, "Outside");
    scene.AreaCylinder({5, 0, 5}, 2.0f, "Walkable");       // later: wins over "Outside"
    scene.AreaCylinder({-5, 0, -5}, 2.0f, "Not Walkable"); // a hole
    ASSERT_TRUE(scene.Build(NavScene::Settings({"Outside"})));

    // The hole around (-5, -5) ends at z -3, so the point at z -2.5 is 0.5 outside it and still
    // belongs to "Outside", index 2.
    const struct {
        const char* name;
        Vec3 point;
        bool onMesh;
        int area;
    } cases[] = {
        {"open ground", {0, 0, 0}, true, 2},
        {"inside the walkable circle", {5, 0, 5}, true, 0},
        {"inside the hole", {-5, 0, -5}, false, -1},
        {"beside the hole", {-5, 0, -2.5f}, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.point, 0.2f, -1, hit), c.onMesh);
        // This is checked for misses too, where the area has to read -1.
        EXPECT_EQ(hit.area, c.area);
    }
}

TEST(NavSources, InactiveObjectsAndDisabledComponentsAddNothing) {
    NavScene scene;
    scene.Ground(-5, -5, 5, 5);
    // One ground is switched off through its object and the next through its component, since
    // either must be enough. Both happen before Build, which decides what goes into the mesh.
    scene.Ground(20, -5, 30, 5)->SetActive(false);
    scene.Ground(40, -5, 50, 5)->GetComponent<Platform::NavMeshSource>()->SetEnabled(false);
    scene.AreaBox(-5, -5, 5, 5, "Marked")->SetActive(false);
    ASSERT_TRUE(scene.Build(NavScene::Settings({"Marked"})));
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, 0.2f, -1, hit));
    // "Marked" is a known area and its volume covers this point, so 0 here shows that the inactive
    // volume was passed over.
    EXPECT_EQ(hit.area, 0);
    EXPECT_FALSE(NavMesh::SamplePosition({25, 0, 0}, 0.2f, -1, hit));
    EXPECT_FALSE(NavMesh::SamplePosition({45, 0, 0}, 0.2f, -1, hit));
}

// ---- paths -----------------------------------------------------------------------------------

// Whether the segment a-b crosses the rectangle [minX, maxX] x [minZ, maxZ] seen from above.
bool CrossesRect(Vec3 a, Vec3 b, float minX, float minZ, float maxX, float maxZ) {
    // The segment is a + t * (b - a) with t from 0 to 1, and each axis narrows the range [t0, t1]
    // that lies within the rectangle. From (-6, 2) to (6, 2) against x in [-1, 1] and z in [-8,
    // 8], x leaves 5/12 to 7/12 and z takes nothing away, so it crosses.
    float t0 = 0, t1 = 1;
    const float d[2] = {b.x - a.x, b.z - a.z};
    const float p[2] = {a.x, a.z};
    const float lo[2] = {minX, minZ}, hi[2] = {maxX, maxZ};
    for (int i = 0; i < 2; ++i) {
        // A segment parallel to the rectangle's sides on this axis would mean dividing by about
        // zero. It is either within the band for its whole length, and the axis sets no limit, or
        // outside it and can't cross.
        if (std::fabs(d[i]) < 1e-9f) {
            if (p[i] < lo[i] || p[i] > hi[i])
                return false;
            continue;
        }
        float ta = (lo[i] - p[i]) / d[i], tb = (hi[i] - p[i]) / d[i];
        // When the segment runs towards smaller values it meets the upper bound first, so the two
        // limits arrive in reverse order.
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        // Equal limits still count as crossing, so a segment that only touches a side or a corner
        // is reported too.
        if (t0 > t1)
            return false;
    }
    return true;
}

// Ground over [-15, 15]; a wall over x in [-1, 1], z in [-8, 8]; an island over x in [20, 26];
// a strip of the area "Mud" over z in [10, 12] across the ground's whole width.
class NavPaths : public ::testing::Test {
protected:
    // The island begins 5 beyond the ground's edge and nothing joins them, so it has a mesh of its
    // own that can't be reached on foot.
    void SetUp() override {
        scene.Ground(-15, -15, 15, 15);
        scene.Wall({0, 0, 0}, {2, 3, 16});
        scene.Ground(20, -3, 26, 3);
        scene.AreaBox(-15, 10, 15, 12, "Mud");
        ASSERT_TRUE(scene.Build(NavScene::Settings({"Mud"})));
    }
    NavScene scene;
};

TEST_F(NavPaths, StatusAndEndsFollowReachability) {
    // Every bit is set but the one for "Mud", the first name in the settings and so index 2. The
    // strip spans the ground's whole width, so without it there is no way from z 14 to z 9.
    const int notMud = ~(1 << 2);
    const struct {
        const char* name;
        Vec3 from, to;
        int mask;
        NavMeshPathStatus status;
    } cases[] = {
        {"across open ground", {-10, 0, -12}, {10, 0, -12}, -1, NavMeshPathStatus::Complete},
        {"around the wall", {-6, 0, 0}, {6, 0, 0}, -1, NavMeshPathStatus::Complete},
        {"to the island", {-6, 0, 0}, {23, 0, 0}, -1, NavMeshPathStatus::Partial},
        {"across the strip without it", {0, 0, 14}, {0, 0, 9}, notMud, NavMeshPathStatus::Partial},
        {"across the strip with it", {0, 0, 14}, {0, 0, 9}, -1, NavMeshPathStatus::Complete},
        {"to a point far off the mesh", {-6, 0, 0}, {100, 0, 100}, -1, NavMeshPathStatus::Invalid},
        {"from a point far off the mesh", {100, 0, 100}, {-6, 0, 0}, -1, NavMeshPathStatus::Invalid},
        {"from inside the wall", {0, 0, 0}, {-6, 0, 0}, -1, NavMeshPathStatus::Invalid},
        {"start outside the mask", {0, 0, 11}, {0, 0, 5}, 1 << 3, NavMeshPathStatus::Invalid},
        {"empty mask", {-6, 0, 0}, {-4, 0, 0}, 0, NavMeshPathStatus::Invalid},
        {"NaN start", {kNaN, 0, 0}, {6, 0, 0}, -1, NavMeshPathStatus::Invalid},
        {"infinite end", {-6, 0, 0}, {6, kInf, 0}, -1, NavMeshPathStatus::Invalid},
    };
    // One path serves all the cases, so corners left over from an earlier plan would show in the
    // counts below.
    NavMeshPath path;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NavMeshPathStatus status = NavMesh::CalculatePath(c.from, c.to, c.mask, path);
        ASSERT_EQ(status, c.status);
        EXPECT_EQ(path.status(), c.status);
        if (status == NavMeshPathStatus::Invalid) {
            EXPECT_EQ(path.cornerCount(), 0);
            continue;
        }
        ASSERT_GE(path.cornerCount(), 2);
        EXPECT_LT(Flat(path.corner(0), c.from), 0.3f);
        for (const Vec3& corner : path)
            EXPECT_NEAR(corner.y, 0.0f, 0.15f);
        // A partial path has to stop clearly short. Towards the island it ends about 8.4 away from
        // the goal at x 23, and at the strip it ends near z 12, about 3 from the goal at z 9.
        const Vec3 last = path.corner(path.cornerCount() - 1);
        if (status == NavMeshPathStatus::Complete)
            EXPECT_LT(Flat(last, c.to), 0.3f);
        else
            EXPECT_GT(Flat(last, c.to), 1.0f);
    }
}

TEST_F(NavPaths, PartialPathEndsAtTheNearestReachablePoint) {
    NavMeshPath path;
    // The wall stands between the start and the island, so the nearest reachable point is on the
    // wall's far side. The path has to lead round the wall and not stop in front of it.
    ASSERT_EQ(NavMesh::CalculatePath({-6, 0, 0}, {23, 0, 0}, -1, path), NavMeshPathStatus::Partial);
    const Vec3 last = path.corner(path.cornerCount() - 1);
    EXPECT_NEAR(last.x, 14.6f, 0.3f); // the ground's eroded edge towards the island
}

TEST_F(NavPaths, CornersGoAroundTheWall) {
    NavMeshPath path;
    // Starting at z 2 and not 0 makes one end of the wall the nearer: 6 away along z against 10
    // for the other.
    ASSERT_EQ(NavMesh::CalculatePath({-6, 0, 2}, {6, 0, 2}, -1, path), NavMeshPathStatus::Complete);
    ASSERT_GE(path.cornerCount(), 4); // start, the two corners at one end of the wall, end
    // The bound at the end is 2 * sqrt(61) + 2, about 17.6, which is the way for a point hugging
    // the wall. A path that keeps the agent's radius clear of it has to be longer.
    float length = 0;
    bool passesAnEnd = false;
    for (int i = 0; i + 1 < path.cornerCount(); ++i) {
        const Vec3 a = path.corner(i), b = path.corner(i + 1);
        SCOPED_TRACE(i);
        // The rectangle is the bare wall without the agent's radius. Since touching counts as
        // crossing, a path that scrapes along the wall fails as well.
        EXPECT_FALSE(CrossesRect(a, b, -1.0f, -8.0f, 1.0f, 8.0f));
        length += Flat(a, b);
    }
    for (const Vec3& c : path)
        passesAnEnd = passesAnEnd || std::fabs(c.z) > 8.0f;
    EXPECT_TRUE(passesAnEnd);
    // The shortest way out to an end of the wall and back: two legs of (5, 6) and the wall's width.
    EXPECT_GT(length, 2.0f * std::sqrt(25.0f + 36.0f) + 2.0f);
}

TEST_F(NavPaths, PlanningAgainReusesThePath) {
    NavMeshPath path;
    // The detour round the wall fills the path with more corners than the short straight walk
    // planned next, so a count of 2 afterwards proves that the old ones are gone.
    ASSERT_EQ(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, -1, path), NavMeshPathStatus::Complete);
    ASSERT_EQ(NavMesh::CalculatePath({-10, 0, -12}, {-8, 0, -12}, -1, path), NavMeshPathStatus::Complete);
    EXPECT_EQ(path.cornerCount(), 2);
    // A failed plan must empty the path too, so that a caller can't go on following the previous
    // one.
    EXPECT_EQ(NavMesh::CalculatePath({100, 0, 0}, {6, 0, 0}, -1, path), NavMeshPathStatus::Invalid);
    EXPECT_EQ(path.cornerCount(), 0);
}

TEST(NavHeights, CornersKeepTheHeightOfRaisedGround) {
    NavScene scene;
    scene.Ground(-10, -10, 10, 10, 2.0f);
    ASSERT_TRUE(scene.Build());
    NavMeshPath path;
    ASSERT_EQ(NavMesh::CalculatePath({-5, 2, -5}, {5, 2, 5}, -1, path), NavMeshPathStatus::Complete);
    for (const Vec3& c : path)
        EXPECT_NEAR(c.y, 2.0f, 0.15f);
    NavMeshHit hit;
    // The point asked about is 2 below the raised ground, so the reach of 2.5 is just enough, and
    // the answer must carry the ground's height and not that of the question.
    ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 0}, 2.5f, -1, hit));
    EXPECT_NEAR(hit.position.y, 2.0f, 0.15f);
}

// ---- areas by name ----------------------------------------------------------------------------

TEST(NavAreas, IndicesFollowTheSettingsList) {
    NavScene scene;
    // The result of Build is not checked, because with no ground there is no mesh to make. The
    // area names have to be known all the same.
    scene.Build(NavScene::Settings({"Not Building Trigger Area", "Mud"}));
    // A listed name gets 2 plus its position in the list. Names match exactly, so "mud" is not
    // "Mud".
    const struct {
        const char* name;
        int index;
    } cases[] = {
        {"Walkable", 0}, {"Not Walkable", 1}, {"Not Building Trigger Area", 2}, {"Mud", 3}, {"mud", -1},
        {"", -1},        {"Jump", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NavMesh::AreaFromName(c.name), c.index);
    }
    // Without a navigation part in the settings only the built-in areas exist.
    scene.Build(nlohmann::json::object());
    // The second build replaces the earlier list and does not add to it, so "Mud" is forgotten.
    EXPECT_EQ(NavMesh::AreaFromName("Walkable"), 0);
    EXPECT_EQ(NavMesh::AreaFromName("Mud"), -1);
}

// ---- nothing to build -----------------------------------------------------------------------

TEST(NavNoMesh, QueriesAnswerFalseOrInvalid) {
    // Each case leaves nothing to stand on for its own reason. The small ground is 0.6 wide and
    // loses 0.4 on either side, and the roof of 12 by 12 overhangs the ground of 10 by 10, so no
    // open rim is left.
    const struct {
        const char* name;
        void (*fill)(NavScene&);
    } cases[] = {
        {"no geometry", [](NavScene&) {}},
        {"only an obstacle",
         [](NavScene& s) {
             s.Wall({0, 0, 0}, {10, 2, 10});
         }},
        {"ground narrower than the agent", [](NavScene& s) { s.Ground(-0.3f, -0.3f, 0.3f, 0.3f); }},
        {"ground too low under an obstacle",
         [](NavScene& s) {
             s.Ground(-5, -5, 5, 5);
             auto* roof = s.Wall({0, 0, 0}, {12, 0.5f, 12});
             roof->transform().SetLocalPosition({0, 1.0f, 0});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NavScene scene;
        c.fill(scene);
        EXPECT_FALSE(scene.Build());
        EXPECT_EQ(scene.world.PolygonCount(), 0);
        NavMeshHit hit;
        // With a reach of 100 the miss can't be put down to distance, only to there being no mesh.
        EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 100.0f, -1, hit));
        NavMeshPath path;
        EXPECT_EQ(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, -1, path), NavMeshPathStatus::Invalid);
        EXPECT_EQ(path.cornerCount(), 0);
        std::vector<Platform::DebugLine> lines;
        scene.world.CollectDebugLines(lines);
        EXPECT_TRUE(lines.empty());
    }
}

TEST(NavNoMesh, NoWorldInTheEngine) {
    // There is an engine here but no navigation world, so even the built-in "Walkable" has no
    // index. With a world and empty settings it would be 0.
    Platform::Engine engine;
    NavMeshHit hit;
    NavMeshPath path;
    EXPECT_EQ(NavMesh::AreaFromName("Walkable"), -1);
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 1.0f, -1, hit));
    EXPECT_EQ(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 0}, -1, path), NavMeshPathStatus::Invalid);
}

// ---- debug view ------------------------------------------------------------------------------

TEST(NavDebugLines, OutlineThePolygons) {
    NavScene scene;
    scene.Ground(-10, -10, 10, 10);
    scene.Wall({0, 0, 0}, {4, 2, 4});
    ASSERT_TRUE(scene.Build());
    // The wall leaves a hole in the middle of the ground, and convex polygons can't surround a
    // hole with just one of them.
    EXPECT_GT(scene.world.PolygonCount(), 1);
    std::vector<Platform::DebugLine> lines;
    // The lines are fetched through DebugDraw and not from the world directly, so the link between
    // the two is tested as well.
    Platform::DebugDraw::Collect(lines);
    ASSERT_GE(lines.size(), static_cast<std::size_t>(scene.world.PolygonCount()));
    for (const auto& l : lines) {
        EXPECT_TRUE(l.a.IsFinite() && l.b.IsFinite());
        EXPECT_LE(std::fabs(l.a.x), 10.0f);
        EXPECT_LE(std::fabs(l.a.z), 10.0f);
        // The outline is expected slightly above the ground at y 0, with slack for the height
        // steps of the mesh.
        EXPECT_NEAR(l.a.y, 0.05f, 0.2f);
        // No edge runs through the wall's footprint.
        EXPECT_FALSE(CrossesRect(l.a, l.b, -2.0f, -2.0f, 2.0f, 2.0f));
    }
}

} // namespace
} // namespace NavTest
