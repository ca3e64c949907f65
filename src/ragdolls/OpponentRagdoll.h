#pragma once
// The leader of a computer opponent. Its movement comes from the opponent motor and goes to its
// controller; it never starts shooting by walking in (the motor decides and calls
// AttackBuilding), and it reports to the motor the places to turn away from: a building's
// shooting area it walks into, and the map's border when it bumps into it.
#include "ragdolls/OpponentRagdollController.h"
#include "ragdolls/Ragdoll.h"

#include <string_view>

namespace Gameplay::Motors {
class OpponentMotor;
}
namespace Gameplay::MapBase::Buildings {
class Building;
}

namespace Gameplay::RagdollBase {

class OpponentRagdoll : public Ragdoll {
public:
    Platform::Ref<Controllers::OpponentRagdollController> opponentRagdollController;
    Platform::Ref<Motors::OpponentMotor> opponentMotor;
    static constexpr std::string_view mapBorderTag = "MapBorder";

    void OnTriggerEnter(Platform::Collider& other) override;
    void OnTriggerExit(Platform::Collider& other) override;
    void OnCollisionEnter(const Platform::Collision& collision) override;

    void MoveRagdoll(Platform::Vec3 moveVector);
    void RotateRagdoll(Platform::Vec3 rotationVector);
    // Starts the contestant's shooting at `building`.
    void AttackBuilding(MapBase::Buildings::Building& building);
};

} // namespace Gameplay::RagdollBase
