// The main map loaded from its real scene file, run headless at 60 frames a second: floors are
// painted as landed paint bullets paint them, and the map's score, flags, neutral crowds,
// capture animations and see-through fading are checked.
#include "libraries/ColorLibrary.h"
#include "map/Building.h"
#include "map/BuildingCreator.h"
#include "map/DebugFloorPainter.h"
#include "map/Flag.h"
#include "map/Floor.h"
#include "map/FloorAnimation.h"
#include "map/MapManager.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "ragdolls/FollowerRagdoll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Gameplay::MapBase::DebugFloorPainter;
using Gameplay::MapBase::MapManager;
using Gameplay::MapBase::Buildings::Building;
using Gameplay::MapBase::Buildings::Floor;
using Gameplay::MapBase::Buildings::FloorAnimation;
using Platform::GameObject;
using Platform::Vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Each test gets its own engine, modules and freshly loaded scene, so floors painted in one test
// do not count in the next. The random state and the input are static and outlive the fixture,
// which is why SetUp seeds the one and TearDown resets the other.
class CaptureScenario : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeded before the scene loads, so anything drawn from it during loading also repeats
        // from run to run.
        Platform::Random::InitState(1234);
        modules = Platform::ModuleRegistry::CreateAll({.headless = true});
        for (auto& m : modules)
            engine.AddModule(*m);
        // A fatal failure here makes gtest skip the test body, so no test runs with `map` or
        // `painter` still null. TearDown is called all the same.
        ASSERT_TRUE(engine.LoadSceneNow("Main")) << engine.lastLoadError();
        Step(1);
        map = MapManager::instance.Get();
        ASSERT_NE(map, nullptr);
        painter = engine.scene().FindObjectOfType<DebugFloorPainter>();
        ASSERT_NE(painter, nullptr);
        ASSERT_FALSE(map->buildings.empty());
        // Counts for the player and three opponents, as the roster would size them.
        if (map->floorCountsByContestantIndex.size() < 4)
            map->Initialize(4);
    }
    void TearDown() override {
        // The scene's objects go first, while the modules are still attached to the engine.
        engine.scene().DestroyEverything();
        for (auto& m : modules)
            engine.RemoveModule(*m);
        // The key state is static; a key left down by a test that stopped halfway would otherwise
        // still be down in the next one.
        Platform::Input::Reset();
    }

    void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            engine.Tick(kFrame);
    }
    // Rounds up to whole frames, so the wait is not cut short: 0.51 seconds is 30.6 frames and
    // runs 31.
    void StepSeconds(float seconds) { Step(static_cast<int>(std::ceil(seconds / kFrame))); }
    // One press and release of the debug painter's key.
    void PressF5() {
        // Key down and key up each get an input frame and a tick of their own, so one call is one
        // complete press and the next call can be a new one.
        Platform::Input::BeginFrame();
        Platform::Input::SetKey(Platform::Key::F5, true);
        Step(1);
        Platform::Input::BeginFrame();
        Platform::Input::SetKey(Platform::Key::F5, false);
        Step(1);
    }

    // at() throws for an index past the end, so a map with fewer buildings fails the test instead
    // of reading beyond the list.
    Building& B(std::size_t i) { return *map->buildings.at(i); }
    Floor& F(std::size_t building, std::size_t floor) { return *B(building).Floors().at(floor); }
    int TotalFloors() {
        int total = 0;
        for (const auto& b : map->buildings)
            total += b->GetFloorCount();
        return total;
    }
    // Floors owned, read back through the share the leaderboard reads.
    int OwnedFloors(int contestant) {
        // The share is a float, so multiplying it back may land just beside the whole number. With
        // 2 floors of 60 it could give 1.9999999, which a bare cast would cut to 1; rounding gives
        // 2.
        return static_cast<int>(
            std::lround(map->GetPercentage(contestant) * static_cast<float>(TotalFloors())));
    }
    // Flags standing or falling on a building's roof.
    std::vector<Flag*> FlagsOn(Building& b) {
        // The roof's children also include the neutral crowd, so those without a Flag are passed
        // over. A flag already marked for destruction can still be in the list and is left out
        // too.
        std::vector<Flag*> flags;
        for (Platform::Transform* child : b.topFloor->transform().children())
            if (Flag* f = child->gameObject().GetComponent<Flag>();
                f && !child->gameObject().IsPendingDestroy())
                flags.push_back(f);
        return flags;
    }
    Platform::RgbaF RagdollColor(int contestant) {
        return Platform::RgbaF::From(
            Libraries::ColorLibrary::instance->GetColorDataByContestantIndex(contestant).ragdollColor);
    }
    Platform::RgbaF FloorColor(int contestant) {
        return Platform::RgbaF::From(
            Libraries::ColorLibrary::instance->GetColorDataByContestantIndex(contestant).floorColor);
    }
    std::size_t LiveCaptureAnimations() {
        std::size_t n = 0;
        for (const auto& b : map->buildings)
            for (const auto& f : b->Floors()) {
                std::vector<FloorAnimation*> anims;
                f->gameObject().GetComponentsInChildren(anims, true);
                n += anims.size();
            }
        return n;
    }

    Platform::Engine engine;
    // Declared after `engine` and therefore destroyed before it, so the modules have to be taken
    // off the engine in TearDown, before these pointers free them.
    std::vector<std::unique_ptr<Platform::EngineModule>> modules;
    MapManager* map = nullptr;
    DebugFloorPainter* painter = nullptr;
};

