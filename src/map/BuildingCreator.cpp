/*
 * Turns the two floors the scene supplies into the whole stack and returns it ordered from bottom
 * to top. The count is settled first, because it decides whether the ground floor is dropped, kept
 * as it is or also copied. The roof is the last entry at every count, and each floor's place
 * follows from its index alone.
 */
#include "map/BuildingCreator.h"

#include "map/Floor.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Quat.h"
#include "platform/core/Random.h"

namespace Gameplay::MapBase::Buildings {

// With floorCount 5 the list is the ground floor, copies at indices 1 to 3 and the roof at index
// 4. The ground floor keeps its scene placement, so it has to stand where index 0 belongs.
std::vector<Platform::Ref<Floor>> BuildingCreator::CreateFloors(Floor& groundFloor, Floor& topFloor) {
    if (randomizeFloorCount)
        RandomizeFloorCount();
    std::vector<Platform::Ref<Floor>> floors;
    if (floorCount == 1) {
        // A one-floor building is its roof alone, where the scene put it.
        Platform::Destroy(&groundFloor.gameObject());
        floors.emplace_back(&topFloor);
    } else if (floorCount == 2) {
        floors.emplace_back(&groundFloor);
        floors.emplace_back(&topFloor);
        AdjustFloorPositionAndRotation(topFloor.transform(), 1);
    } else {
        floors.emplace_back(&groundFloor);
        for (int i = 1; i <= floorCount - 2; ++i) {
            // A whole copy: its own collider, renderer, faces and scale parent, no owner, no
            // subscribers (run-time state is not copied).
            Platform::GameObject* copy = Platform::Instantiate(groundFloor.gameObject(), &transform());
            floors.emplace_back(copy->GetComponent<Floor>());
            AdjustFloorPositionAndRotation(copy->transform(), i);
        }
        floors.emplace_back(&topFloor);
        AdjustFloorPositionAndRotation(topFloor.transform(), floorCount - 1);
    }
    return floors;
}

// Five floors give 1, six or seven give 2, eight or more give 3.
int BuildingCreator::GetRagdollCount(int floorCount) {
    if (floorCount <= 5)
        return 1;
    if (floorCount <= 7)
        return 2;
    return 3;
}

void BuildingCreator::RandomizeFloorCount() {
    // Overwrites the count from the scene; with a lower bound of 3, a random building has at least
    // one copied floor.
    floorCount = Platform::Random::Range(3, 9);
}

// Height and turn come from the index, not from the floor below, so the order of calls doesn't
// matter. With an offset of 2 and an angle of 10, floor 3 sits at height 6, turned 30 degrees.
void BuildingCreator::AdjustFloorPositionAndRotation(Platform::Transform& floor, int floorIndex) const {
    const float i = static_cast<float>(floorIndex);
    floor.SetLocalPosition({0, offsetBetweenFloors * i, 0});
    floor.SetLocalRotation(Platform::Quat::Euler(0, angleBetweenFloors * i, 0));
}

} // namespace Gameplay::MapBase::Buildings

TT_COMPONENT(Gameplay::MapBase::Buildings::BuildingCreator) {
    using Gameplay::MapBase::Buildings::BuildingCreator;
    type.Field("randomizeFloorCount", &BuildingCreator::randomizeFloorCount);
    type.Field("floorCount", &BuildingCreator::floorCount, 1, 10);
    type.Field("offsetBetweenFloors", &BuildingCreator::offsetBetweenFloors, 0, 100);
    type.Field("angleBetweenFloors", &BuildingCreator::angleBetweenFloors, -360, 360);
}
