#pragma once
// The player's leader: the character the joystick steers and the crowd follows. It starts with
// a stock of paint, passes movement and facing to its controller, and is the player's shooting
// trigger: walking into a building's shooting area starts the shooting at that building, walking
// out aborts it, and while inside the leader keeps facing the building.
#include "ragdolls/PlayerRagdollController.h"
#include "ragdolls/Ragdoll.h"

namespace Gameplay::RagdollBase {

class PlayerRagdoll : public Ragdoll {
public:
    Platform::Ref<Controllers::PlayerRagdollController> playerRagdollController;
    // Paint carried at the start of the match.
    int startAmmo = 10;

    // The base preparation, then the start stock, counted for the contestant and shown at once.
    void Prepare(ContestantBase::Contestant& contestant, Platform::Rgba8 color) override;
    void OnTriggerEnter(Platform::Collider& other) override;
    void OnTriggerStay(Platform::Collider& other) override;
    void OnTriggerExit(Platform::Collider& other) override;

    // The movement (a unit vector or zero); the moving flag is on exactly for a non-zero vector.
    void MoveRagdoll(Platform::Vec3 moveVector);
    // Faces rotationVector regardless of the movement.
    void RotateRagdoll(Platform::Vec3 rotationVector);
};

} // namespace Gameplay::RagdollBase
