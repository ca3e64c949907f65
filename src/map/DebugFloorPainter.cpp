/*
 * Drives the ordinary paint-hit path of floors without any bullets. Both the first-frame showcase
 * and the key press end in PaintFloorFor, which finds a floor the contestant hasn't claimed and
 * reports a hit on it. The key press keeps its own turn counters, which the showcase leaves alone.
 */
#include "map/DebugFloorPainter.h"

#include "map/Building.h"
#include "map/Floor.h"
#include "map/MapManager.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Input.h"

namespace Gameplay::MapBase {

using Buildings::Building;
using Buildings::Floor;

void DebugFloorPainter::Update() {
    if (!started_) {
        started_ = true;
        PaintOnStart();
    }
    // F5 changes the score, so it is a debugging aid only while the debug view is on, never a
    // key of ordinary play.
    if (Platform::DebugDraw::ViewOn() && Platform::Input::KeyPressedThisFrame(Platform::Key::F5))
        PaintNext();
}

void DebugFloorPainter::PaintOnStart() {
    if (!map)
        return;
    const int buildingCount = static_cast<int>(map->buildings.size());
    if (paintOnStart > 0 && buildingCount > 0) {
        for (int c = 0; c < contestantCount; ++c) {
            // With 5 buildings and a stride of 3, contestant 2 starts on building 6 % 5 = 1.
            // PaintFloorFor returns the building it used, so the contestant stays there until it
            // has no floor left; -1 ends the loop.
            int at = (c * startBuildingStride) % buildingCount;
            for (int i = 0; i < paintOnStart && at >= 0; ++i)
                at = PaintFloorFor(c, at);
        }
    }
    if (fadeBuildingOnStart >= 0 && fadeBuildingOnStart < buildingCount) {
        Building* b = map->buildings[static_cast<std::size_t>(fadeBuildingOnStart)].Get();
        if (b && !b->IsFaded())
            b->FadeOut();
    }
}

Floor* DebugFloorPainter::PaintNext() {
    if (!map || map->buildings.empty() || contestantCount < 1)
        return nullptr;
    const int c = nextContestant_;
    // The turn passes on even if this contestant finds no floor, so one who holds everything can't
    // block the others. The building counter moves only after a success.
    nextContestant_ = (nextContestant_ + 1) % contestantCount;
    const int used = PaintFloorFor(c, nextBuilding_);
    if (used < 0)
        return nullptr;
    nextBuilding_ = (used + 1) % static_cast<int>(map->buildings.size());
    return lastPainted_.Get();
}

int DebugFloorPainter::PaintFloorFor(int contestantIndex, int firstBuilding) {
    if (!map || map->buildings.empty() || contestantIndex < 0)
        return -1;
    EnsureCounts();
    const int n = static_cast<int>(map->buildings.size());
    for (int k = 0; k < n; ++k) {
        // Wraps any start index, negative ones included: with n = 4 and firstBuilding = -1, the
        // search visits 3, 0, 1, 2.
        const int at = ((firstBuilding % n) + n + k) % n;
        Building* b = map->buildings[static_cast<std::size_t>(at)].Get();
        if (!b)
            continue;
        const auto available = b->GetAvailableFloors(contestantIndex);
        if (available.empty())
            continue;
        Floor* floor = &*available.front();
        lastPainted_.Reset(floor);
        // The hit also sets the floor's claim, so the next search for this contestant skips it.
        floor->OnAmmoHit(contestantIndex);
        return at;
    }
    return -1;
}

// Initialize zeroes the whole table, so it is called only when the table is too short; counts in a
// table that is long enough survive.
void DebugFloorPainter::EnsureCounts() {
    if (static_cast<int>(map->floorCountsByContestantIndex.size()) < contestantCount)
        map->Initialize(contestantCount);
}

} // namespace Gameplay::MapBase

TT_COMPONENT(Gameplay::MapBase::DebugFloorPainter) {
    using P = Gameplay::MapBase::DebugFloorPainter;
    type.Field("map", &P::map);
    type.Field("contestantCount", &P::contestantCount, 1, 16);
    type.Field("paintOnStart", &P::paintOnStart, 0, 10);
    type.Field("startBuildingStride", &P::startBuildingStride, 0, 64);
    type.Field("fadeBuildingOnStart", &P::fadeBuildingOnStart, -1, 64);
}
