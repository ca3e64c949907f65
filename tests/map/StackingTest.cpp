// Floor stacking and the neutral crowd: counts, exact placement, whole copies of the ground
// floor, the crowd size rule and the roof pattern.
#include "MapTestScene.h"

#include "platform/core/Random.h"
#include "platform/physics/Collider.h"

#include <gtest/gtest.h>

#include <set>

using namespace MapTest;

namespace {

// Calls the creator directly, without initialising the Building, so the tests see stacking alone.
// The result runs from the bottom up: ground floor, copies, roof.
std::vector<Ref<Floor>> Stack(BuildingParts& parts) {
    return parts.creator->CreateFloors(*parts.ground, *parts.top);
}

} // namespace

TEST(MapStacking, FloorsStandOffsetAndTurnedByTheirIndex) {
    // Two floors need no copy, three need one, and ten show that the spacing holds for a tall
    // stack.
    for (int count : {2, 3, 5, 10}) {
        SCOPED_TRACE(count);
        MapScene map;
        BuildingParts parts = map.AddBuilding(count, 3, 10);
        parts.ground->transform().SetLocalPosition({0, 0, 0});
        const std::vector<Ref<Floor>> floors = Stack(parts);
        ASSERT_EQ(floors.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(parts.creator->floorCount, count);
        EXPECT_EQ(floors.front().Get(), parts.ground);
        EXPECT_EQ(floors.back().Get(), parts.top);
        for (int i = 0; i < count; ++i) {
            const Transform& t = floors[static_cast<std::size_t>(i)]->transform();
            EXPECT_EQ(t.parent(), &parts.building->transform()) << "floor " << i;
            // Height and turn are the index times the step, so floor 9 of 10 stands at 27 and is
            // turned by 90 degrees. The roof follows the same rule as the copies.
            EXPECT_TRUE(t.localPosition().Identical({0, 3.0f * static_cast<float>(i), 0})) << "floor " << i;
            EXPECT_TRUE(t.localRotation() == Quat::Euler(0, 10.0f * static_cast<float>(i), 0))
                << "floor " << i;
        }
        // Floor 4 of a tall enough stack: height 12, turned by 40 degrees (maps +z to sin/cos 40).
        if (count >= 5) {
            // Checks the turn by its effect on a vector, because comparing with Quat::Euler alone
            // would not notice a wrong direction shared by both sides.
            const Vec3 forward = floors[4]->transform().localRotation() * Vec3::Forward();
            EXPECT_TRUE(forward == RotateYaw(Vec3::Forward(), 40));
        }
    }
}

TEST(MapStacking, TwoFloorsMakeNoCopyAndOneFloorIsTheRoofAlone) {
    MapScene map;
    BuildingParts two = map.AddBuilding(2, 2.5f, 15);
    // Taken after AddBuilding, so ground floor and roof are already counted and an unchanged
    // number means that no copy was made.
    const std::size_t before = map.engine.scene().ObjectCount();
    const std::vector<Ref<Floor>> floors = Stack(two);
    EXPECT_EQ(map.engine.scene().ObjectCount(), before);
    ASSERT_EQ(floors.size(), 2u);
    EXPECT_TRUE(two.top->transform().localPosition().Identical({0, 2.5f, 0}));
    EXPECT_TRUE(two.top->transform().localRotation() == Quat::Euler(0, 15, 0));

    BuildingParts one = map.AddBuilding(1);
    // A turn that stacking would not produce: index 0 would give 0 degrees, so finding 33
    // afterwards means the roof was left alone.
    one.top->transform().SetLocalRotation(Quat::Euler(0, 33, 0));
    // Watches the ground floor's object; the reference turns false once the object is gone, which
    // is checked after one engine step.
    Ref<GameObject> ground(&one.ground->gameObject());
    const std::vector<Ref<Floor>> single = Stack(one);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].Get(), one.top);
    EXPECT_TRUE(one.top->transform().localPosition().Identical({0, 20, 0}))
        << "the roof keeps its scene place";
    EXPECT_TRUE(one.top->transform().localRotation() == Quat::Euler(0, 33, 0));
    map.Step();
    EXPECT_FALSE(ground) << "the ground floor is removed";
}

TEST(MapStacking, ARandomHeightIsDrawnFromThreeToEight) {
    std::set<int> seen;
    for (int seed = 0; seed < 120; ++seed) {
        MapScene map;
        // Must come after the MapScene constructor, which seeds with 7; the other way round each
        // pass would draw the same height.
        Random::InitState(static_cast<std::uint64_t>(seed));
        // The 10 lies outside the drawn range, so a creator that kept the given count would fail
        // the upper bound.
        BuildingParts parts = map.AddBuilding(10);
        parts.creator->randomizeFloorCount = true;
        const std::vector<Ref<Floor>> floors = Stack(parts);
        const int n = parts.creator->floorCount;
        ASSERT_GE(n, 3);
        ASSERT_LE(n, 8);
        ASSERT_EQ(floors.size(), static_cast<std::size_t>(n));
        // The roof has index n - 1: with 8 floors it stands at 7 * 3 = 21.
        EXPECT_EQ(parts.top->transform().localPosition().y, 3.0f * static_cast<float>(n - 1));
        seen.insert(n);
    }
    // Requires each height to turn up at least once in the 120 seeds, which pins both ends of the
    // range as inclusive.
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6, 7, 8}));
}

