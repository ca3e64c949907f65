// The main map's crowds, loaded from the real scene file and run headless at 60 frames a
// second: the roster, the start stock and start pickups, and the player's crowd walked through
// its pickups with the paint sum checked after every frame.
#include "ammo/PaintAmmo.h"
#include "ammo/PaintAmmoSpawner.h"
#include "ammo/PaintBullet.h"
#include "contestants/ContestantManager.h"
#include "contestants/Opponent.h"
#include "contestants/Player.h"
#include "control/OpponentMotor.h"
#include "control/PlayerMotor.h"
#include "map/Building.h"
#include "map/MapManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "ragdolls/FollowerRagdoll.h"
#include "ragdolls/PlayerRagdoll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Gameplay::ContestantBase::Contestant;
using Gameplay::ContestantBase::ContestantManager;
using Gameplay::Shooting::PaintAmmo;
using Platform::Vec3;

constexpr float kFrame = 1.0f / 60.0f;

// Every test gets its own engine with the Main scene loaded and one frame stepped, so no test sees
// what another did to the map. The modules vector is declared after the engine and so is destroyed
// before it, which is why TearDown must take the modules out of the engine first.
class CrowdScenario : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeded before the modules are made and the scene is loaded, so that random choices made
        // during the load repeat from run to run.
        Platform::Random::InitState(4321);
        modules = Platform::ModuleRegistry::CreateAll({.headless = true});
        for (auto& m : modules)
            engine.AddModule(*m);
        ASSERT_TRUE(engine.LoadSceneNow("Main")) << engine.lastLoadError();
        engine.Tick(kFrame);
        roster = ContestantManager::instance.Get();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the roster
        // without checking it again.
        ASSERT_NE(roster, nullptr);
    }
    void TearDown() override {
        // The scene's objects go while the modules are still in the engine; only then are the
        // modules removed.
        engine.scene().DestroyEverything();
        for (auto& m : modules)
            engine.RemoveModule(*m);
        // Input is static and shared by the whole test process, so it is cleared for the next
        // test.
        Platform::Input::Reset();
    }
    // Looks only at the spawner's direct children and also returns pickups whose collider is off.
    // The spawner must exist. The walk asks again on each frame instead of keeping these raw
    // pointers across a tick.
    std::vector<PaintAmmo*> Pickups(int contestant) {
        std::vector<PaintAmmo*> out;
        auto* spawner = engine.scene().FindObjectOfType<Gameplay::MapBase::PaintAmmoSpawner>();
        for (Platform::Transform* t : spawner->transform().children())
            if (auto* a = t->gameObject().GetComponent<PaintAmmo>(); a && a->ContestantIndex() == contestant)
                out.push_back(a);
        return out;
    }
    // The ASSERT returns from this helper only, not from the calling test, so a broken sum is
    // reported and the walk goes on.
    void ExpectSums() {
        for (const auto& c : roster->contestans) {
            int sum = 0;
            for (const auto& r : c->Ragdolls())
                sum += r->Ammo();
            ASSERT_EQ(c->TotalAmmo(), sum) << "contestant " << c->contestantIndex;
        }
    }
    Platform::Engine engine;
    std::vector<std::unique_ptr<Platform::EngineModule>> modules;
    ContestantManager* roster = nullptr;
};

TEST_F(CrowdScenario, TheRosterHoldsThePlayerAndThreeOpponentsReadyButStill) {
    ASSERT_EQ(roster->contestans.size(), 4u);
    EXPECT_NE(dynamic_cast<Gameplay::ContestantBase::Player*>(roster->contestans[0].Get()), nullptr);
    for (int k = 0; k < 4; ++k) {
        Contestant& c = *roster->contestans[static_cast<std::size_t>(k)];
        EXPECT_EQ(c.contestantIndex, k);
        EXPECT_EQ(c.Ragdolls().size(), 3u);
        // The 10 units of the player's start stock are also the base of the closing sum in the
        // walk test.
        EXPECT_EQ(c.TotalAmmo(), k == 0 ? 10 : 0);
        if (k > 0) {
            auto& o = dynamic_cast<Gameplay::ContestantBase::Opponent&>(c);
            EXPECT_FALSE(o.contestantNickname().empty());
            EXPECT_FALSE(o.opponentMotor->enabled());
        }
        // Nobody starts in a shooting area.
        for (const auto& b : Gameplay::MapBase::MapManager::instance->buildings)
            EXPECT_GT(Vec3::Distance(c.GetLeaderPosition(), b->transform().position()), b->shootingRange + 1);
    }
    auto& player = dynamic_cast<Gameplay::ContestantBase::Player&>(*roster->contestans[0]);
    EXPECT_FALSE(player.playerMotor->enabled());
    roster->ActivateContestants();
    EXPECT_TRUE(player.playerMotor->enabled());
}

