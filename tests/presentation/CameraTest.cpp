// The camera: it follows its target at the offset of its first frame, after the target moved,
// without turning; and the see-through checks fade the buildings the ray from the camera towards
// the player meets, and fade them back at the first check that no longer meets them.
#include "map/MapTestScene.h"
#include "platform/core/Layers.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "presentation/CameraFollow.h"
#include "presentation/SeeThroughCamera.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace MapTest;
using CameraBase::CameraFollow;
using CameraBase::SeeThroughCamera;

namespace {

// Moves its object by a fixed step in every frame's update.
class Mover : public Component {
public:
    Vec3 step{};
    void Update() override { transform().Translate(step); }
};

} // namespace

TEST(CameraFollowing, KeepsTheFirstFrameOffsetAfterTheTargetMovedAndNeverTurns) {
    Engine engine;
    GameObject* camera = engine.scene().CreateObject("Camera");
    camera->transform().SetPosition({1, 12, -9});
    const Quat rotation = Quat::Euler(40, 10, 0);
    camera->transform().SetRotation(rotation);
    auto* follow = camera->AddComponent<CameraFollow>();
    GameObject* target = engine.scene().CreateObject("Target"); // created later, updated later
    target->transform().SetPosition({2, 0, 3});
    follow->target = target;
    auto* mover = target->AddComponent<Mover>();
    mover->step = {0.5f, 0, -0.25f};

    engine.Tick(kFrame);
    EXPECT_TRUE(follow->offset == Vec3(-1, 12, -12)) << "taken before the target's first move";
    for (int i = 0; i < 5; ++i) {
        engine.Tick(kFrame);
        EXPECT_TRUE(camera->transform().position() == target->transform().position() + Vec3(-1, 12, -12));
    }
    target->transform().SetPosition({-30, 4, 7});
    mover->step = {};
    engine.Tick(kFrame);
    EXPECT_TRUE(camera->transform().position() == Vec3(-31, 16, -5));
    EXPECT_TRUE(camera->transform().rotation() == rotation);
}

namespace {

// A camera looking along +z from (0, 0.5, -15) at a player at the origin, buildings of stacked
// floors on the "Floor" layer, and the physics world the ray is cast into. The first frame has
// not run yet.
struct SeeThroughScene {
    MapScene map;
    PhysicsWorld world;
    GameObject* camera = nullptr;
    GameObject* player = nullptr;
    SeeThroughCamera* seeThrough = nullptr;

    SeeThroughScene() {
        std::array<std::string, Layers::kCount> names{"Default", "Floor"};
        Layers::Set(names);
        camera = map.engine.scene().CreateObject("Camera");
        camera->transform().SetPosition({0, 0.5f, -15});
        player = map.engine.scene().CreateObject("Player");
        player->transform().SetPosition({0, 0.5f, 0});
        seeThrough = camera->AddComponent<SeeThroughCamera>();
        seeThrough->seeThroughLayerMask = {"Floor"};
        seeThrough->player = player;
    }
    ~SeeThroughScene() { Layers::Reset(); }

    // Floors at heights 0, 3, 6, ... (boxes 2 units high), all on the searched layer.
    Building* AddBuilding(Vec3 at, int floors = 2) {
        BuildingParts parts = map.AddBuilding(floors, 3, 0, at);
        parts.ground->gameObject().SetLayer(1);
        parts.top->gameObject().SetLayer(1);
        parts.building->Initialize();
        for (const auto& f : parts.building->Floors())
            f->gameObject().SetLayer(1);
        return parts.building;
    }
    // A box on the searched layer that carries no floor.
    GameObject* AddWall(Vec3 at) {
        GameObject* o = map.engine.scene().CreateObject("Wall");
        o->SetLayer(1);
        o->transform().SetPosition(at);
        o->AddComponent<BoxCollider>()->SetSize(Vec3{4, 4, 0.2f});
        return o;
    }
    std::size_t Listed() const { return seeThrough->FadedBuildings().size(); }
};

} // namespace

