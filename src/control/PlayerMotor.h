#pragma once
// Turns the on-screen joystick into the movement of the player's leader: every frame the stick's
// direction, on the ground plane and turned by the yaw of the camera's view, goes to the leader
// as a unit vector (or the zero vector when the stick is centred); the stick's magnitude is not
// used. The scene holds the motor disabled until the match starts.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vec3.h"
#include "platform/ui/Joystick.h"

namespace Gameplay::RagdollBase {
class PlayerRagdoll;
}

namespace Gameplay::Motors {

class PlayerMotor : public Platform::Component {
public:
    Platform::Ref<Platform::Joystick> joystick;
    Platform::Ref<RagdollBase::PlayerRagdoll> playerRagdoll;
    // Yaw of the view in degrees; stick directions are turned by it.
    float cameraRotationY = 0.0f;

    // The steering step.
    void Update() override;

    // The leader faces rotationVector regardless of its movement.
    void SetRotation(Platform::Vec3 rotationVector);

    // The world direction for stick values (h, v) under a view turned by cameraRotationYDeg.
    static Platform::Vec3 StickToWorld(float h, float v, float cameraRotationYDeg);
};

} // namespace Gameplay::Motors
