/*
 * Declares the player controller's scene fields through its base and adds none.
 */
#include "ragdolls/PlayerRagdollController.h"

TT_COMPONENT(Gameplay::RagdollBase::Controllers::PlayerRagdollController) {
    Gameplay::RagdollBase::Controllers::RagdollController::DeclareFields(type);
}
