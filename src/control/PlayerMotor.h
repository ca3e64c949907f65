#pragma once
// Turns the on-screen joystick into the movement of the player's leader. The scene holds it
// disabled until the match starts.
//
// For now it carries its scene data and SetRotation. Later work adds the joystick and the
// steering step that every frame reads the stick, turns its direction by the camera's yaw and
// hands it to the leader.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vec3.h"

namespace Gameplay::RagdollBase {
class PlayerRagdoll;
}

namespace Gameplay::Motors {

class PlayerMotor : public Platform::Component {
public:
    Platform::Ref<RagdollBase::PlayerRagdoll> playerRagdoll;
    // Yaw of the view in degrees; stick directions are turned by it.
    float cameraRotationY = 0.0f;

    // The leader faces rotationVector regardless of its movement.
    void SetRotation(Platform::Vec3 rotationVector);
};

} // namespace Gameplay::Motors
