// Contestants: the crowd's first-frame wiring, the collection notice, the crowd's middle, the
// hand-over of released characters, the player's paint bubble and resumed shooting, opponents'
// nicknames and the roster's activation.
#include "CrowdTestScene.h"

#include "contestants/ContestantManager.h"
#include "libraries/PlayerNameLibrary.h"
#include "platform/render/Material.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace CrowdTest {
namespace {

using Gameplay::ContestantBase::ContestantManager;
using Gameplay::RagdollBase::FollowerRagdoll;

// Crowds are built by hand and wired on their first frame: AddContestant only fills in fields, and
// Step(1) runs the frame that builds the crowd, its motor's followers and the paint order. Objects
// a component needs on that frame must therefore be attached before the step. Later events are
// direct calls, such as OnPaintAmmoCollected or OnTriggerEnter, and their effects are checked
// without another frame.
TEST(ContestantStart, PreparesTheCrowdInItsColourAndWiresItLeaderFirst) {
    CrowdScene scene;
    auto* c = scene.AddContestant<Contestant, FollowerRagdoll>(2, 2, {4, 0, 4});
    EXPECT_TRUE(c->Ragdolls().empty()) << "no crowd before the first frame";
    scene.Step(1);
    const auto& crowd = c->Ragdolls();
    // The fatal size check protects the indexing below. Two start followers plus the leader give
    // 3.
    ASSERT_EQ(crowd.size(), 3u);
    EXPECT_EQ(crowd[0], c->leaderRagdoll);
    EXPECT_EQ(crowd[1], c->startFollowerRagdolls[0]);
    EXPECT_EQ(crowd[2], c->startFollowerRagdolls[1]);
    for (const auto& r : crowd) {
        EXPECT_EQ(r->contestant.Get(), c);
        EXPECT_EQ(r->meshRenderer->material()->color(), RgbaF::From(ColorsOf(2).ragdollColor));
        // The bag takes the shared empty colour rather than one from contestant 2's set, which
        // fits the zero paint expected below.
        EXPECT_EQ(r->bag->meshRenderer->material()->color(), RgbaF::From(scene.colors->emptyBagColor));
        EXPECT_EQ(r->Ammo(), 0);
    }
    EXPECT_EQ(c->followersMotor->leader.Get(), &c->leaderRagdoll->gameObject());
    // The motor's list leaves out the leader, so follower k here is crowd member k + 1.
    ASSERT_EQ(c->followersMotor->followers.size(), 2u);
    EXPECT_EQ(c->followersMotor->followers[1], c->startFollowerRagdolls[1]);
    const auto& list = c->ammoDistributor->ragdollsFromLeastToMostAmmo;
    // Passing both end iterators makes a difference in length fail too. Everyone holds 0 here, so
    // this also fixes the starting order among equals: crowd order, leader first.
    EXPECT_TRUE(std::equal(list.begin(), list.end(), crowd.begin(), crowd.end()));
    EXPECT_EQ(c->ammoDistributor->minAmmo, 0);
    EXPECT_EQ(c->TotalAmmo(), 0);
}

TEST(ContestantCollection, SubscribersHearAfterTheUnitIsCountedAndAreDroppedWhenDisabled) {
    CrowdScene scene;
    auto* c = scene.AddContestant<Contestant, FollowerRagdoll>(1, 1);
    scene.Step(1);
    // Without subscribers the unit is still distributed and counted.
    c->OnPaintAmmoCollected(*scene.Pickup(1), *c->leaderRagdoll);
    EXPECT_EQ(c->TotalAmmo(), 1);
    std::vector<int> heard;
    // The handler reads the total at the moment it is called, so the recorded value shows whether
    // counting came first. The unit collected before subscribing made the total 1; the second must
    // be heard as 2, and a notice sent too early would record 1.
    c->AmmoCollected.Subscribe([&](Contestant& who) { heard.push_back(who.TotalAmmo()); });
    c->OnPaintAmmoCollected(*scene.Pickup(1), *c->leaderRagdoll);
    EXPECT_EQ(heard, std::vector<int>{2});
    c->SetEnabled(false);
    EXPECT_TRUE(c->AmmoCollected.Empty());
}

TEST(ContestantMiddle, IsTheMeanOfTheCrowdAndTheLeaderAlone) {
    CrowdScene scene;
    auto* alone = scene.AddContestant<Contestant, FollowerRagdoll>(1, 0, {3, 0, 5});
    auto* three = scene.AddContestant<Contestant, FollowerRagdoll>(2, 2, {0, 0, 0}); // followers at z -1, -2
    scene.Step(1);
    EXPECT_TRUE(alone->GetMiddlePosition() == alone->GetLeaderPosition());
    // With the leader at z 0 and the followers at -1 and -2, the mean is (0 - 1 - 2) / 3 = -1. The
    // leader counts in the mean; without it the result would be -1.5.
    EXPECT_TRUE(three->GetMiddlePosition() == Vec3(0, 0, -1));
    EXPECT_TRUE(three->GetLeaderPosition() == Vec3(0, 0, 0));
}

TEST(ContestantCapture, ReleasedCharactersArePreparedAndJoinTheCrowdKeepingTheirWorldPosition) {
    CrowdScene scene;
    auto* c = scene.AddContestant<Contestant, FollowerRagdoll>(3, 1, {0, 0, 0});
    scene.Step(1);
    c->CaptureBuildingRagdolls({});
    EXPECT_EQ(c->Ragdolls().size(), 2u) << "an empty release changes nothing";

    GameObject* roof = scene.engine.scene().CreateObject("Roof");
    roof->transform().SetPosition({10, 12, 0});
    // Character sets the position after parenting, so 13 is a world height, one unit above the
    // roof.
    auto* a = scene.Character<FollowerRagdoll>("NeutralA", {10, 13, 0}, &roof->transform());
    auto* b = scene.Character<FollowerRagdoll>("NeutralB", {11, 13, 0}, &roof->transform());
    c->CaptureBuildingRagdolls({a, b});
    // The two who started the crowd keep places 0 and 1, and the released ones follow in the order
    // passed in.
    ASSERT_EQ(c->Ragdolls().size(), 4u);
    EXPECT_EQ(c->Ragdolls()[2].Get(), a);
    EXPECT_EQ(c->Ragdolls()[3].Get(), b);
    EXPECT_EQ(c->JoinedRagdolls().size(), 2u);
    for (FollowerRagdoll* r : {a, b}) {
        EXPECT_EQ(r->contestant.Get(), c);
        EXPECT_EQ(r->transform().parent(), &c->ragdollsParent->transform());
        // Both stood at world height 13 under the roof; under the crowd's parent their local
        // height must come out at 0, the level of the crowd.
        EXPECT_NEAR(r->transform().localPosition().y, 0.0f, 1e-5f);
        EXPECT_EQ(r->meshRenderer->material()->color(), RgbaF::From(ColorsOf(3).ragdollColor));
    }
    EXPECT_EQ(c->followersMotor->followers.back().Get(), b);
    // No paint was handed out in this test, yet the last to join is at the front. Newcomers thus
    // go ahead of those already listed, unlike the start crowd, which is listed in crowd order.
    EXPECT_EQ(c->ammoDistributor->ragdollsFromLeastToMostAmmo.front().Get(), b);
}

// A player whose leader stands in a building's shooting area.
struct PlayerInArea {
    // Declared first so that it is destroyed last: the raw pointers below refer to objects living
    // in this scene.
    CrowdScene scene;
    Player* player = nullptr;
    PlayerRagdoll* leader = nullptr;
    AmmoBubble* bubble = nullptr;
    BuildingParts building;
    SphereCollider* area = nullptr;

