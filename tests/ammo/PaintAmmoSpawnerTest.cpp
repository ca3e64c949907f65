// The spawner on a navigation mesh built in code: start pickups per contestant in the game
// area, replacements in the ring around the leader, snapped to the allowed area at height 0.
#include "ammo/PaintAmmoSpawner.h"
#include "contestants/ContestantManager.h"
#include "contestants/CrowdTestScene.h"
#include "platform/navigation/NavTestScene.h"

#include <gtest/gtest.h>

namespace CrowdTest {
namespace {

using Gameplay::ContestantBase::ContestantManager;
using Gameplay::MapBase::PaintAmmoSpawner;

// Ground over [-20, 20] whose top lies at 0.5, the allowed area on it except a disc of radius
// 4 around (10, 0, 10), and a roster of four with a pickup template.
struct SpawnScene {
    NavTest::NavScene nav;
    Engine& engine = nav.engine;
    std::vector<Contestant*> roster;
    PaintAmmoSpawner* spawner = nullptr;

    // Nothing ticks in here, so a test can still change the spawner's fields before its first
    // Tick, the frame in which the start pickups appear. With withArea false the ground is still
    // built, but no part of it carries the allowed area.
    explicit SpawnScene(bool withArea = true) {
        // The top lies at 0.5 so that a pickup left at surface height would fail the checks for y
        // == 0.
        nav.Ground(-20, -20, 20, 20, 0.5f);
        if (withArea) {
            nav.AreaBox(-20, -20, 20, 20, "Not Building Trigger Area");
            nav.AreaCylinder({10, 0.5f, 10}, 4, "Walkable");
        }
        EXPECT_TRUE(nav.Build(NavTest::NavScene::Settings({"Not Building Trigger Area"})));
        Scene& scene = engine.scene();
        GameObject* libraries = scene.CreateObject("Libraries");
        auto* colors = libraries->AddComponent<Libraries::ColorLibrary>();
        // Opponent colours are stored one index lower than the contestant they belong to:
        // ColorsOf(2) ends up at opponentColorData[1].
        colors->playerColorData = ColorsOf(0);
        for (int k = 1; k <= 3; ++k)
            colors->opponentColorData.push_back(ColorsOf(k));
        auto* prefabs = libraries->AddComponent<Libraries::PrefabLibrary>();
        GameObject* pickup = scene.CreatePrototype("PaintAmmo");
        auto* ammo = pickup->AddComponent<PaintAmmo>();
        ammo->meshRenderer = pickup->AddComponent<MeshRenderer>();
        prefabs->paintAmmoPrefab = pickup;
        auto* manager = scene.CreateObject("Roster")->AddComponent<ContestantManager>();
        for (int k = 0; k < 4; ++k) {
            GameObject* o = scene.CreateObject("Contestant");
            GameObject* leader = scene.CreateObject("Leader", &o->transform());
            // The leaders stand at x = -10, -5, 0 and 5, all at height 3 and z = -10.
            leader->transform().SetPosition({-10.0f + 5.0f * static_cast<float>(k), 3, -10});
            auto* c = o->AddComponent<Contestant>();
            c->contestantIndex = k;
            c->leaderRagdoll = leader->AddComponent<Gameplay::RagdollBase::FollowerRagdoll>();
            // The manager's list and roster are filled in the same order, so roster[k] has
            // contestantIndex k.
            manager->contestans.emplace_back(c);
            roster.push_back(c);
        }
        spawner = scene.CreateObject("Spawner")->AddComponent<PaintAmmoSpawner>();
        spawner->spawnAreaMin = {-18, 0, -18};
        spawner->spawnAreaMax = {18, 0, 18};
    }
    // The default -2 returns every pickup; any other value filters by ContestantIndex. Only direct
    // children of the spawner are looked at, in child order.
    std::vector<PaintAmmo*> Pickups(int contestant = -2) {
        std::vector<PaintAmmo*> out;
        for (Transform* t : spawner->transform().children())
            if (auto* a = t->gameObject().GetComponent<PaintAmmo>())
                if (contestant == -2 || a->ContestantIndex() == contestant)
                    out.push_back(a);
        return out;
    }
};

TEST(Spawner, ScattersFivePerContestantOnTheAllowedGroundAtHeightZero) {
    SpawnScene fx;
    fx.engine.Tick(kFrame);
    // Four contestants with five pickups each. This has to be an ASSERT, because the next line
    // indexes the list.
    ASSERT_EQ(fx.Pickups().size(), 20u);
    EXPECT_EQ(fx.Pickups()[0]->ContestantIndex(), 0) << "the player's first";
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(fx.Pickups(k).size(), 5u);
    for (PaintAmmo* a : fx.Pickups()) {
        const Vec3 p = a->transform().position();
        EXPECT_EQ(p.y, 0.0f);
        // Both points have y = 0, so this is a flat distance. The limit is 0.3 below the disc's
        // radius of 4, which leaves some tolerance at the rim.
        EXPECT_GT(Vec3::Distance(p, {10, 0, 10}), 3.7f) << "outside the excluded disc";
        EXPECT_EQ(a->meshRenderer->material()->color(),
                  RgbaF::From(ColorsOf(a->ContestantIndex()).ammoColor));
    }
}

// The player's count applies to contestant 0 and the other count to each of the three opponents:
// {0, 5} gives 0 + 3 * 5 = 15 and {2, 1} gives 2 + 3 * 1 = 5. A negative count places nothing.
TEST(Spawner, StartCountsComeFromTheSceneData) {
    const struct {
        int player, others;
        std::size_t total, ofPlayer;
    } cases[] = {{0, 5, 15, 0}, {2, 1, 5, 2}, {-1, 0, 0, 0}};
    for (const auto& c : cases) {
        SpawnScene fx;
        fx.spawner->startAmmoForPlayer = c.player;
        fx.spawner->startAmmoPerContestant = c.others;
        fx.engine.Tick(kFrame);
        EXPECT_EQ(fx.Pickups().size(), c.total);
        EXPECT_EQ(fx.Pickups(0).size(), c.ofPlayer);
    }
}

TEST(Spawner, EachCollectedPickupIsReplacedOnceInTheRingAroundTheLeader) {
    SpawnScene fx;
    // With both start counts at 0, Pickups(2) holds replacements only, so after call k + 1 it must
    // have exactly k + 1 entries.
    fx.spawner->startAmmoForPlayer = 0;
    fx.spawner->startAmmoPerContestant = 0;
    fx.engine.Tick(kFrame);
    Contestant& c = *fx.roster[2];
    for (int k = 0; k < 30; ++k) {
        // The callback is invoked directly and no pickup is consumed, so the number grows by one a
        // call. The replacement must be there on return, as no Tick follows.
        c.AmmoCollected(c);
        const auto pickups = fx.Pickups(2);
        ASSERT_EQ(pickups.size(), static_cast<std::size_t>(k + 1));
        // The last child is taken as the newest pickup.
        const Vec3 p = pickups.back()->transform().position();
        const Vec3 leader = c.GetLeaderPosition();
        // The leader's height of 3 has to be left out: a pickup at flat distance 12 would measure
        // about 12.37 in space and break the upper limit.
        const float flat = Vec3::Distance({p.x, 0, p.z}, {leader.x, 0, leader.z});
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_GE(flat, 5.0f - 0.01f);
        EXPECT_LE(flat, 12.0f + 0.01f);
    }
    EXPECT_TRUE(fx.Pickups(0).empty()) << "other contestants get none";
}

TEST(Spawner, WithoutTheAllowedAreaNothingIsPlaced) {
    SpawnScene fx(false);
    fx.engine.Tick(kFrame);
    // The mask is still the single bit of area 2, although no part of this mesh carries that area.
    EXPECT_EQ(fx.spawner->NotBuildingAreaMask(), 1 << 2);
    EXPECT_TRUE(fx.Pickups().empty()) << "the ground carries no allowed area";
}

TEST(Spawner, AGameAreaOfOnePointSamplesAroundIt) {
    SpawnScene fx;
    // Equal corners leave a single point to sample. It lies about 15.8 from the disc's centre, so
    // the hole in the allowed area plays no part.
    fx.spawner->spawnAreaMin = fx.spawner->spawnAreaMax = {-5, 0, 5};
    fx.engine.Tick(kFrame);
    ASSERT_EQ(fx.Pickups().size(), 20u);
    for (PaintAmmo* a : fx.Pickups())
        EXPECT_TRUE(a->transform().position() == Vec3(-5, 0, 5) ||
                    Vec3::Distance(a->transform().position(), {-5, 0, 5}) < 0.3f);
}

} // namespace
} // namespace CrowdTest
