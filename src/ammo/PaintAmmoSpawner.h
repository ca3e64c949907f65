#pragma once
// Puts paint pickups on the map: a fixed number per contestant at random points of the game
// area on the first frame, then one replacement in a ring around a contestant's leader for every
// pickup that contestant collects. Every point is snapped to the navigation mesh, restricted to
// the ground outside the buildings' shooting areas, and laid at height 0.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vec3.h"

#include <string_view>
#include <vector>

namespace Libraries {
class PrefabLibrary;
}
namespace Gameplay::ContestantBase {
class Contestant;
}

namespace Gameplay::MapBase {

class PaintAmmoSpawner : public Platform::Component {
public:
    // Start pickups of each contestant after the first of the roster, and of the player.
    int startAmmoPerContestant = 5;
    int startAmmoForPlayer = 5;
    // The ring around a leader where replacements go; the outer radius is also the search
    // distance of their snapping.
    float spawnInnerCircleRadius = 5.0f;
    float spawnOuterCircleRadius = 12.0f;
    // Opposite corners of the game area; only x and z are read.
    Platform::Vec3 spawnAreaMin{};
    Platform::Vec3 spawnAreaMax{};

    static constexpr std::string_view notBuildingAreaName = "Not Building Trigger Area";
    // Search distance of the snapping of start pickups.
    static constexpr float maxBuildingRadius = 5.0f;

    void Start() override;
    void OnDestroy() override;

    // The mask the spawner samples with (0 when the scene has no such area).
    int NotBuildingAreaMask() const { return notBuildingAreaMask; }

private:
    void SpawnStartAmmo(const std::vector<Platform::Ref<ContestantBase::Contestant>>& contestants);
    void SpawnStartAmmoForContestant(ContestantBase::Contestant& contestant, int count);
    bool TryGetRandomSpawnPositionInGameArea(Platform::Vec3& spawnPosition);
    Platform::Vec3 GetRandomPositionInGameArea();
    void OnContestantCollectedAmmo(ContestantBase::Contestant& contestant);
    void SpawnRuntimeAmmoForContestant(ContestantBase::Contestant& contestant, int count);
    bool TryGetRandomSpawnPositionInRange(Platform::Vec3 center, Platform::Vec3& spawnPosition);
    Platform::Vec3 GetRandomPositionBetweenInnerAndOuterCircles(Platform::Vec3 center);
    // A copy of the pickup template at `position`, under the spawner, in the contestant's colour.
    void SpawnAmmo(ContestantBase::Contestant& contestant, Platform::Vec3 position);

    Platform::Ref<Libraries::PrefabLibrary> prefabLibrary;
    int notBuildingAreaMask = 0;
    // The contestants subscribed to, so that the spawner can leave them when it goes.
    std::vector<Platform::Ref<ContestantBase::Contestant>> subscribed_;
};

} // namespace Gameplay::MapBase