// Compares with a small tolerance in each channel, alpha included, so a faded colour does not
// equal its opaque one.
bool SameColor(Platform::RgbaF a, Platform::RgbaF b) {
    return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f &&
           std::abs(a.a - b.a) < 1e-3f;
}

} // namespace

TEST_F(CaptureScenario, TheMapCountsEveryFloorOfEveryBuildingOnce) {
    const std::size_t n = map->buildings.size();
    EXPECT_GE(n, 10u);
    EXPECT_LE(n, 14u);
    int total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Building& b = B(i);
        // Comparing each building with those before it covers every pair once.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(&b, &B(j)) << "building " << i << " is listed twice";
        const int floors = b.GetFloorCount();
        EXPECT_GE(floors, 3) << "building " << i;
        EXPECT_LE(floors, 8) << "building " << i;
        // This has to be an assertion that stops the test, because the loop below indexes the list
        // up to `floors`.
        ASSERT_EQ(static_cast<int>(b.Floors().size()), floors) << "building " << i;
        EXPECT_EQ(b.Floors().front().Get(), b.groundFloor.Get());
        EXPECT_EQ(b.Floors().back().Get(), b.topFloor.Get());
        // The stack rises in even steps straight above the building's origin.
        const float step = b.buildingCreator->offsetBetweenFloors;
        const Vec3 origin = b.transform().position();
        // Floor k is expected k steps above the origin, so the ground floor lies at the building's
        // own height.
        for (int k = 0; k < floors; ++k) {
            const Vec3 p = b.Floors()[static_cast<std::size_t>(k)]->transform().position();
            EXPECT_NEAR(p.x, origin.x, 1e-3f) << "building " << i << " floor " << k;
            EXPECT_NEAR(p.y, origin.y + step * static_cast<float>(k), 1e-3f)
                << "building " << i << " floor " << k;
            EXPECT_NEAR(p.z, origin.z, 1e-3f) << "building " << i << " floor " << k;
        }
        total += floors;
    }
    // One floor of the whole map is exactly one total-th of it.
    F(0, 0).OnAmmoHit(1);
    // The total was added up here from the buildings, so a floor the map missed or counted twice
    // would give a different share.
    EXPECT_FLOAT_EQ(map->GetPercentage(1), 1.0f / static_cast<float>(total));
}

// Each hit is followed by a check of all four contestants, so a floor that changes hands must show
// as a gain for one and a loss for the other.
TEST_F(CaptureScenario, SharesFollowThePaintThatLands) {
    struct Hit {
        std::size_t building, floor;
        int contestant;
        int expected[4]; // floors owned by contestants 0..3 after the hit
    };
    // The rows run in order on the same map and build on each other. Contestant 1 holds two floors
    // until the fourth row hands one to contestant 3, leaving one each. The last row takes
    // contestant 2's only floor for contestant 0, which ends at {2, 1, 0, 1}: four painted floors,
    // four owners' marks.
    const Hit hits[] = {
        {0, 0, 1, {0, 1, 0, 0}}, {0, 1, 1, {0, 2, 0, 0}},
        {1, 0, 2, {0, 2, 1, 0}}, {0, 0, 3, {0, 1, 1, 1}}, // a floor taken from another contestant
        {0, 1, 1, {0, 1, 1, 1}},                          // a contestant repainting its own floor
        {2, 0, 0, {1, 1, 1, 1}}, {1, 0, 0, {2, 1, 0, 1}},
    };
    for (const Hit& h : hits) {
        F(h.building, h.floor).OnAmmoHit(h.contestant);
        Step(1);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(OwnedFloors(c), h.expected[c])
                << "contestant " << c << " after " << h.contestant << " hit building " << h.building
                << " floor " << h.floor;
        EXPECT_EQ(F(h.building, h.floor).coloredContestanIndex, h.contestant);
    }
}

