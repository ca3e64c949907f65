#include "control/PlayerMotor.h"

#include "platform/core/FieldCodec.h"
#include "ragdolls/PlayerRagdoll.h"

namespace Gameplay::Motors {

void PlayerMotor::SetRotation(Platform::Vec3 rotationVector) {
    if (playerRagdoll)
        playerRagdoll->RotateRagdoll(rotationVector);
}

} // namespace Gameplay::Motors

TT_COMPONENT(Gameplay::Motors::PlayerMotor) {
    using Gameplay::Motors::PlayerMotor;
    type.Field("playerRagdoll", &PlayerMotor::playerRagdoll);
    type.Field("cameraRotationY", &PlayerMotor::cameraRotationY);
}
