/*
 * Keeps a running count of floors per contestant, updated from each floor notice instead of
 * recounting the map. Start builds the floors and fixes the total, Initialize sizes and zeroes the
 * table, and GetPercentage divides one by the other.
 */
#include "map/MapManager.h"

#include "map/Building.h"
#include "map/Floor.h"
#include "platform/core/FieldCodec.h"

namespace Gameplay::MapBase {

void MapManager::Awake() {
    instance = this;
}

void MapManager::Start() {
    for (const auto& building : buildings) {
        building->Initialize();
        // Read after Initialize: a building of random height draws its count there.
        totalFloorCount += building->GetFloorCount();
    }
}

void MapManager::OnEnable() {
    Buildings::Floor::onFloorCaptured.Subscribe(this, &MapManager::OnFloorCaptured);
}

void MapManager::OnDisable() {
    Buildings::Floor::onFloorCaptured.Unsubscribe(this, &MapManager::OnFloorCaptured);
}

// Discards all earlier counts; a negative count gives an empty table.
void MapManager::Initialize(int contestantCount) {
    floorCountsByContestantIndex.assign(static_cast<std::size_t>(contestantCount < 0 ? 0 : contestantCount),
                                        0);
}

void MapManager::OnFloorCaptured(int oldOwner, int newOwner) {
    // Indices outside the roster are not counted (they would write past the table).
    const auto inTable = [this](int i) {
        return i >= 0 && static_cast<std::size_t>(i) < floorCountsByContestantIndex.size();
    };
    // A floor's first paint arrives with old owner -1, so only the painter's count changes.
    // Repainting one's own floor subtracts and adds one, leaving the count as it was.
    if (inTable(oldOwner))
        --floorCountsByContestantIndex[static_cast<std::size_t>(oldOwner)];
    if (inTable(newOwner))
        ++floorCountsByContestantIndex[static_cast<std::size_t>(newOwner)];
    if (!OnPercentagesUpdated.Empty())
        OnPercentagesUpdated();
}

// A fraction, not a number out of 100: 3 of 12 floors give 0.25. Unknown contestants get 0, as
// does everyone while the total is still 0, which also avoids dividing by zero.
float MapManager::GetPercentage(int contestantIndex) const {
    if (contestantIndex < 0 ||
        static_cast<std::size_t>(contestantIndex) >= floorCountsByContestantIndex.size() ||
        totalFloorCount == 0)
        return 0.0f;
    return static_cast<float>(floorCountsByContestantIndex[static_cast<std::size_t>(contestantIndex)]) /
           static_cast<float>(totalFloorCount);
}

} // namespace Gameplay::MapBase

TT_COMPONENT(Gameplay::MapBase::MapManager) {
    using Gameplay::MapBase::MapManager;
    type.Field("buildings", &MapManager::buildings).Required();
}
