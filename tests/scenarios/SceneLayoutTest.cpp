// The layout of the real scenes as a player meets it: no two buildings' shooting areas come so
// close that a leader can stand in both at once.
#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "map/Building.h"
#include "match/MatchTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "ragdolls/Ragdoll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Gameplay::MapBase::Buildings::Building;
using Platform::Vec3;

// Loads a named scene headless for the length of one test. Members are destroyed in reverse order,
// so the modules die before the engine that refers to them, which is why the destructor detaches
// them first.
struct LoadedScene {
    MatchTest::SettingsScope settings;
    MatchTest::RecordingAnalytics analytics;
    Platform::Engine engine;
    std::vector<std::unique_ptr<Platform::EngineModule>> modules;

    explicit LoadedScene(const std::string& name) {
        // Seeded before the modules and the scene exist, so that random draws made while loading
        // repeat from run to run.
        Platform::Random::InitState(7);
        modules = Platform::ModuleRegistry::CreateAll({.headless = true});
        for (auto& m : modules)
            engine.AddModule(*m);
        loaded = engine.LoadSceneNow(name);
        if (loaded)
            engine.Tick(1.0f / 60.0f);
    }
    ~LoadedScene() {
        // The scene's objects go while the modules are still attached.
        engine.scene().DestroyEverything();
        for (auto& m : modules)
            engine.RemoveModule(*m);
    }
    bool loaded = false;
};

// A sphere's world centre and radius.
struct Area {
    Vec3 centre;
    float radius;
};

// The largest absolute axis scale sets the radius, so a mirrored axis still counts: radius 2 under
// scale (1, -3, 2) gives 6.
Area WorldSphere(const Platform::SphereCollider& s) {
    const Platform::Transform& t = s.gameObject().transform();
    const Vec3 scale = t.lossyScale();
    return {t.TransformPoint(s.center()),
            s.radius() * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)})};
}

class SceneLayout : public ::testing::TestWithParam<const char*> {};

TEST_P(SceneLayout, NoLeaderCanStandInTwoShootingAreasAtOnce) {
    LoadedScene s(GetParam());
    ASSERT_TRUE(s.loaded) << s.engine.lastLoadError();
    // The widest leader trigger of the scene's contestants.
    float leader = 0.0f;
    const auto* roster = Gameplay::ContestantBase::ContestantManager::instance.Get();
    ASSERT_NE(roster, nullptr);
    for (const auto& c : roster->contestans)
        if (c && c->leaderRagdoll) {
            std::vector<Platform::SphereCollider*> spheres;
            c->leaderRagdoll->gameObject().GetComponentsInChildren(spheres, true);
            // Solid spheres are passed over; only triggers widen the leader's reach.
            for (const auto* sphere : spheres)
                if (sphere->isTrigger())
                    leader = std::max(leader, WorldSphere(*sphere).radius);
        }
    // A zero radius would reduce the check below to the two areas not overlapping.
    ASSERT_GT(leader, 0.0f);
    std::vector<Building*> buildings;
    for (const Platform::Transform* root : s.engine.scene().roots())
        root->gameObject().GetComponentsInChildren(buildings, true);
    // With fewer than two buildings the pair loop would compare nothing and the test would pass.
    ASSERT_GE(buildings.size(), 2u);
    for (std::size_t i = 0; i < buildings.size(); ++i)
        for (std::size_t j = i + 1; j < buildings.size(); ++j) {
            const Area a = WorldSphere(*buildings[i]->shootingAreaCollider);
            const Area b = WorldSphere(*buildings[j]->shootingAreaCollider);
            // Height is left out, so areas at different levels are compared as circles on the
            // ground.
            const float flat = std::hypot(a.centre.x - b.centre.x, a.centre.z - b.centre.z);
            // A leader touches an area once its centre is within the area's radius plus its own,
            // hence twice the leader's radius for a pair. Areas of 5 and 6 with a leader of 0.5
            // need more than 12; exactly 12 fails.
            EXPECT_GT(flat, a.radius + b.radius + 2.0f * leader)
                << buildings[i]->gameObject().name << " and " << buildings[j]->gameObject().name;
        }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneLayout, ::testing::Values("Tutorial", "Main"));

} // namespace
