/*
 * Declares the opponent controller's scene fields through its base and adds none.
 */
#include "ragdolls/OpponentRagdollController.h"

TT_COMPONENT(Gameplay::RagdollBase::Controllers::OpponentRagdollController) {
    Gameplay::RagdollBase::Controllers::RagdollController::DeclareFields(type);
}
