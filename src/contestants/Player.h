#pragma once
// The human contestant: its leader is steered by the player motor, its paint total shows in the
// ammo bubble, and it resumes shooting by itself when it collects paint while its leader still
// stands in a shooting area.
#include "contestants/Contestant.h"

class AmmoBubble;
namespace Gameplay::Motors {
class PlayerMotor;
}

namespace Gameplay::ContestantBase {

class Player : public Contestant {
public:
    // Disabled in the scene until the match starts.
    Platform::Ref<Motors::PlayerMotor> playerMotor;
    Platform::Ref<AmmoBubble> ammoBubble;

    // Enables the player motor: from now on the joystick steers the leader.
    void Activate() override;
    // Shows TotalAmmo in the bubble.
    void OnAmmoCountChanged() override;
    // As every contestant, then a shooting resumed at the last attacked building when the leader
    // stands in a shooting area and no shooting runs.
    void OnPaintAmmoCollected(Shooting::PaintAmmo& paintAmmo,
                              RagdollBase::Ragdoll& collectorRagdoll) override;
};

} // namespace Gameplay::ContestantBase
