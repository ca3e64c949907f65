/*
 * Holds the scene's roster and passes its figures on to the map and the contestants. The
 * scene-data check ties each list position to a contestant index before anything is created. The
 * first frame then gives the map the roster's size, and the start of the match measures the
 * buildings before activating anyone.
 */
#include "contestants/ContestantManager.h"

#include "contestants/Contestant.h"
#include "libraries/ColorLibrary.h"
#include "map/Building.h"
#include "map/MapManager.h"
#include "platform/core/FieldCodec.h"

#include <algorithm>
#include <string>

namespace Gameplay::ContestantBase {

void ContestantManager::Awake() {
    instance = this;
}

void ContestantManager::Start() {
    if (MapBase::MapManager* map = MapBase::MapManager::instance.Get())
        map->Initialize(static_cast<int>(contestans.size()));
}

void ContestantManager::ActivateContestants() {
    // Every crowd can grow by every character still waiting on a roof: its lists get that room
    // now, before play, and so does each shooting run for the tallest building.
    std::size_t waiting = 0, floors = 0;
    // Without a map both figures stay 0 and the contestants are still activated.
    if (const MapBase::MapManager* map = MapBase::MapManager::instance.Get())
        for (const auto& building : map->buildings)
            if (building) {
                // Waiting characters add up over the buildings, while floors keep the largest
                // single count: buildings with 3 and 5 characters and 4 and 2 floors give 8 and 4.
                waiting += building->NeutralRagdollCount();
                floors = std::max(floors, building->Floors().size());
            }
    for (const auto& contestant : contestans)
        if (contestant) {
            // Each contestant gets the full total, not a share, because a single crowd might
            // collect every waiting character.
            contestant->ReserveCrowdRoom(waiting, floors);
            contestant->Activate();
        }
}

bool ContestantManager::CheckRoster(const ContestantManager& roster, Platform::DataCheck& check) {
    // Entry k is the contestant of index k. This also refuses a contestant listed twice and two
    // contestants sharing an index.
    for (std::size_t k = 0; k < roster.contestans.size(); ++k) {
        const Contestant& c = *roster.contestans[k];
        const std::string at = "contestans/" + std::to_string(k);
        // A contestant has one index, so a second listing must mismatch somewhere: contestant 1 at
        // entries 1 and 2 fails at "contestans/2".
        if (c.contestantIndex != static_cast<int>(k))
            return check.Fail(roster, at,
                              "expected the contestant of index " + std::to_string(k) + ", got contestant " +
                                  std::to_string(c.contestantIndex) + " (\"" + c.gameObject().name + "\")");
    }
    const Libraries::ColorLibrary* colours = check.Find<Libraries::ColorLibrary>();
    if (!colours)
        return check.Fail(
            roster, "", "expected a Libraries::ColorLibrary in the scene for the roster's colours, got none");
    // Entry 0 is the player and needs no opponent colour: a roster of 4 needs at least 3 entries,
    // and extra ones are accepted.
    const std::size_t opponents = roster.contestans.size() - 1;
    if (colours->opponentColorData.size() < opponents)
        return check.Fail(*colours, "opponentColorData",
                          "expected at least " + std::to_string(opponents) +
                              " entries (one for each opponent of the roster), got " +
                              std::to_string(colours->opponentColorData.size()));
    return true;
}

} // namespace Gameplay::ContestantBase

TT_COMPONENT(Gameplay::ContestantBase::ContestantManager) {
    using Gameplay::ContestantBase::ContestantManager;
    type.Field("contestans", &ContestantManager::contestans).Required();
    type.Check(&ContestantManager::CheckRoster);
    type.Operation("ActivateContestants", &ContestantManager::ActivateContestants);
}