TEST_F(CaptureScenario, RoofPaintPlantsAFlagThatLandsAndReplacesTheOldOne) {
    Building& b = B(3);
    ASSERT_TRUE(FlagsOn(b).empty());
    b.topFloor->OnAmmoHit(2);
    // The flag is there as soon as the paint hits, before any frame has run.
    ASSERT_EQ(FlagsOn(b).size(), 1u);
    Flag* first = FlagsOn(b).front();
    Step(1);
    EXPECT_NEAR(first->transform().localPosition().y, 13.0f, 1e-4f) << "the flag waits before it falls";
    StepSeconds(1.0f);
    ASSERT_EQ(FlagsOn(b).size(), 1u);
    // Positions are local to the roof: the flag has come down from 13 to its resting height of 1.
    EXPECT_TRUE(first->transform().localPosition() == Vec3(0, 1, 0));
    ASSERT_FALSE(first->gfxs.empty());
    for (const auto& r : first->gfxs)
        EXPECT_TRUE(SameColor(r->material()->color(), RagdollColor(2)));

    // The Ref is what can tell that the flag has been destroyed; `first` would be left dangling by
    // then.
    Platform::Ref<Flag> old(first);
    b.topFloor->OnAmmoHit(0);
    Step(1);
    EXPECT_EQ(FlagsOn(b).size(), 2u) << "the old flag stays until the new one has landed";
    StepSeconds(1.0f);
    EXPECT_FALSE(old) << "the old flag is gone";
    const auto flags = FlagsOn(b);
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_TRUE(flags.front()->transform().localPosition() == Vec3(0, 1, 0));
    for (const auto& r : flags.front()->gfxs)
        EXPECT_TRUE(SameColor(r->material()->color(), RagdollColor(0)));
}

TEST_F(CaptureScenario, NeutralRagdollsWaitOnEveryRoofAndLeaveItOnlyOnce) {
    for (std::size_t i = 0; i < map->buildings.size(); ++i) {
        Building& b = B(i);
        EXPECT_TRUE(b.HasNeutralRagdoll()) << "building " << i;
        const int floors = b.GetFloorCount();
        // Buildings of 3 to 5 floors carry one character, those of 6 or 7 carry two, and those of
        // 8 carry three.
        const std::size_t expected = floors < 6 ? 1u : floors < 8 ? 2u : 3u;
        std::vector<Gameplay::RagdollBase::FollowerRagdoll*> crowd;
        for (Platform::Transform* child : b.topFloor->transform().children())
            if (auto* r = child->gameObject().GetComponent<Gameplay::RagdollBase::FollowerRagdoll>())
                crowd.push_back(r);
        EXPECT_EQ(crowd.size(), expected) << "building " << i << " of " << floors << " floors";
        for (auto* r : crowd)
            EXPECT_NEAR(r->transform().localPosition().y, 1.0f, 1e-4f)
                << "building " << i << " stands on its roof";
    }
    Building& b = B(5);
    b.topFloor->OnAmmoHit(1);
    EXPECT_FALSE(b.HasNeutralRagdoll());
    StepSeconds(1.0f);
    // The second capture comes from another contestant and must not bring a crowd back to a roof
    // that has already given its own away.
    b.topFloor->OnAmmoHit(2);
    EXPECT_FALSE(b.HasNeutralRagdoll());
    StepSeconds(1.0f);
    for (std::size_t i = 0; i < map->buildings.size(); ++i) {
        if (i != 5) {
            EXPECT_TRUE(B(i).HasNeutralRagdoll()) << "building " << i << " keeps its crowd";
        }
    }
}

TEST_F(CaptureScenario, CaptureAnimationsCleanThemselvesUp) {
    // Taken before any paint lands. The limit below allows 8 further objects a building and is the
    // same in each round, so leftovers that add up from round to round count against it.
    const std::size_t baseline = engine.scene().ObjectCount();
    for (int round = 0; round < 3; ++round) {
        // Every floor of the map is hit within one frame, by contestant 0, then 1, then 2. From
        // the second round on each hit takes a floor from its previous owner and each roof
        // replaces a flag.
        for (std::size_t i = 0; i < map->buildings.size(); ++i)
            for (const auto& f : B(i).Floors())
                f->OnAmmoHit(round % 4);
        EXPECT_GT(LiveCaptureAnimations(), 0u);
        StepSeconds(1.5f);
        EXPECT_EQ(LiveCaptureAnimations(), 0u) << "round " << round;
        // What stays: one flag a building; every capture animation and landing effect is gone.
        EXPECT_LE(engine.scene().ObjectCount(), baseline + map->buildings.size() * 8) << "round " << round;
        // Exactly one flag is left on a roof however often it was captured, since the old one goes
        // when the new one has landed.
        for (std::size_t i = 0; i < map->buildings.size(); ++i)
            EXPECT_EQ(FlagsOn(B(i)).size(), 1u) << "building " << i;
        for (const auto& f : B(0).Floors())
            EXPECT_TRUE(SameColor(f->meshRenderer->material()->color(), FloorColor(round % 4)));
    }
}

