// The main map played headless at 60 frames a second through the on-screen joystick: the
// player's crowd walks into a building's shooting area, throws its paint floor by floor with the
// real throwing animation releasing every bullet, paints the roof, and the neutral characters on
// it jump down and join the crowd on the ground.
#include "ammo/PaintAmmo.h"
#include "ammo/PaintBullet.h"
#include "contestants/ContestantManager.h"
#include "contestants/Player.h"
#include "control/PlayerMotor.h"
#include "libraries/ColorLibrary.h"
#include "libraries/PrefabLibrary.h"
#include "map/Building.h"
#include "map/Floor.h"
#include "map/MapManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/ui/Joystick.h"
#include "ragdolls/FollowerRagdoll.h"
#include "ragdolls/PlayerRagdoll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Gameplay::ContestantBase::ContestantManager;
using Gameplay::ContestantBase::Player;
using Gameplay::MapBase::Buildings::Building;
using Gameplay::MapBase::Buildings::Floor;
using Gameplay::RagdollBase::FollowerRagdoll;
using Gameplay::RagdollBase::PlayerRagdoll;
using Platform::Vec3;

constexpr float kFrame = 1.0f / 60.0f;

class ShootingScenario : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Random::InitState(2024);
        modules = Platform::ModuleRegistry::CreateAll({.headless = true});
        for (auto& m : modules)
            engine.AddModule(*m);
        ASSERT_TRUE(engine.LoadSceneNow("Main")) << engine.lastLoadError();
        engine.Tick(kFrame);
        player = dynamic_cast<Player*>(ContestantManager::instance->contestans[0].Get());
        ASSERT_NE(player, nullptr);
        leader = static_cast<PlayerRagdoll*>(player->LeaderRagdoll());
        stick = engine.scene().FindObjectOfType<Platform::Joystick>();
        ASSERT_NE(stick, nullptr) << "the main scene has an on-screen joystick";
        ASSERT_EQ(player->playerMotor->joystick.Get(), stick);
        // Only the player plays: the opponents stay where they are.
        player->Activate();
    }
    void TearDown() override {
        engine.scene().DestroyEverything();
        for (auto& m : modules)
            engine.RemoveModule(*m);
        Platform::Input::Reset();
    }

    // The building with the most floors, and the one nearest to the leader.
    Building& Tallest() {
        Building* best = nullptr;
        for (const auto& b : Gameplay::MapBase::MapManager::instance->buildings)
            if (!best || b->Floors().size() > best->Floors().size())
                best = b.Get();
        return *best;
    }
    Building& Nearest() {
        Building* best = nullptr;
        float d = 1e9f;
        for (const auto& b : Gameplay::MapBase::MapManager::instance->buildings)
            if (const float e = Vec3::Distance(b->transform().position(), leader->transform().position());
                e < d) {
                d = e;
                best = b.Get();
            }
        return *best;
    }
    // The stick pushed towards `to` as a player facing the camera's view would push it.
    void Push(Vec3 to) {
        const float yaw = player->playerMotor->cameraRotationY * 3.14159265f / 180.0f;
        const Vec3 d = Vec3{to.x, 0, to.z}.Normalized();
        // The inverse of the motor's yaw turn.
        stick->SetDriverInput(
            {d.x * std::cos(yaw) - d.z * std::sin(yaw), d.x * std::sin(yaw) + d.z * std::cos(yaw)});
    }
    // Walks the leader with the stick until it stands inside the building's area (at most 10 s).
    bool WalkInto(Building& b) {
        for (int i = 0; i < 600 && !leader->IsInsideShootingArea(); ++i) {
            Push(b.transform().position() - leader->transform().position());
            engine.Tick(kFrame);
        }
        stick->SetDriverInput({0, 0});
        return leader->IsInsideShootingArea();
    }
    // Moves the crowd (leader and followers) so that the leader stands at `at`.
    void Teleport(Vec3 at) {
        const Vec3 shift = at - leader->transform().position();
        for (const auto& r : player->Ragdolls())
            r->transform().SetPosition(r->transform().position() + shift);
        engine.Tick(kFrame);
    }
    std::string Claimed(const Building& b) const {
        std::string s;
        for (std::size_t k = 0; k < b.Floors().size(); ++k)
            s += b.Floors()[k]->contestantIndex == 0 ? 'x' : '.';
        return s;
    }
    std::size_t FlyingBullets() {
        std::size_t n = 0;
        for (Platform::Transform* t : engine.scene().roots())
            if (auto* b = t->gameObject().GetComponent<Gameplay::Shooting::PaintBullet>();
                b && b->CanHit() && !t->gameObject().IsPendingDestroy())
                ++n;
        return n;
    }
    int Reserved() const {
        int n = 0;
        for (const auto& r : player->Ragdolls())
            n += r->Ammo() - r->GetAvailableAmmoCount();
        return n;
    }
    // Steps until the shooting has ended and every bullet has landed (at most `seconds`),
    // recording the time of each new claim, from the first one.
    std::vector<double> Watch(const Building& b, float seconds) {
        std::vector<double> claims;
        std::size_t seen = 0;
        double t0 = -1;
        const auto note = [&] {
            std::size_t now = 0;
            for (char ch : Claimed(b))
                now += ch == 'x';
            for (; seen < now; ++seen) {
                if (t0 < 0)
                    t0 = Platform::Time::timeAsDouble();
                claims.push_back(Platform::Time::timeAsDouble() - t0);
            }
        };
        note();
        for (int i = 0; i < static_cast<int>(seconds * 60) && (player->IsShooting() || FlyingBullets() > 0);
             ++i) {
            engine.Tick(kFrame);
            note();
            EXPECT_EQ(player->TotalAmmo(), [&] {
                int sum = 0;
                for (const auto& r : player->Ragdolls())
                    sum += r->Ammo();
                return sum;
            }()) << "the paint sum holds every frame";
        }
        return claims;
    }
    // `units` pickups received by the character, as when its distributor chose it.
    void Receive(Gameplay::RagdollBase::Ragdoll& r, int units) {
        const auto& prefabs = *Libraries::PrefabLibrary::instance;
        for (int k = 0; k < units; ++k) {
            Platform::GameObject* o = Platform::Instantiate(
                *prefabs.paintAmmoPrefab, r.transform().position(), Platform::Quat::Identity());
            auto* pickup = o->GetComponent<Gameplay::Shooting::PaintAmmo>();
            pickup->Prepare(0, Libraries::ColorLibrary::instance->GetColorDataByContestantIndex(0).ammoColor);
            r.RecieveAmmo(*pickup);
        }
    }

    Platform::Engine engine;
    std::vector<std::unique_ptr<Platform::EngineModule>> modules;
    Player* player = nullptr;
    PlayerRagdoll* leader = nullptr;
    Platform::Joystick* stick = nullptr;
};