TEST_F(CrowdScenario, StartPickupsLieOnTheGroundOutsideTheShootingAreas) {
    const auto* spawner = engine.scene().FindObjectOfType<Gameplay::MapBase::PaintAmmoSpawner>();
    // Must come before the loop, since Pickups uses the spawner without a null check.
    ASSERT_NE(spawner, nullptr);
    for (int k = 0; k < 4; ++k) {
        const auto pickups = Pickups(k);
        // As many as the scene asks for (the map has room for every one).
        const int expected = k == 0 ? spawner->startAmmoForPlayer : spawner->startAmmoPerContestant;
        EXPECT_EQ(pickups.size(), static_cast<std::size_t>(expected)) << "contestant " << k;
        for (PaintAmmo* a : pickups) {
            const Vec3 p = a->transform().position();
            EXPECT_EQ(p.y, 0.0f);
            // Half a unit of slack is allowed here: with a range of 6 a pickup may lie 5.6 away,
            // but not 5.5.
            for (const auto& b : Gameplay::MapBase::MapManager::instance->buildings)
                EXPECT_GT(Vec3::Distance(p, b->transform().position()), b->shootingRange - 0.5f);
        }
    }
}

// The test moves the ragdolls itself and never calls ActivateContestants, so the crowd's path
// comes from the steering below and not from the motors.
TEST_F(CrowdScenario, ThePlayersCrowdWalksThroughItsPaintAndTheSumsHoldEveryFrame) {
    auto& player = *roster->contestans[0];
    auto* leader = static_cast<Gameplay::RagdollBase::PlayerRagdoll*>(player.LeaderRagdoll());
    int collected = 0;
    player.AmmoCollected.Subscribe([&](Contestant&) { ++collected; });
    // The way to a pickup may cross a building's shooting area, where the crowd throws paint:
    // every bullet seen leaving a hand has spent one unit.
    std::vector<Platform::Ref<Gameplay::Shooting::PaintBullet>> thrown;
    // Ends at the eighth pickup, or after 2400 frames, which is 40 seconds of game time.
    for (int frame = 0; frame < 60 * 40 && collected < 8; ++frame) {
        // The leader heads for its nearest pickup on the ground plane; the followers for it.
        const Vec3 l = leader->transform().position();
        Vec3 best{};
        // The huge start value also means "nothing found": if it is still there after the search,
        // the leader is given a zero direction.
        float bestDistance = 1e9f;
        for (PaintAmmo* a : Pickups(0))
            if (a->ammoCollider->enabled())
                if (const float d = Vec3::Distance(a->transform().position(), l); d < bestDistance) {
                    bestDistance = d;
                    best = a->transform().position();
                }
        const Vec3 to = best - l;
        // Height is dropped before normalizing, so the direction has length one on the ground
        // however far the pickup is: an offset of (3, 1, 4) gives (0.6, 0, 0.8).
        leader->MoveRagdoll(bestDistance < 1e9f ? Vec3{to.x, 0, to.z}.Normalized() : Vec3{});
        for (std::size_t k = 1; k < player.Ragdolls().size(); ++k) {
            auto* f = static_cast<Gameplay::RagdollBase::FollowerRagdoll*>(player.Ragdolls()[k].Get());
            const Vec3 d = l - f->transform().position();
            // Half the gap to the leader, so the push fades as a follower closes in: 4 units
            // behind gives a vector of length 2, 1 unit gives 0.5.
            f->MoveRagdoll(Vec3{d.x, 0, d.z} * 0.5f);
        }
        engine.Tick(kFrame);
        // A bullet that lasts several frames is met again in each, so it is added only if not yet
        // listed. The list holds weak references, not addresses, because a later bullet may be
        // made where an earlier one was. Entries of destroyed bullets stay, so the size is the
        // number ever seen.
        for (Platform::Transform* t : engine.scene().roots())
            if (auto* b = t->gameObject().GetComponent<Gameplay::Shooting::PaintBullet>(); b && b->CanHit())
                if (std::none_of(thrown.begin(), thrown.end(), [b](const auto& r) { return r.Get() == b; }))
                    thrown.emplace_back(b);
        ExpectSums();
        ASSERT_LE(Pickups(0).size(), 5u) << "replacements never outnumber the collected";
    }
    EXPECT_GE(collected, 8);
    // Each pickup counts as one unit gained and each bullet as one spent: 8 collected and 3 thrown
    // leave 10 + 8 - 3 = 15.
    EXPECT_EQ(player.TotalAmmo(), 10 + collected - static_cast<int>(thrown.size()));
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(roster->contestans[static_cast<std::size_t>(k)]->TotalAmmo(), 0) << "others took none";
}

} // namespace
