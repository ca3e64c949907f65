#pragma once
// A small map built in code: the colour and template registries, templates of the capture
// effect, the flag and the neutral character, and buildings of two floors stacked by their
// creator. Steps the engine at 60 frames a second.
#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "libraries/ColorLibrary.h"
#include "libraries/PrefabLibrary.h"
#include "map/Building.h"
#include "map/BuildingCreator.h"
#include "map/Flag.h"
#include "map/Floor.h"
#include "map/FloorAnimation.h"
#include "map/MapManager.h"
#include "map/RagdollCreator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "ragdolls/FollowerRagdoll.h"

#include <utility>
#include <vector>

namespace MapTest {

using namespace Platform;
using Gameplay::MapBase::MapManager;
using Gameplay::MapBase::Buildings::Building;
using Gameplay::MapBase::Buildings::BuildingCreator;
using Gameplay::MapBase::Buildings::Floor;
using Gameplay::MapBase::Buildings::FloorAnimation;
using Gameplay::MapBase::Buildings::RagdollCreator;
using Gameplay::RagdollBase::FollowerRagdoll;

constexpr float kFrame = 1.0f / 60.0f;

// Distinct colours per contestant: channel values carry the index and the role.
Libraries::ColorBase::ColorData ColorsOf(int contestantIndex);

struct BuildingParts {
    Building* building = nullptr;
    BuildingCreator* creator = nullptr;
    RagdollCreator* ragdollCreator = nullptr;
    Floor* ground = nullptr;
    Floor* top = nullptr;
};

// Records the game-wide floor notice while alive.
class FloorNotices {
public:
    FloorNotices();
    ~FloorNotices();
    std::vector<std::pair<int, int>> heard;
    std::function<void(int, int)> onHeard;

private:
    Callback<int, int>::Id id_;
};

class MapScene {
public:
    // `opponents` colour entries after the player's.
    explicit MapScene(int opponents = 3);
    ~MapScene();

    Engine engine;
    Libraries::ColorLibrary* colors = nullptr;
    Libraries::PrefabLibrary* prefabs = nullptr;
    GameObject* captureTemplate = nullptr;
    GameObject* flagTemplate = nullptr;
    GameObject* ragdollTemplate = nullptr;

    // A building object with a ground floor and a roof as children; not yet initialised.
    BuildingParts AddBuilding(int floorCount, float offset = 3, float angle = 10, Vec3 position = {});
    // A floor object with a renderer, a box collider, a scale parent and four faces.
    Floor* AddFloor(const char* name, Transform* parent);
    // A roster of `count` contestants (index k at position k), each with a crowd parent.
    std::vector<Gameplay::ContestantBase::Contestant*> AddRoster(int count);

    void Step(int frames = 1);
    void StepSeconds(float seconds);
};

// The capture effects currently under a floor's scale parent, oldest first.
std::vector<FloorAnimation*> EffectsOn(const Floor& floor);
// Flags below a roof (live ones, including those about to be destroyed this frame).
std::vector<Flag*> FlagsOn(const Floor& roof);

} // namespace MapTest