TEST_F(ShootingScenario, UpOnTheStickWalksAwayFromTheViewerAlongTheCamerasYaw) {
    Platform::GameObject* camera = nullptr;
    for (Platform::Transform* t : engine.scene().roots())
        if (t->gameObject().CompareTag("MainCamera"))
            camera = &t->gameObject();
    ASSERT_NE(camera, nullptr);
    const Vec3 f = camera->transform().forward();
    const Vec3 away = Vec3{f.x, 0, f.z}.Normalized();
    const float yaw = std::atan2(away.x, away.z) * 180.0f / 3.14159265f;
    EXPECT_NEAR(player->playerMotor->cameraRotationY, yaw, 0.5f)
        << "the motor turns the stick by the view's yaw";

    const Vec3 from = leader->transform().position();
    stick->SetDriverInput({0, 1});
    for (int i = 0; i < 30; ++i)
        engine.Tick(kFrame);
    stick->SetDriverInput({0, 0});
    const Vec3 walked = leader->transform().position() - from;
    EXPECT_GT(walked.Magnitude(), 2.0f);
    EXPECT_GT(Vec3::Dot(walked.Normalized(), away), 0.99f);
}

TEST_F(ShootingScenario, TheCrowdWalksInPaintsTheBuildingFromTheGroundUpAndTakesInItsRoofCrowd) {
    Building& b = Nearest();
    const std::size_t floors = b.Floors().size();
    ASSERT_LE(floors, 10u);
    const Vec3 start = leader->transform().position();
    ASSERT_TRUE(WalkInto(b)) << "the stick walks the leader into the area";
    EXPECT_LT(Vec3::Distance(leader->transform().position(), b.transform().position()),
              Vec3::Distance(start, b.transform().position()));
    EXPECT_TRUE(player->IsShooting());
    EXPECT_EQ(Claimed(b).front(), 'x') << "the ground floor is targeted on entering";

    std::vector<std::string> order;
    const std::size_t crowdBefore = player->Ragdolls().size();
    const std::vector<double> claims = Watch(b, 10.0f);
    // One character holds the paint: a throw every 0.45 s, from the ground floor up.
    ASSERT_EQ(claims.size(), floors);
    for (std::size_t k = 0; k < claims.size(); ++k)
        EXPECT_NEAR(claims[k], 0.45 * static_cast<double>(k), 1e-4) << "throw " << k;
    EXPECT_FALSE(player->IsShooting());
    EXPECT_EQ(Reserved(), 0) << "every prepared throw was released by the throwing animation";
    EXPECT_EQ(player->TotalAmmo(), 10 - static_cast<int>(floors));
    for (std::size_t k = 0; k < floors; ++k)
        EXPECT_EQ(b.Floors()[k]->coloredContestanIndex, 0) << "floor " << k;
    EXPECT_FALSE(b.HasNeutralRagdoll()) << "the roof was painted";

    // The roof's crowd jumps down and joins on the ground, at the crowd's height.
    for (int i = 0; i < 300 && player->Ragdolls().size() == crowdBefore; ++i)
        engine.Tick(kFrame);
    ASSERT_GT(player->Ragdolls().size(), crowdBefore);
    for (std::size_t k = crowdBefore; k < player->Ragdolls().size(); ++k) {
        auto* f = static_cast<FollowerRagdoll*>(player->Ragdolls()[k].Get());
        EXPECT_FALSE(f->onAir);
        EXPECT_EQ(f->transform().parent(), &player->ragdollsParent->transform());
        EXPECT_EQ(f->transform().localPosition().y, 0.0f);
        EXPECT_LT(Vec3::Distance(f->transform().position(), player->GetMiddlePosition()), 12.0f);
    }
}

