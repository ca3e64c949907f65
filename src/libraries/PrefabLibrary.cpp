#include "libraries/PrefabLibrary.h"

#include "map/Flag.h"
#include "map/FloorAnimation.h"
#include "platform/core/FieldCodec.h"
#include "ragdolls/FollowerRagdoll.h"

namespace Libraries {

void PrefabLibrary::Awake() {
    instance = this;
}

} // namespace Libraries

TT_COMPONENT(Libraries::PrefabLibrary) {
    using Libraries::PrefabLibrary;
    type.Field("paintAmmoPrefab", &PrefabLibrary::paintAmmoPrefab);
    type.Field("bullet", &PrefabLibrary::bullet);
    type.Field("floorCaptureAnimation", &PrefabLibrary::floorCaptureAnimation);
    type.Field("contestantRank", &PrefabLibrary::contestantRank);
    type.Field("followerRagdoll", &PrefabLibrary::followerRagdoll);
    type.Field("bulletExp", &PrefabLibrary::bulletExp);
    type.Field("flag", &PrefabLibrary::flag);
}
