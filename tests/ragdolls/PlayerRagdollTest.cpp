// The player's leader as the shooting trigger: entering a building's shooting area starts the
// shooting there, staying keeps it facing the building, leaving aborts the armed throws.
#include "contestants/ShootingTestScene.h"
#include "ragdolls/PlayerRagdollController.h"

#include <gtest/gtest.h>

namespace ShootingTest {
namespace {

using Gameplay::RagdollBase::Controllers::PlayerRagdollController;

// The tests call the leader's trigger handlers themselves with the area's collider, so the order
// of enter, stay and exit is the one written in the test.
struct Leader {
    ShootingScene scene;
    Player* player = nullptr;
    PlayerRagdoll* leader = nullptr;
    PlayerRagdollController* controller = nullptr;
    BuildingParts b;

    explicit Leader(int floors) {
        player = scene.AddContestant<Player, PlayerRagdoll>(0, 0, {0, 0, -7});
        leader = static_cast<PlayerRagdoll*>(player->leaderRagdoll.Get());
        controller = leader->gameObject().AddComponent<PlayerRagdollController>();
        // The leader steers through this pointer, and the tests read its movement, facing and
        // override back from the same controller.
        leader->playerRagdollController = controller;
        ShootingScene::ArmCrowd(*player);
        b = scene.AddBuilding(floors);
        b.building->Initialize();
        scene.Step(1);
    }
    Collider& Area() { return *b.building->shootingAreaCollider; }
    // `k` counts up from the ground floor and must stay below the floor count; with one floor only
    // F(0) exists.
    Floor& F(std::size_t k) { return *b.building->Floors()[k]; }
};

// Entering arms a throw at once, but paint is only reserved until the bullet is released. Leaving
// therefore has to give back the reservation and the mark on the floor while the count stays at 10
// throughout.
TEST(PlayerRagdollArea, EnteringStartsTheShootingAndLeavingAbortsTheArmedThrow) {
    Leader fx(4);
    ASSERT_EQ(fx.leader->Ammo(), 10);
    fx.leader->OnTriggerEnter(fx.Area());
    EXPECT_TRUE(fx.player->IsShooting());
    EXPECT_TRUE(fx.leader->IsInsideShootingArea());
    EXPECT_EQ(fx.player->LastAttackedBuilding(), fx.b.building);
    ASSERT_EQ(fx.F(0).contestantIndex, 0) << "the ground floor is targeted at once";
    ASSERT_TRUE(fx.leader->bulletThrower->goingToShoot);

    // The stay switches the override on, which gives the later check that the exit switches it off
    // something to prove.
    fx.leader->OnTriggerStay(fx.Area());
    ASSERT_TRUE(fx.controller->overrideRotation);
    fx.leader->OnTriggerExit(fx.Area());
    EXPECT_FALSE(fx.player->IsShooting());
    EXPECT_FALSE(fx.leader->IsInsideShootingArea());
    EXPECT_EQ(fx.player->LastAttackedBuilding(), nullptr);
    EXPECT_EQ(fx.F(0).contestantIndex, -1) << "the mark is undone";
    EXPECT_EQ(fx.leader->Ammo(), 10) << "no paint spent";
    // Ammo() is the paint held, and the available count is that minus the paint reserved for armed
    // throws. Both reading 10 shows that no reservation was left behind.
    EXPECT_EQ(fx.leader->GetAvailableAmmoCount(), 10);
    EXPECT_FALSE(fx.controller->overrideRotation);
    fx.leader->bulletThrower->Shoot(); // the clip's release after the abort
    EXPECT_EQ(fx.player->TotalAmmo(), 10);
    fx.scene.StepSeconds(1.0f);
    EXPECT_EQ(fx.F(1).contestantIndex, -1) << "nothing more is thrown";
    // The next steering turns it towards its movement again.
    fx.leader->MoveRagdoll({1, 0, 0});
    EXPECT_TRUE(fx.controller->rotationVector == Vec3(1, 0, 0));
}

TEST(PlayerRagdollArea, InsideItFacesTheSecondFloorOrTheOnlyFloorWhateverItsMovement) {
    for (int floors : {4, 1}) {
        Leader fx(floors);
        fx.leader->transform().SetPosition({3, 0, -5});
        fx.leader->OnTriggerStay(fx.Area());
        const Vec3 p = fx.leader->transform().position();
        // With 4 floors the index is 1, with a single floor it falls back to 0. The expected
        // vectors below drop the height difference, so the leader turns towards the floor without
        // tilting up at it.
        const Vec3 a = fx.F(floors > 1 ? 1 : 0).GetClosestFacePositon(p);
        EXPECT_TRUE(fx.controller->rotationVector == Vec3(a.x - p.x, 0, a.z - p.z)) << floors;
        // With the override on, the new movement reaches `moveVector` but must leave
        // `rotationVector` as the stay set it.
        fx.leader->MoveRagdoll({0, 0, -1});
        EXPECT_TRUE(fx.controller->moveVector == Vec3(0, 0, -1)) << floors;
        EXPECT_TRUE(fx.controller->rotationVector == Vec3(a.x - p.x, 0, a.z - p.z)) << floors;
    }
}

// The shooting has to fall back on whichever area the leader is still in, whether that is the one
// entered last or the one entered first.
TEST(PlayerRagdollArea, LeavingOneOfTwoOverlappingAreasKeepsTheShootingAtTheOtherGoing) {
    // The leader walks into the first building's area, on into the second's where the two
    // overlap, then out of one of them: out of the first (walking on) or out of the second
    // (turning back).
    for (const bool leaveFirst : {true, false}) {
        SCOPED_TRACE(leaveFirst ? "out of the first" : "out of the second");
        Leader fx(4);
        fx.scene.autoRelease = true;
        fx.scene.releasing = {fx.player};
        BuildingParts second = fx.scene.AddBuilding(4, 3, 10, {8, 0, 0});
        second.building->Initialize();
        Collider& secondArea = *second.building->shootingAreaCollider;
        Building* first = fx.b.building;

        fx.leader->OnTriggerEnter(fx.Area());
        fx.scene.Frames(30);
        // The target switches on entering, while the first area still counts as entered because no
        // exit has come for it.
        fx.leader->OnTriggerEnter(secondArea);
        EXPECT_EQ(fx.player->LastAttackedBuilding(), second.building);
        fx.scene.Frames(30);
        // Floors of the first building claimed before the exit. Once that building is left the
        // number must not grow, since a rise would mean a throw at it after leaving.
        const int firstClaimed = [&] {
            int n = 0;
            for (const auto& f : first->Floors())
                n += f->contestantIndex == 0;
            return n;
        }();

        fx.leader->OnTriggerExit(leaveFirst ? fx.Area() : secondArea);
        Building* still = leaveFirst ? second.building : first;
        Building* left = leaveFirst ? first : second.building;
        EXPECT_TRUE(fx.leader->IsInsideShootingArea());
        EXPECT_TRUE(fx.player->IsShooting()) << "the run at the area it is still in goes on";
        EXPECT_EQ(fx.player->LastAttackedBuilding(), still);
        fx.leader->OnTriggerStay(leaveFirst ? secondArea : fx.Area());
        EXPECT_TRUE(fx.controller->overrideRotation);

        fx.scene.Frames(240);
        for (const auto& f : still->Floors())
            EXPECT_EQ(f->coloredContestanIndex, 0) << "every floor of the building it stands by is painted";
        int leftOwned = 0;
        for (const auto& f : left->Floors())
            leftOwned += f->contestantIndex == 0;
        // The baseline was counted on the first building, so it can only be compared when that is
        // the one left; in the other case `left` is the second building.
        if (leaveFirst) {
            EXPECT_EQ(leftOwned, firstClaimed) << "nothing more is thrown at the building it left";
        }
        EXPECT_EQ(ReservedPaint(*fx.player), 0);

        // Leaving the last area is what ends the shooting and clears the remembered building.
        fx.leader->OnTriggerExit(leaveFirst ? secondArea : fx.Area());
        EXPECT_FALSE(fx.leader->IsInsideShootingArea());
        EXPECT_FALSE(fx.player->IsShooting());
        EXPECT_EQ(fx.player->LastAttackedBuilding(), nullptr);
    }
}

} // namespace
} // namespace ShootingTest