TEST(MapStacking, CopiesAreWholeFloorsWithTheirOwnPartsAndNoRunTimeState) {
    MapScene map;
    BuildingParts parts = map.AddBuilding(5);
    parts.ground->transform().SetLocalScale({1.5f, 1, 1.5f});
    // Run-time state of the ground floor that copies must not carry.
    parts.ground->CaptureFloor(2);
    // Subscribed before stacking, so a copy that took over the subscriber list would fail the
    // Empty check below.
    int groundHits = 0;
    parts.ground->onAmmoHit.Subscribe([&](int) { ++groundHits; });

    const std::vector<Ref<Floor>> floors = Stack(parts);
    ASSERT_EQ(floors.size(), 5u);
    std::set<const Material*> materials;
    // Of the five floors, 0 is the original and 4 the roof, so only 1 to 3 are copies.
    for (std::size_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        Floor& copy = *floors[i];
        GameObject& o = copy.gameObject();
        EXPECT_NE(&copy, parts.ground);
        EXPECT_EQ(copy.contestantIndex, -1);
        EXPECT_EQ(copy.coloredContestanIndex, -1);
        EXPECT_TRUE(copy.onAmmoHit.Empty());
        EXPECT_EQ(copy.Building(), nullptr) << "set by the building afterwards";
        EXPECT_NE(o.GetComponent<BoxCollider>(), nullptr);
        // References within the floor must be redirected to the copy's own parts; one still
        // pointing at the ground floor would recolour the wrong object.
        EXPECT_EQ(&copy.meshRenderer->gameObject(), &o);
        EXPECT_EQ(copy.scaleParent->transform().parent(), &o.transform());
        ASSERT_EQ(copy.faces.size(), 4u);
        for (const auto& face : copy.faces)
            EXPECT_EQ(face->transform().parent(), &o.transform());
        EXPECT_EQ(copy.animationPrefab.Get(), parts.ground->animationPrefab.Get())
            << "a template stays shared";
        EXPECT_TRUE(o.transform().localScale().Identical({1.5f, 1, 1.5f}));
        materials.insert(copy.meshRenderer->material().get());
    }
    // Three copies and the ground floor make four distinct materials; the roof is not part of this
    // count.
    materials.insert(parts.ground->meshRenderer->material().get());
    EXPECT_EQ(materials.size(), 4u) << "every floor has a material of its own";

    // A hit on a copy reaches neither the ground floor's subscribers nor its owner values.
    floors[2]->OnAmmoHit(1);
    EXPECT_EQ(groundHits, 0);
    EXPECT_EQ(parts.ground->contestantIndex, 2);
    // The hit puts one effect on the struck copy. The ground floor must show none, even though it
    // was captured before stacking.
    EXPECT_EQ(EffectsOn(*floors[2]).size(), 1u);
    EXPECT_TRUE(EffectsOn(*parts.ground).empty());
}

TEST(MapStacking, TheNeutralCrowdGrowsWithTheBuildingsHeight) {
    // The rows pin both sides of each step: 5 to 6 floors raises the crowd from one to two, 7 to 8
    // from two to three.
    const std::pair<int, int> rule[] = {{1, 1}, {3, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 3}, {10, 3}};
    for (auto [floors, crowd] : rule)
        EXPECT_EQ(BuildingCreator::GetRagdollCount(floors), crowd) << floors << " floors";
}

TEST(MapStacking, NeutralCharactersStandOnTheRoofInTheirPattern) {
    struct Case {
        int count;
        std::vector<Vec3> positions;
    };
    // Order matters, because character i is compared with position i. Five is the square of four
    // plus the centre, and seven is the first seven places of nine.
    const std::vector<Case> cases = {
        {1, {{0, 1, 0}}},
        {2, {{-0.5f, 1, 0}, {0.5f, 1, 0}}},
        {3, {{-0.33f, 1, -0.33f}, {0.33f, 1, -0.33f}, {0, 1, 0.33f}}},
        {4, {{-0.5f, 1, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 1, -0.5f}, {-0.5f, 1, -0.5f}}},
        {5, {{-0.5f, 1, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 1, -0.5f}, {-0.5f, 1, -0.5f}, {0, 1, 0}}},
        {7, {{0, 1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 1, 1}, {0, 1, -1}, {1, 1, -1}, {1, 1, 1}}},
        {9,
         {{0, 1, 0},
          {1, 1, 0},
          {-1, 1, 0},
          {0, 1, 1},
          {0, 1, -1},
          {1, 1, -1},
          {1, 1, 1},
          {-1, 1, -1},
          {-1, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        MapScene map;
        BuildingParts parts = map.AddBuilding(2);
        // With the roof turned by a quarter, places set in world space would come out as different
        // local positions and fail.
        parts.top->transform().SetLocalRotation(Quat::Euler(0, 90, 0));
        const auto ragdolls = parts.ragdollCreator->CreateNeutralRagdolls(parts.top->transform(), c.count);
        EXPECT_EQ(parts.ragdollCreator->neutralRagdollCount, c.count);
        // Stops here on a wrong number, since the loop below indexes the expected positions by
        // character.
        ASSERT_EQ(ragdolls.size(), c.positions.size());
        for (std::size_t i = 0; i < ragdolls.size(); ++i) {
            const Transform& t = ragdolls[i]->transform();
            EXPECT_EQ(t.parent(), &parts.top->transform());
            EXPECT_TRUE(t.localPosition().Identical(c.positions[i])) << "ragdoll " << i;
            EXPECT_FALSE(ragdolls[i]->contestant) << "neutral until handed over";
        }
    }
}