TEST(SeeThrough, ABuildingInTheWayFadesAtTheFirstCheckAndBackAtTheFirstCheckAfterLeaving) {
    SeeThroughScene s;
    Building* inWay = s.AddBuilding({0, 0, -7});
    Building* aside = s.AddBuilding({15, 0, -7});
    s.map.Step(); // the first check runs on the first frame
    EXPECT_TRUE(inWay->IsFaded());
    EXPECT_FALSE(aside->IsFaded());
    EXPECT_EQ(s.Listed(), 1u);
    for (const auto& hit : s.seeThrough->Hits())
        EXPECT_EQ(hit.collider, nullptr) << "every check ends with the buffer cleared";

    // The player steps aside right after a check: the building stays faded until the next one.
    s.player->transform().SetPosition({-14, 0.5f, -5});
    s.map.Step(5); // 0.083 s
    EXPECT_TRUE(inWay->IsFaded());
    s.map.Step(2); // past 0.1 s
    EXPECT_FALSE(inWay->IsFaded());
    EXPECT_EQ(s.Listed(), 0u);
    s.player->transform().SetPosition({0, 0.5f, 0});
    s.map.Step(6);
    EXPECT_TRUE(inWay->IsFaded()) << "a new spell fades it again";
}

TEST(SeeThrough, ABuildingMetThroughSeveralFloorsIsFadedAndListedOnce) {
    SeeThroughScene s;
    Building* stack = s.AddBuilding({0, 0, -5}, 3);
    // Straight down through the three floors (at heights 0, 3 and 6).
    s.camera->transform().SetPosition({0, 12, -5});
    s.player->transform().SetPosition({0, -5, -5});
    s.map.Step();
    EXPECT_TRUE(stack->IsFaded());
    EXPECT_EQ(s.Listed(), 1u);
    s.map.Step(12);
    EXPECT_TRUE(stack->IsFaded());
    EXPECT_EQ(s.Listed(), 1u);
}

TEST(SeeThrough, OnlyTheBuildingThatLeftTheRayFadesBack) {
    SeeThroughScene s;
    Building* near = s.AddBuilding({0, 0, -12});
    Building* far = s.AddBuilding({0, 0, -4});
    s.map.Step();
    ASSERT_TRUE(near->IsFaded());
    ASSERT_TRUE(far->IsFaded());
    // The ray now passes 1.6 units aside at the near building and 5.9 at the far one.
    s.player->transform().SetPosition({8, 0.5f, 0});
    s.map.Step(7);
    EXPECT_TRUE(near->IsFaded());
    EXPECT_FALSE(far->IsFaded());
    EXPECT_EQ(s.Listed(), 1u);
}

TEST(SeeThrough, TheRayRunsItsFullLengthPastThePlayerAndNoFurther) {
    SeeThroughScene s;
    Building* behind = s.AddBuilding({0, 0, 3});     // 18 units from the camera, behind the player
    Building* tooFar = s.AddBuilding({0, 0, 10});    // 25 units away
    Building* offLayer = s.AddBuilding({0, 0, -10}); // in the way, but on a layer not searched
    for (const auto& f : offLayer->Floors())
        f->gameObject().SetLayer(0);
    s.map.Step();
    EXPECT_TRUE(behind->IsFaded());
    EXPECT_FALSE(tooFar->IsFaded());
    EXPECT_FALSE(offLayer->IsFaded());
}

TEST(SeeThrough, CollidersWithoutAFloorAreIgnoredAndOnlyTheTenNearestCount) {
    {
        SCOPED_TRACE("a wall without a floor");
        SeeThroughScene s;
        s.AddWall({0, 1, -10});
        s.map.Step();
        EXPECT_EQ(s.Listed(), 0u);
    }
    {
        SCOPED_TRACE("eleven walls before the building");
        SeeThroughScene s;
        for (int i = 0; i < 11; ++i)
            s.AddWall({0, 1, -14.0f + 0.5f * static_cast<float>(i)});
        Building* hidden = s.AddBuilding({0, 0, -3});
        s.map.Step();
        EXPECT_FALSE(hidden->IsFaded()) << "the building is the eleventh hit";
    }
    {
        SCOPED_TRACE("nine walls before the building");
        SeeThroughScene s;
        for (int i = 0; i < 9; ++i)
            s.AddWall({0, 1, -14.0f + 0.5f * static_cast<float>(i)});
        Building* seen = s.AddBuilding({0, 0, -3});
        s.map.Step();
        EXPECT_TRUE(seen->IsFaded());
    }
}
