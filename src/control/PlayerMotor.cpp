/*
 * Each frame reads the joystick's two axes, turns them by the view's yaw and hands the resulting
 * ground direction to the ragdoll; facing takes a separate path, straight through SetRotation.
 */
#include "control/PlayerMotor.h"

#include "platform/core/FieldCodec.h"
#include "platform/core/Trig.h"
#include "ragdolls/PlayerRagdoll.h"

#include <cmath>
#include <numbers>

namespace Gameplay::Motors {

Platform::Vec3 PlayerMotor::StickToWorld(float h, float v, float cameraRotationYDeg) {
    // Direction only: normalised first (zero when centred), then turned about the vertical axis.
    const Platform::Vec3 d = Platform::Vec3{h, 0.0f, v}.Normalized();
    const float theta = cameraRotationYDeg * std::numbers::pi_v<float> / 180.0f;
    float s, c;
    Platform::Trig::SinCos(theta, s, c);
    // At a yaw of 90 degrees s is 1 and c is 0, so stick up, (0, 0, 1), becomes (1, 0, 0).
    return {d.x * c + d.z * s, 0.0f, -d.x * s + d.z * c};
}

void PlayerMotor::Update() {
    if (!playerRagdoll)
        return;
    // A missing joystick reads as centred, so MoveRagdoll is still called, with a zero direction.
    const float h = joystick ? joystick->Horizontal() : 0.0f;
    const float v = joystick ? joystick->Vertical() : 0.0f;
    playerRagdoll->MoveRagdoll(StickToWorld(h, v, cameraRotationY));
}

void PlayerMotor::SetRotation(Platform::Vec3 rotationVector) {
    if (playerRagdoll)
        playerRagdoll->RotateRagdoll(rotationVector);
}

} // namespace Gameplay::Motors

TT_COMPONENT(Gameplay::Motors::PlayerMotor) {
    using Gameplay::Motors::PlayerMotor;
    type.Field("joystick", &PlayerMotor::joystick);
    type.Field("playerRagdoll", &PlayerMotor::playerRagdoll);
    type.Field("cameraRotationY", &PlayerMotor::cameraRotationY);
}