    // The bubble and its text are attached before Step(1), so they are in place when the start
    // stock is first shown. The cast of the leader holds because AddContestant created it as a
    // PlayerRagdoll.
    PlayerInArea() {
        player = scene.AddContestant<Player, PlayerRagdoll>(0, 1);
        GameObject* ui = scene.engine.scene().CreateObject("Bubble");
        bubble = ui->AddComponent<AmmoBubble>();
        bubble->countText = ui->AddComponent<Platform::Text>();
        player->ammoBubble = bubble;
        building = scene.AddBuilding(4);
        building.building->Initialize();
        area = building.building->shootingAreaCollider.Get();
        scene.Step(1);
        leader = static_cast<PlayerRagdoll*>(player->leaderRagdoll.Get());
    }
    void Collect() { player->OnPaintAmmoCollected(*scene.Pickup(0), *leader); }
};

TEST(PlayerContestant, ShowsItsTotalInTheBubbleFromTheStartStockOn) {
    PlayerInArea fx;
    // No pickup has been collected yet, so 10 is the start stock alone; one unit then makes 11.
    EXPECT_EQ(fx.bubble->Count(), 10);
    EXPECT_EQ(fx.bubble->countText->text, "10");
    fx.Collect();
    EXPECT_EQ(fx.bubble->countText->text, "11");
}

TEST(PlayerContestant, ResumesShootingOnlyInsideAnAreaWhenNotShooting) {
    PlayerInArea fx;
    // Inside the area: entering starts the shooting at the building.
    fx.leader->OnTriggerEnter(*fx.area);
    EXPECT_TRUE(fx.player->IsShooting());
    EXPECT_EQ(fx.player->LastAttackedBuilding(), fx.building.building);
    // The run ends for lack of paint; new paint resumes it against the same building.
    fx.player->EndShooting(false);
    // Fatal, because if the run were still going the check after Collect would pass without
    // anything having resumed.
    ASSERT_FALSE(fx.player->IsShooting());
    fx.Collect();
    EXPECT_TRUE(fx.player->IsShooting());
    EXPECT_EQ(fx.player->LastAttackedBuilding(), fx.building.building);
    // Leaving aborts and forgets the building; paint collected outside starts nothing.
    fx.leader->OnTriggerExit(*fx.area);
    EXPECT_FALSE(fx.player->IsShooting());
    EXPECT_FALSE(fx.leader->IsInsideShootingArea());
    // EndShooting(false) left the building remembered, which is what let the run resume. Leaving
    // the area clears it, so the next pickup has no target even though the player holds paint.
    EXPECT_EQ(fx.player->LastAttackedBuilding(), nullptr);
    fx.Collect();
    EXPECT_FALSE(fx.player->IsShooting());
}

TEST(OpponentContestant, NeverStartsShootingByCollecting) {
    CrowdScene scene;
    auto* o = scene.AddContestant<Opponent, OpponentRagdoll>(1, 0);
    BuildingParts b = scene.AddBuilding(3);
    b.building->Initialize();
    scene.Step(1);
    o->leaderRagdoll->OnTriggerEnter(*b.building->shootingAreaCollider);
    // Confirms that the entry registered, so the missing run below cannot be put down to standing
    // outside.
    EXPECT_TRUE(o->leaderRagdoll->IsInsideShootingArea());
    EXPECT_FALSE(o->IsShooting());
    // Being inside the area with a fresh unit of paint is exactly what resumes a player's
    // shooting; for an opponent it must not.
    o->OnPaintAmmoCollected(*scene.Pickup(1), *o->leaderRagdoll);
    EXPECT_FALSE(o->IsShooting());
}

TEST(OpponentContestant, TakesItsNicknameFromTheOpponentsList) {
    CrowdScene scene;
    const auto& names = Libraries::PlayerNameLibrary::testNicks();
    ASSERT_FALSE(names.empty());
    // Only membership in the list is checked, so repeated nicknames among the twelve are accepted.
    // No frame is stepped: the nickname must be there once the opponent is built.
    for (int k = 1; k <= 12; ++k) {
        auto* o = scene.AddContestant<Opponent, OpponentRagdoll>(1, 0);
        EXPECT_NE(std::find(names.begin(), names.end(), o->contestantNickname()), names.end())
            << o->contestantNickname();
    }
}

TEST(Roster, ActivationEnablesEveryMotorInRosterOrder) {
    CrowdScene scene;
    GameObject* o = scene.engine.scene().CreateObject("Roster");
    auto* map = o->AddComponent<MapManager>();
    auto* roster = o->AddComponent<ContestantManager>();
    // The instance is expected as soon as the component is added, before any frame.
    EXPECT_EQ(ContestantManager::instance.Get(), roster);
    auto* player = scene.AddContestant<Player, PlayerRagdoll>(0, 0);
    auto* playerMotor = player->gameObject().AddComponent<Gameplay::Motors::PlayerMotor>();
    // Switched off by hand so that the check after the first frame shows that only
    // ActivateContestants turns the motors on.
    playerMotor->SetEnabled(false);
    player->playerMotor = playerMotor;
    roster->contestans.emplace_back(player);
    std::vector<Gameplay::Motors::OpponentMotor*> motors;
    for (int k = 1; k <= 2; ++k) {
        auto* opponent = scene.AddContestant<Opponent, OpponentRagdoll>(k, 0);
        auto* m = opponent->gameObject().AddComponent<Gameplay::Motors::OpponentMotor>();
        m->SetEnabled(false);
        opponent->opponentMotor = m;
        motors.push_back(m);
        roster->contestans.emplace_back(opponent);
    }
    scene.Step(1);
    // One entry for each contestant index in use: the player's 0 and the opponents' 1 and 2.
    EXPECT_EQ(map->floorCountsByContestantIndex.size(), 3u);
    EXPECT_FALSE(playerMotor->enabled());
    roster->ActivateContestants();
    EXPECT_TRUE(playerMotor->enabled());
    for (auto* m : motors)
        EXPECT_TRUE(m->enabled());
}

} // namespace
} // namespace CrowdTest
