#include "control/OpponentMotor.h"

#include "platform/core/FieldCodec.h"
#include "ragdolls/OpponentRagdoll.h"

namespace Gameplay::Motors {

void OpponentMotor::OnRestrictedAreaEnter(Platform::Vec3 getAwayDirection) {
    lastGetAwayDirection_ = getAwayDirection;
}

} // namespace Gameplay::Motors

TT_COMPONENT(Gameplay::Motors::OpponentMotor) {
    using Gameplay::Motors::OpponentMotor;
    type.Field("opponentRagdoll", &OpponentMotor::opponentRagdoll);
}
