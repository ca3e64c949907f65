/*
 * Connects the shared contestant behaviour to the player's own motor and ammo display. Both
 * references are optional: a missing one skips only its own step.
 */
#include "contestants/Player.h"

#include "contestants/AmmoDistributor.h"
#include "control/FollowersMotor.h"
#include "control/PlayerMotor.h"
#include "map/Building.h"
#include "presentation/AmmoBubble.h"
#include "ragdolls/FollowerRagdoll.h"

namespace Gameplay::ContestantBase {

void Player::Activate() {
    if (playerMotor)
        playerMotor->SetEnabled(true);
}

void Player::OnAmmoCountChanged() {
    if (ammoBubble)
        ammoBubble->UpdateCount(TotalAmmo());
}

void Player::OnPaintAmmoCollected(Shooting::PaintAmmo& paintAmmo, RagdollBase::Ragdoll& collectorRagdoll) {
    // The base handling runs first, so the test below sees the state it leaves.
    Contestant::OnPaintAmmoCollected(paintAmmo, collectorRagdoll);
    // With no building attacked yet there is nothing to resume, and a shooting already running is
    // left alone.
    if (leaderRagdoll && leaderRagdoll->IsInsideShootingArea() && !IsShooting() && lastAttackedBuilding)
        StartShooting(*lastAttackedBuilding);
}

} // namespace Gameplay::ContestantBase

TT_COMPONENT(Gameplay::ContestantBase::Player) {
    using Gameplay::ContestantBase::Player;
    Player::DeclareFields(type);
    type.Field("playerMotor", &Player::playerMotor);
    type.Field("ammoBubble", &Player::ammoBubble);
}
