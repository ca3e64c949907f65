// The opponent's decisions: the attack probability table and the cases that draw nothing, one
// building tried per decision, the point at the edge of the shooting range laid at height 0,
// complete paths only, own pickups only, the search buffer of twenty, and the first frame.
#include "control/OpponentTestScene.h"

#include <gtest/gtest.h>

#include <memory>

namespace OpponentTest {
namespace {

class OpponentDecisions : public ::testing::Test {
protected:
    // A new scene (the previous one is gone first: one engine at a time) with an opponent at
    // the origin and, unless told otherwise, flat ground over [-30, 30].
    OpponentScene& Fresh(bool ground = true, float groundY = 0.0f) {
        s.reset();
        s = std::make_unique<OpponentScene>();
        if (ground)
            s->Ground(-30, -30, 30, 30, groundY);
        s->AddOpponent({0, 0, 0});
        return *s;
    }
    void Build() {
        ASSERT_TRUE(s->BuildNavigation());
        s->PrepareMotor();
    }
    // How many of `n` draws of ShouldAttackToBuilding pass.
    int Passes(const Building& b, int n) {
        int passes = 0;
        for (int i = 0; i < n; ++i)
            passes += Access::ShouldAttackToBuilding(*s->motor, b) ? 1 : 0;
        return passes;
    }
    // Whether the call draws from the shared random source.
    template <class F> static bool Draws(F&& call) {
        SeededRandom before = Random::Shared();
        call();
        return Random::Shared().NextU32() != before.NextU32();
    }
    // Every floor of `b` claimed by contestant `index`.
    static void ClaimAll(Building& b, int index) {
        for (const auto& f : b.Floors())
            f->CaptureFloor(index);
    }
    std::unique_ptr<OpponentScene> s;
};

TEST_F(OpponentDecisions, AttackProbabilityTable) {
    const struct {
        bool enough, ragdolls;
        float p;
    } table[] = {{true, true, 1.0f}, {true, false, 0.1f}, {false, true, 0.05f}, {false, false, 0.05f}};
    for (const auto& row : table)
        EXPECT_EQ(Access::CalculateAttackProbability(row.enough, row.ragdolls), row.p)
            << "enough " << row.enough << ", ragdolls " << row.ragdolls;
}

TEST_F(OpponentDecisions, DrawsFollowTheTableAroundTheAvailableFloorCount) {
    OpponentScene& scene = Fresh();
    Building* b = scene.AddAttackableBuilding({10, 0, 0}, 4);
    Build();
    ASSERT_TRUE(b->HasNeutralRagdoll());
    ASSERT_EQ(b->GetAvailableFloorCount(1), 4);
    Random::InitState(99);
    constexpr int n = 4000;
    const auto expectRare = [&](const char* what) {
        const int passes = Passes(*b, n);
        EXPECT_GT(passes, n * 3 / 100) << what;
        EXPECT_LT(passes, n * 7 / 100) << what;
    };
    // Paint for every available floor and neutral characters waiting: always (a draw of 1 too).
    scene.opponent->SetTotalAmmo(4);
    EXPECT_EQ(Passes(*b, n), n);
    scene.opponent->SetTotalAmmo(40);
    EXPECT_EQ(Passes(*b, n), n);
    // One unit short: 0.05 although neutral characters wait.
    scene.opponent->SetTotalAmmo(3);
    expectRare("one short of four");
    // Floors the opponent claimed are not counted: two left, two units of paint.
    b->Floors()[0]->CaptureFloor(1);
    b->Floors()[1]->CaptureFloor(1);
    scene.opponent->SetTotalAmmo(2);
    EXPECT_EQ(Passes(*b, n), n);
    // A floor another contestant claims is available again: three left, one short.
    b->Floors()[0]->CaptureFloor(2);
    expectRare("one short of three");
}

TEST_F(OpponentDecisions, WithoutNeutralCharactersTheDrawIsRareEvenWithEnoughPaint) {
    OpponentScene& scene = Fresh();
    Building* b = scene.AddAttackableBuilding({10, 0, 0}, 3);
    scene.AddRoster(2);
    Build();
    scene.Step(1);
    // Contestant 1 of the roster paints the roof: the neutral characters go to it.
    b->topFloor->OnAmmoHit(1);
    ASSERT_FALSE(b->HasNeutralRagdoll());
    Random::InitState(5);
    constexpr int n = 4000;
    scene.opponent->SetTotalAmmo(10);
    const int enough = Passes(*b, n);
    EXPECT_GT(enough, n * 8 / 100);
    EXPECT_LT(enough, n * 12 / 100);
    scene.opponent->SetTotalAmmo(1);
    const int notEnough = Passes(*b, n);
    EXPECT_GT(notEnough, n * 3 / 100);
    EXPECT_LT(notEnough, n * 7 / 100);
}

TEST_F(OpponentDecisions, NoPaintOrNoFreeFloorNeverAttacksAndDrawsNothing) {
    OpponentScene& scene = Fresh();
    Building* b = scene.AddAttackableBuilding({10, 0, 0}, 3);
    Build();
    // No paint at all.
    scene.opponent->SetTotalAmmo(0);
    EXPECT_FALSE(Draws([&] { EXPECT_FALSE(Access::ShouldAttackToBuilding(*scene.motor, *b)); }));
    // Every floor is the opponent's, whatever its roof holds.
    ClaimAll(*b, 1);
    ASSERT_TRUE(b->HasNeutralRagdoll());
    scene.opponent->SetTotalAmmo(50);
    EXPECT_FALSE(Draws([&] { EXPECT_FALSE(Access::ShouldAttackToBuilding(*scene.motor, *b)); }));
    Building* found = b;
    EXPECT_FALSE(Access::TryFindBuildingToAttack(*scene.motor, found));
    EXPECT_EQ(found, nullptr);
    // A building with a free floor does draw.
    b->Floors()[2]->CaptureFloor(3);
    EXPECT_TRUE(Draws([&] { Access::ShouldAttackToBuilding(*scene.motor, *b); }));
}

TEST_F(OpponentDecisions, TheSampledPointLiesAtTheRangesEdgeTowardsTheLeaderAtHeightZero) {
    // The ground is raised: the mesh lies above 0, the point handed on is laid at 0.
    OpponentScene& scene = Fresh(true, 0.5f);
    scene.leader->transform().SetPosition({-3, 0, 4});
    Building* b = scene.AddAttackableBuilding({5, 0, 4}, 3, 6);
    Build();
    Vec3 p{};
    ASSERT_TRUE(Access::TrySampleBuildingPosition(*scene.motor, *b, p));
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_NEAR(p.x, -1.0f, 0.25f);
    EXPECT_NEAR(p.z, 4.0f, 0.25f);
    // A building that stands off the ground has no navigable point within its range.
    Building* far = scene.AddAttackableBuilding({60, 0, 0}, 3, 6);
    EXPECT_FALSE(Access::TrySampleBuildingPosition(*scene.motor, *far, p));
}

TEST_F(OpponentDecisions, OnlyCompletePathsAreTakenWithEveryCornerInOrder) {
    OpponentScene& scene = Fresh();
    scene.Ground(40, -5, 50, 5);           // an island that no path reaches
    scene.Obstacle({5, 0, 0}, {1, 2, 10}); // a wall that bends the path
    Build();
    Path path;
    EXPECT_FALSE(Access::TryFindPathToPosition(*scene.motor, {45, 0, 0}, path)) << "partial";
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(Access::TryFindPathToPosition(*scene.motor, {100, 0, 0}, path)) << "off the mesh";
    ASSERT_TRUE(Access::TryFindPathToPosition(*scene.motor, {10, 0, 0}, path));
    ASSERT_GE(path.size(), 3u) << "start, a corner around the wall, the target";
    EXPECT_NEAR(path.front().x, 0.0f, 0.05f) << "the start is the first corner";
    EXPECT_NEAR(path.front().z, 0.0f, 0.05f);
    Vec3 last{};
    for (; !path.empty(); path.pop())
        last = path.front();
    EXPECT_NEAR(last.x, 10.0f, 0.05f);
    EXPECT_NEAR(last.z, 0.0f, 0.05f);
}

TEST_F(OpponentDecisions, OneBuildingIsTriedPerDecision) {
    // Main ground up to x = 5 and an island beyond a gap. Both buildings pass their draw; the
    // edge point of the one at x = 16 lies on the island, which no path reaches.
    OpponentScene& scene = Fresh(false);
    scene.Ground(-30, -30, 5, 30);
    scene.Ground(8, -10, 20, 10);
    Building* reachable = scene.AddAttackableBuilding({-9, 0, 0}, 3, 6);
    Building* unreachable = scene.AddAttackableBuilding({16, 0, 0}, 3, 6);
    Build();
    scene.opponent->SetTotalAmmo(10);
    int tried[2] = {0, 0};
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        Random::InitState(seed);
        Building* first = nullptr;
        ASSERT_TRUE(Access::TryFindBuildingToAttack(*scene.motor, first));
        ASSERT_TRUE(first == reachable || first == unreachable);
        // The same draws again, now through the decision step itself: it fails exactly when the
        // building drawn first cannot be reached, although the other one could.
        Random::InitState(seed);
        EXPECT_EQ(Access::TryBuilding(*scene.motor), first == reachable);
        Access::StopActivities(*scene.motor);
        tried[first == reachable ? 0 : 1] += 1;
    }
    EXPECT_GT(tried[0], 0);
    EXPECT_GT(tried[1], 0);
}

TEST_F(OpponentDecisions, AFailedBuildingGoesStraightToAmmo) {
    OpponentScene& scene = Fresh();
    Building* b = scene.AddAttackableBuilding({60, 0, 0}, 3, 6); // off the ground
    scene.motor->buildingDetectionRadius = 100;
    PaintAmmo* own = scene.AmmoAt(1, {0, 0, 8});
    Build();
    scene.opponent->SetTotalAmmo(10);
    Building* chosen = nullptr;
    ASSERT_TRUE(Access::TryFindBuildingToAttack(*scene.motor, chosen));
    ASSERT_EQ(chosen, b);
    scene.StepSeconds(0.5f); // past the first 0.2 s, so a new path writes the vector at once
    Access::MakeDecision(*scene.motor);
    EXPECT_FALSE(scene.motor->IsFreeRoaming());
    const Vec3 to = own->transform().position() - scene.leader->transform().position();
    EXPECT_TRUE(scene.motor->MoveVector() == (Vec3{to.x, 0, to.z}.Normalized()));
}

TEST_F(OpponentDecisions, NoBuildingInRangeGoesOnToAmmoAndNothingAtAllRoams) {
    OpponentScene& scene = Fresh();
    scene.AddAttackableBuilding({25, 0, 0}, 3, 6);
    scene.motor->buildingDetectionRadius = 10; // the area's edge is 19 away
    scene.motor->ammoDetectionRadius = 10;
    Build();
    scene.opponent->SetTotalAmmo(10);
    EXPECT_FALSE(Access::TryBuilding(*scene.motor));
    EXPECT_FALSE(Access::TryAmmo(*scene.motor));
    Access::MakeDecision(*scene.motor);
    EXPECT_TRUE(scene.motor->IsFreeRoaming());
    Access::StopActivities(*scene.motor);
    scene.AmmoAt(1, {0, 0, 6});
    scene.Step(1);
    EXPECT_FALSE(Access::TryBuilding(*scene.motor));
    EXPECT_TRUE(Access::TryAmmo(*scene.motor));
}

TEST_F(OpponentDecisions, OnlyOwnPickupsAreFoundTheFirstInQueryOrder) {
    {
        OpponentScene& scene = Fresh();
        scene.AmmoAt(2, {0, 0, 1}); // another colour, closest
        scene.AmmoAt(1, {0, 0, 7});
        scene.AmmoAt(1, {0, 0, 3});
        Build();
        Vec3 at{};
        ASSERT_TRUE(Access::TryFindAmmoInRange(*scene.motor, at));
        EXPECT_TRUE(at == Vec3(0, 0, 7)) << "the first own pickup the query reports, not the nearest";
    }
    {
        OpponentScene& scene = Fresh();
        scene.AmmoAt(2, {0, 0, 2});
        scene.AmmoAt(3, {0, 0, 4});
        scene.AmmoAt(1, {0, 0, 40}); // own, out of range
        Build();
        Vec3 at{1, 2, 3};
        EXPECT_FALSE(Access::TryFindAmmoInRange(*scene.motor, at));
        EXPECT_TRUE(at == Vec3::Zero());
    }
}

TEST_F(OpponentDecisions, SearchesConsiderOnlyTheTwentyCollidersTheQueryReports) {
    const struct {
        int before; // colliders reported ahead of the one that counts
        bool found;
    } cases[] = {{19, true}, {20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        OpponentScene& scene = Fresh();
        // Pickups of another colour, created first and so reported first.
        for (int i = 0; i < c.before; ++i)
            scene.AmmoAt(2, {0.2f * static_cast<float>(i), 0, 2});
        scene.AmmoAt(1, {0, 0, 5});
        // Colliders on the Building layer without a building, then a building that always passes.
        for (int i = 0; i < c.before; ++i) {
            GameObject* o = scene.engine.scene().CreateObject("NotABuilding");
            o->SetLayer(Layers::NameToLayer("Building"));
            o->transform().SetPosition({-5, 0, 0.2f * static_cast<float>(i)});
            o->AddComponent<SphereCollider>()->SetIsTrigger(true);
        }
        Building* b = scene.AddAttackableBuilding({10, 0, 0}, 3, 6);
        Build();
        scene.opponent->SetTotalAmmo(10);
        Vec3 at{};
        EXPECT_EQ(Access::TryFindAmmoInRange(*scene.motor, at), c.found);
        Building* found = nullptr;
        EXPECT_EQ(Access::TryFindBuildingToAttack(*scene.motor, found), c.found);
        EXPECT_EQ(found, c.found ? b : nullptr);
    }
}

TEST_F(OpponentDecisions, TheFirstFrameAfterActivationStartsUpAndMakesTheFirstDecision) {
    OpponentScene& scene = Fresh();
    scene.leader->transform().SetRotation(Quat::LookRotation({1, 0, 0}));
    Build();
    scene.Step(3);
    EXPECT_TRUE(scene.motor->MoveVector() == Vec3::Zero()) << "nothing runs before activation";
    EXPECT_TRUE(scene.controller->moveVector == Vec3::Zero());
    scene.opponent->Activate();
    scene.Step(1);
    // Nothing to attack or collect: the opponent roams, turning the leader's facing.
    EXPECT_TRUE(scene.motor->IsFreeRoaming());
    EXPECT_NEAR(scene.motor->MoveVector().Magnitude(), 1.0f, 1e-4f);
    EXPECT_TRUE(scene.controller->moveVector == scene.motor->MoveVector()) << "handed on in the same frame";
}

} // namespace
} // namespace OpponentTest