TEST_F(ShootingScenario, ThreeCharactersHoldingPaintThrowInTurnsWithAPauseAfterEachTurn) {
    Building& b = Tallest();
    ASSERT_GE(b.Floors().size(), 7u);
    // Three units for each follower (they start without paint), received as from pickups.
    for (std::size_t k = 1; k < player->Ragdolls().size(); ++k)
        Receive(*player->Ragdolls()[k], 3);
    const auto least = [&] {
        int n = 1000;
        for (const auto& r : player->Ragdolls())
            n = std::min(n, r->Ammo());
        return n;
    };
    ASSERT_GE(least(), 3);
    // Placed outside the area on the side facing the camera, then walked in with the stick.
    Teleport(b.transform().position() + Vec3{0, 0, -(b.shootingRange + 2.5f)});
    ASSERT_FALSE(leader->IsInsideShootingArea());
    ASSERT_TRUE(WalkInto(b));
    const std::vector<double> claims = Watch(b, 10.0f);
    const std::vector<double> want{0, 0.2, 0.4, 0.95, 1.15, 1.35, 1.9};
    ASSERT_GE(claims.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_NEAR(claims[k], want[k], 1e-4) << "throw " << k;
    EXPECT_EQ(Reserved(), 0);
    EXPECT_EQ(Claimed(b), std::string(b.Floors().size(), 'x'));
}

TEST_F(ShootingScenario, WalkingOutAbortsTheArmedThrowsAndKeepsThePaint) {
    Building& b = Nearest();
    ASSERT_TRUE(WalkInto(b));
    // Out again, straight away from the building, before the second throw leaves the hand.
    for (int i = 0; i < 600 && leader->IsInsideShootingArea(); ++i) {
        Push(leader->transform().position() - b.transform().position());
        engine.Tick(kFrame);
    }
    stick->SetDriverInput({0, 0});
    ASSERT_FALSE(leader->IsInsideShootingArea());
    EXPECT_FALSE(player->IsShooting());
    for (int i = 0; i < 120; ++i)
        engine.Tick(kFrame);
    EXPECT_EQ(Reserved(), 0);
    int painted = 0;
    for (const auto& f : b.Floors()) {
        EXPECT_EQ(f->contestantIndex, f->coloredContestanIndex) << "no claim is left behind";
        painted += f->coloredContestanIndex == 0;
    }
    EXPECT_EQ(player->TotalAmmo(), 10 - painted) << "only released bullets spent paint";
}

TEST_F(ShootingScenario, AThrowEndedBeforeItsReleasePointIsStillThrownAndNothingStaysReserved) {
    // The shooting ends 0 to 4 frames after the throw began, before the clip's release point,
    // or after it; with the real throwing animation every prepared throw is thrown and paints.
    for (int framesBeforeEnd : {0, 1, 2, 3, 4, 8}) {
        SCOPED_TRACE(framesBeforeEnd);
        Building& b = Tallest(); // a floor of its own for each case
        Floor* target = nullptr;
        for (const auto& f : b.Floors())
            if (f->contestantIndex != 0) {
                target = f.Get();
                break;
            }
        ASSERT_NE(target, nullptr);
        const int ammo = leader->Ammo();
        player->StartShooting(b);
        ASSERT_EQ(target->contestantIndex, 0) << "claimed for the throw";
        for (int i = 0; i < framesBeforeEnd; ++i)
            engine.Tick(kFrame);
        player->EndShooting(false);
        for (int i = 0; i < 120; ++i)
            engine.Tick(kFrame);
        EXPECT_EQ(target->coloredContestanIndex, 0) << "the throw painted its floor";
        EXPECT_EQ(leader->Ammo(), ammo - 1) << "its paint spent once";
        EXPECT_EQ(leader->GetAvailableAmmoCount(), leader->Ammo()) << "nothing stays reserved";
    }
}

} // namespace
