#pragma once
// Stacks a building's floors at start-up: the scene holds a ground floor and a top floor; the
// creator fixes the count (optionally at random), copies the ground floor for the floors in
// between and places floor i i steps higher and i steps further turned than floor 0.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

#include <vector>

namespace Gameplay::MapBase::Buildings {

class Floor;

class BuildingCreator : public Platform::Component {
public:
    bool randomizeFloorCount = false;
    int floorCount = 1;
    float offsetBetweenFloors = 0;
    float angleBetweenFloors = 0; // degrees about the vertical axis

    // The floors from bottom to top; afterwards floorCount is the number made.
    std::vector<Platform::Ref<Floor>> CreateFloors(Floor& groundFloor, Floor& topFloor);
    // Size of a building's neutral crowd for its number of floors.
    static int GetRagdollCount(int floorCount);

private:
    void RandomizeFloorCount();
    void AdjustFloorPositionAndRotation(Platform::Transform& floor, int floorIndex) const;
};

} // namespace Gameplay::MapBase::Buildings
