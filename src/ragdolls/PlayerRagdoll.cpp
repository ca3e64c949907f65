#include "ragdolls/PlayerRagdoll.h"

#include "contestants/Contestant.h"
#include "map/Building.h"
#include "map/Floor.h"
#include "platform/physics/Collider.h"

namespace Gameplay::RagdollBase {

namespace {

MapBase::Buildings::Building* BuildingOf(Platform::Collider& other) {
    return other.gameObject().GetComponent<MapBase::Buildings::Building>();
}

} // namespace

void PlayerRagdoll::Prepare(ContestantBase::Contestant& owner, Platform::Rgba8 color) {
    Ragdoll::Prepare(owner, color);
    SetAmmo(Ammo() + startAmmo);
    owner.SetTotalAmmo(owner.TotalAmmo() + startAmmo);
    owner.OnAmmoCountChanged();
    UpdateBackpack();
}

void PlayerRagdoll::OnTriggerEnter(Platform::Collider& other) {
    Ragdoll::OnTriggerEnter(other);
    if (MapBase::Buildings::Building* building = BuildingOf(other)) {
        if (contestant) {
            // Walking on into the next area while a run is under way at the first: that run
            // ends (its prepared throws still fly) so that no run goes on once the leader is gone.
            if (contestant->IsShooting())
                contestant->EndShooting(false);
            contestant->StartShooting(*building);
        }
        EnterShootingArea(*building);
    }
}

void PlayerRagdoll::OnTriggerStay(Platform::Collider& other) {
    const MapBase::Buildings::Building* building = BuildingOf(other);
    Platform::Vec3 facing;
    if (building && GetBuildingFacing(*building, facing))
        RotateRagdoll(facing);
}

void PlayerRagdoll::OnTriggerExit(Platform::Collider& other) {
    MapBase::Buildings::Building* left = BuildingOf(other);
    if (!left)
        return;
    if (MapBase::Buildings::Building* still = LeaveShootingArea(*left)) {
        // Still inside another building's area: the leader keeps facing and shooting there. Only
        // a run at the building it left is aborted, and the shooting moves to the one it is in.
        if (contestant && contestant->LastAttackedBuilding() == left) {
            contestant->EndShooting(true);
            contestant->StartShooting(*still);
        }
        return;
    }
    if (contestant)
        contestant->EndShooting(true);
    if (playerRagdollController)
        playerRagdollController->SetRotationOverride(false);
    insideShootingArea = false;
    if (contestant)
        contestant->OnLeaderRagdollExitBuilding();
}

void PlayerRagdoll::MoveRagdoll(Platform::Vec3 moveVector) {
    if (playerRagdollController)
        playerRagdollController->SetMoveVector(moveVector);
    if (ragdollAnimationController)
        ragdollAnimationController->SetMoving(IsMoving(moveVector));
}

void PlayerRagdoll::RotateRagdoll(Platform::Vec3 rotationVector) {
    if (!playerRagdollController)
        return;
    playerRagdollController->SetRotationOverride(true);
    playerRagdollController->SetRotationVector(rotationVector);
}

} // namespace Gameplay::RagdollBase

TT_COMPONENT(Gameplay::RagdollBase::PlayerRagdoll) {
    using Gameplay::RagdollBase::PlayerRagdoll;
    PlayerRagdoll::DeclareFields(type);
    type.Field("playerRagdollController", &PlayerRagdoll::playerRagdollController);
    type.Field("startAmmo", &PlayerRagdoll::startAmmo, 0, 10000);
}
