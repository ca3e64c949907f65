/*
 * Builds a live map for the tests and steps it. The MapScene constructor makes the templates first
 * and then the registries that point at components on them; the Add methods put floors, buildings
 * and contestants into the same engine scene and wire their references by hand. The pointers they
 * return are not for the caller to delete. EffectsOn and FlagsOn read results back from the object
 * tree, while FloorNotices listens to the capture notice shared by the whole game.
 */
#include "MapTestScene.h"

#include "platform/core/Random.h"
#include "platform/physics/Collider.h"

namespace MapTest {

// Red is 10 * (i + 1), green the role from 1 to 7 and blue 200 - i, so ColorsOf(2) has red 30 and
// blue 198. Red wraps past 255 from i = 25 on.
Libraries::ColorBase::ColorData ColorsOf(int i) {
    const auto c = [i](std::uint8_t role) {
        return Rgba8(static_cast<std::uint8_t>(10 * (i + 1)), role, static_cast<std::uint8_t>(200 - i), 255);
    };
    return {c(1), c(2), c(3), c(4), c(5), c(6), c(7)};
}

FloorNotices::FloorNotices() {
    // The handler captures this, so the object must stay at its address until the destructor
    // unsubscribes; a handler left behind would write into a dead vector.
    id_ = Floor::onFloorCaptured.Subscribe([this](int o, int n) {
        // Stored before the hook runs, so onHeard already finds the current pair at the end of
        // heard.
        heard.emplace_back(o, n);
        if (onHeard)
            onHeard(o, n);
    });
}

FloorNotices::~FloorNotices() {
    Floor::onFloorCaptured.Unsubscribe(id_);
}

MapScene::MapScene(int opponents) {
    // The fixed seed makes random draws repeat from run to run. A test that wants another seed
    // must set it after constructing the scene.
    Random::InitState(7);
    Scene& scene = engine.scene();

    captureTemplate = scene.CreatePrototype("FloorCapture");
    auto* captureRenderer = captureTemplate->AddComponent<MeshRenderer>();
    captureTemplate->AddComponent<FloorAnimation>()->meshRenderer = captureRenderer;

    flagTemplate = scene.CreatePrototype("Flag");
    GameObject* cloth = scene.CreatePrototype("Cloth", &flagTemplate->transform());
    GameObject* knob = scene.CreatePrototype("Knob", &flagTemplate->transform());
    GameObject* landing = scene.CreatePrototype("Landing", &flagTemplate->transform());
    landing->SetActive(false);
    auto* flag = flagTemplate->AddComponent<Flag>();
    flag->gfxs = {cloth->AddComponent<MeshRenderer>(), knob->AddComponent<MeshRenderer>()};
    flag->anim = landing;

    ragdollTemplate = scene.CreatePrototype("FollowerRagdoll");
    auto* body = ragdollTemplate->AddComponent<MeshRenderer>();
    ragdollTemplate->AddComponent<FollowerRagdoll>()->meshRenderer = body;

    GameObject* libraries = scene.CreateObject("Libraries");
    colors = libraries->AddComponent<Libraries::ColorLibrary>();
    colors->playerColorData = ColorsOf(0);
    // Entry k - 1 belongs to contestant k, since index 0 is the player: three opponents give
    // colours to contestants 0 to 3.
    for (int k = 1; k <= opponents; ++k)
        colors->opponentColorData.push_back(ColorsOf(k));
    prefabs = libraries->AddComponent<Libraries::PrefabLibrary>();
    prefabs->floorCaptureAnimation = captureTemplate->GetComponent<FloorAnimation>();
    prefabs->flag = flag;
    prefabs->followerRagdoll = ragdollTemplate->GetComponent<FollowerRagdoll>();
}

MapScene::~MapScene() = default;

Floor* MapScene::AddFloor(const char* name, Transform* parent) {
    Scene& scene = engine.scene();
    GameObject* o = scene.CreateObject(name, parent);
    auto* renderer = o->AddComponent<MeshRenderer>();
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(Vec3{5, 2, 5});
    GameObject* scaleParent = scene.CreateObject("ScaleParent", &o->transform());
    scaleParent->transform().SetLocalPosition({0, 1, 0});
    auto* floor = o->AddComponent<Floor>();
    floor->scaleParent = scaleParent;
    floor->meshRenderer = renderer;
    floor->animationPrefab = captureTemplate->GetComponent<FloorAnimation>();
    // The 2.5 is half the box's width of 5, which puts one face on each side; the order here
    // becomes the index order of faces.
    const Vec3 facePositions[] = {{0, 1, 2.5f}, {2.5f, 1, 0}, {0, 1, -2.5f}, {-2.5f, 1, 0}};
    for (Vec3 p : facePositions) {
        GameObject* face = scene.CreateObject("Face", &o->transform());
        face->transform().SetLocalPosition(p);
        floor->faces.emplace_back(face);
    }
    return floor;
}

BuildingParts MapScene::AddBuilding(int floorCount, float offset, float angle, Vec3 position) {
    BuildingParts parts;
    GameObject* o = engine.scene().CreateObject("Building");
    o->transform().SetPosition(position);
    parts.ground = AddFloor("GroundFloor", &o->transform());
    parts.top = AddFloor("TopFloor", &o->transform());
    // With a single floor the creator leaves the roof here, so a test can tell by the 20 that it
    // was not moved.
    parts.top->transform().SetLocalPosition({0, 20, 0}); // placed by the creator when stacked
    parts.creator = o->AddComponent<BuildingCreator>();
    parts.creator->floorCount = floorCount;
    parts.creator->offsetBetweenFloors = offset;
    parts.creator->angleBetweenFloors = angle;
    parts.ragdollCreator = o->AddComponent<RagdollCreator>();
    auto* area = o->AddComponent<SphereCollider>();
    area->SetIsTrigger(true);
    parts.building = o->AddComponent<Building>();
    parts.building->groundFloor = parts.ground;
    parts.building->topFloor = parts.top;
    parts.building->buildingCreator = parts.creator;
    parts.building->ragdollCreator = parts.ragdollCreator;
    parts.building->shootingAreaCollider = area;
    return parts;
}

std::vector<Gameplay::ContestantBase::Contestant*> MapScene::AddRoster(int count) {
    GameObject* rosterObject = engine.scene().CreateObject("Contestants");
    auto* roster = rosterObject->AddComponent<Gameplay::ContestantBase::ContestantManager>();
    std::vector<Gameplay::ContestantBase::Contestant*> all;
    for (int k = 0; k < count; ++k) {
        GameObject* o = engine.scene().CreateObject("Contestant", &rosterObject->transform());
        GameObject* crowd = engine.scene().CreateObject("Crowd", &o->transform());
        crowd->transform().SetPosition({10.0f * static_cast<float>(k), 0, -10});
        auto* c = o->AddComponent<Gameplay::ContestantBase::Contestant>();
        c->contestantIndex = k;
        c->ragdollsParent = crowd;
        roster->contestans.emplace_back(c);
        all.push_back(c);
    }
    return all;
}

void MapScene::Step(int frames) {
    for (int i = 0; i < frames; ++i)
        engine.Tick(kFrame);
}

void MapScene::StepSeconds(float seconds) {
    // Half a frame is added so that the cast rounds to the nearest: 0.33 seconds is 19.8 frames
    // and gives 20, where the cast alone would give 19.
    Step(static_cast<int>(seconds * 60.0f + 0.5f));
}

std::vector<FloorAnimation*> EffectsOn(const Floor& floor) {
    std::vector<FloorAnimation*> out;
    // An object marked for destruction can still be among the children, so it is filtered out to
    // count only effects that will last.
    for (Transform* child : floor.scaleParent->transform().children())
        if (auto* a = child->gameObject().GetComponent<FloorAnimation>();
            a && !child->gameObject().IsPendingDestroy())
            out.push_back(a);
    return out;
}

std::vector<Flag*> FlagsOn(const Floor& roof) {
    std::vector<Flag*> out;
    // Flags are looked for directly under the roof, not under its scale parent, and one nested
    // deeper is not found.
    for (Transform* child : roof.transform().children())
        if (auto* f = child->gameObject().GetComponent<Flag>(); f && !child->gameObject().IsPendingDestroy())
            out.push_back(f);
    return out;
}

} // namespace MapTest
