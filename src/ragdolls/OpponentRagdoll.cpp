/*
 * Passes movement and facing on to the leader's controller and turns physics contacts into
 * directions for the motor. Entering a building's area and hitting the border both end in
 * OnRestrictedAreaEnter with a flat vector. Enter and exit also keep the base's list of areas,
 * which decides when the contestant hears that the leader is out.
 */
#include "ragdolls/OpponentRagdoll.h"

#include "contestants/Contestant.h"
#include "control/OpponentMotor.h"
#include "map/Building.h"
#include "platform/physics/Collider.h"

namespace Gameplay::RagdollBase {

void OpponentRagdoll::OnTriggerEnter(Platform::Collider& other) {
    Ragdoll::OnTriggerEnter(other);
    auto* building = other.gameObject().GetComponent<MapBase::Buildings::Building>();
    if (!building)
        return;
    // Points from the building's origin to the leader, height dropped: a leader at x 5, z 2 and a
    // building at x 3, z 2 give {2, 0, 0}.
    const Platform::Vec3 p = transform().position();
    const Platform::Vec3 b = other.gameObject().transform().position();
    if (opponentMotor)
        opponentMotor->OnRestrictedAreaEnter({p.x - b.x, 0.0f, p.z - b.z});
    EnterShootingArea(*building);
}

void OpponentRagdoll::OnTriggerExit(Platform::Collider& other) {
    auto* building = other.gameObject().GetComponent<MapBase::Buildings::Building>();
    if (!building)
        return;
    // Still inside a neighbour's overlapping area: the building attacked there is kept.
    if (LeaveShootingArea(*building))
        return;
    // Reached only once no area is left, so crossing between overlapping areas sends no report.
    if (contestant)
        contestant->OnLeaderRagdollExitBuilding();
}

void OpponentRagdoll::OnCollisionEnter(const Platform::Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->CompareTag(mapBorderTag))
        return;
    // The direction is the border object's own forward axis, not the contact point, so its
    // orientation in the scene matters.
    const Platform::Vec3 f = collision.gameObject->transform().forward();
    if (opponentMotor)
        opponentMotor->OnRestrictedAreaEnter({f.x, 0.0f, f.z});
}

void OpponentRagdoll::MoveRagdoll(Platform::Vec3 moveVector) {
    if (opponentRagdollController)
        opponentRagdollController->SetMoveVector(moveVector);
    if (ragdollAnimationController)
        ragdollAnimationController->SetMoving(IsMoving(moveVector));
}

void OpponentRagdoll::RotateRagdoll(Platform::Vec3 rotationVector) {
    if (!opponentRagdollController)
        return;
    opponentRagdollController->SetRotationOverride(true);
    opponentRagdollController->SetRotationVector(rotationVector);
}

void OpponentRagdoll::AttackBuilding(MapBase::Buildings::Building& building) {
    if (contestant)
        contestant->StartShooting(building);
}

} // namespace Gameplay::RagdollBase

TT_COMPONENT(Gameplay::RagdollBase::OpponentRagdoll) {
    using Gameplay::RagdollBase::OpponentRagdoll;
    // T is deduced from type as OpponentRagdoll, so the inherited fields are declared as this
    // class's members.
    OpponentRagdoll::DeclareFields(type);
    type.Field("opponentRagdollController", &OpponentRagdoll::opponentRagdollController);
    type.Field("opponentMotor", &OpponentRagdoll::opponentMotor);
}
