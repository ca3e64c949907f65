#include "contestants/Contestant.h"

#include "libraries/ColorLibrary.h"
#include "platform/core/FieldCodec.h"
#include "ragdolls/FollowerRagdoll.h"

namespace Gameplay::ContestantBase {

void Contestant::CaptureBuildingRagdolls(
    const std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>>& ragdolls) {
    for (const auto& ragdoll : ragdolls) {
        if (!ragdoll)
            continue;
        const Platform::Rgba8 color =
            Libraries::ColorLibrary::instance->GetColorDataByContestantIndex(contestantIndex).ragdollColor;
        ragdoll->Prepare(*this, color);
        joined_.push_back(ragdoll);
        if (ragdollsParent)
            ragdoll->transform().SetParent(&ragdollsParent->transform(), true);
    }
}

} // namespace Gameplay::ContestantBase

TT_COMPONENT(Gameplay::ContestantBase::Contestant) {
    using Gameplay::ContestantBase::Contestant;
    type.Field("contestantIndex", &Contestant::contestantIndex);
    type.Field("ragdollsParent", &Contestant::ragdollsParent);
}
