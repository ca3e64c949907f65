#include "contestants/ContestantManager.h"

#include "contestants/Contestant.h"
#include "map/MapManager.h"
#include "platform/core/FieldCodec.h"

namespace Gameplay::ContestantBase {

void ContestantManager::Awake() {
    instance = this;
}

void ContestantManager::Start() {
    if (MapBase::MapManager* map = MapBase::MapManager::instance.Get())
        map->Initialize(static_cast<int>(contestans.size()));
}

void ContestantManager::ActivateContestants() {
    for (const auto& contestant : contestans)
        if (contestant)
            contestant->Activate();
}

} // namespace Gameplay::ContestantBase

TT_COMPONENT(Gameplay::ContestantBase::ContestantManager) {
    using Gameplay::ContestantBase::ContestantManager;
    type.Field("contestans", &ContestantManager::contestans);
    type.Operation("ActivateContestants", &ContestantManager::ActivateContestants);
}
