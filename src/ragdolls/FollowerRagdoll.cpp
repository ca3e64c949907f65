#include "ragdolls/FollowerRagdoll.h"

#include "contestants/Contestant.h"
#include "platform/core/FieldCodec.h"

namespace Gameplay::RagdollBase {

void FollowerRagdoll::Prepare(ContestantBase::Contestant& owner, Platform::Rgba8 color) {
    contestant = &owner;
    if (meshRenderer)
        meshRenderer->material()->SetColor(Platform::RgbaF::From(color));
}

} // namespace Gameplay::RagdollBase

TT_COMPONENT(Gameplay::RagdollBase::FollowerRagdoll) {
    using Gameplay::RagdollBase::FollowerRagdoll;
    type.Field("meshRenderer", &FollowerRagdoll::meshRenderer);
    type.Field("ammoCollectPoint", &FollowerRagdoll::ammoCollectPoint);
    type.Field("rb", &FollowerRagdoll::rb);
}