TEST_F(CaptureScenario, AFadedBuildingShowsItsFadeSettings) {
    Building& b = B(6);
    b.FadeOut();
    // Painting while the building is faded is the point of the test: the hit must not make the
    // floor opaque again. The loop below checks before any frame has run.
    F(6, 0).OnAmmoHit(3);
    for (const auto& f : b.Floors()) {
        const auto& m = f->meshRenderer->material();
        EXPECT_EQ(m->GetInt("_SrcBlend"), 5);
        EXPECT_EQ(m->GetInt("_DstBlend"), 10);
        EXPECT_EQ(m->GetInt("z_Write"), 0);
        EXPECT_TRUE(m->IsKeywordEnabled("_ALPHABLEND_ON"));
        EXPECT_EQ(m->renderQueue(), 3000);
        EXPECT_FLOAT_EQ(m->color().a, 0.5f);
    }
    StepSeconds(1.0f);
    // Once the capture has played out, the floor has its new owner's colour, but with the
    // building's fade alpha in place of the colour's own.
    Platform::RgbaF painted = FloorColor(3);
    painted.a = b.fadeAlpha;
    EXPECT_TRUE(SameColor(F(6, 0).meshRenderer->material()->color(), painted));
    // The settings must be back as soon as the call returns; no frame is run before they are
    // checked.
    b.FadeIn();
    for (const auto& f : b.Floors()) {
        const auto& m = f->meshRenderer->material();
        EXPECT_EQ(m->renderQueue(), 2000);
        EXPECT_EQ(m->GetInt("z_Write"), 1);
        EXPECT_FALSE(m->IsKeywordEnabled("_ALPHABLEND_ON"));
        EXPECT_FLOAT_EQ(m->color().a, 1.0f);
    }
    // Another building stays as it was.
    EXPECT_EQ(F(7, 0).meshRenderer->material()->renderQueue(), 2000);
}

// The debug view on for a test's lifetime.
struct DebugViewOn {
    DebugViewOn() { Platform::DebugDraw::SetViewOn(true); }
    // Runs even when an assertion leaves the test early, so the static switch does not stay on for
    // the tests that follow.
    ~DebugViewOn() { Platform::DebugDraw::SetViewOn(false); }
};

TEST_F(CaptureScenario, TheDebugPainterKeyChangesNothingInOrdinaryPlay) {
    painter->contestantCount = 4;
    int before[4];
    for (int c = 0; c < 4; ++c)
        before[c] = OwnedFloors(c);
    // Four presses give each contestant a turn, so a painter that did react would have reached all
    // of them.
    for (int press = 0; press < 4; ++press)
        PressF5();
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(OwnedFloors(c), before[c]) << "contestant " << c;
    // Equal counts could still hide a floor repainted for its own owner; a null here says that no
    // floor was painted at all.
    EXPECT_EQ(painter->lastPainted(), nullptr);
}

// Presses 0 to 7 go to contestants 0, 1, 2, 3 and round again. Each must raise one count by one
// and lower none, so the painter has to pick a floor that nobody owns yet.
TEST_F(CaptureScenario, TheDebugPainterPaintsOneFloorForTheNextContestantOnEachPress) {
    // It needs a name: an unnamed temporary would be destroyed at the end of this statement and
    // switch the view off before the first press.
    DebugViewOn debugView;
    painter->contestantCount = 4;
    for (int press = 0; press < 8; ++press) {
        // Read afresh before each press, so the check is about that press alone and not the sum of
        // the earlier ones.
        int before[4];
        for (int c = 0; c < 4; ++c)
            before[c] = OwnedFloors(c);
        PressF5();
        const int c = press % 4;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(OwnedFloors(k), before[k] + (k == c ? 1 : 0))
                << "press " << press << " contestant " << k;
        ASSERT_NE(painter->lastPainted(), nullptr);
        EXPECT_EQ(painter->lastPainted()->coloredContestanIndex, c);
    }
}
