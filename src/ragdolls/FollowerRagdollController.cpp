/*
 * Declares the follower controller's scene fields through its base and adds none.
 */
#include "ragdolls/FollowerRagdollController.h"

TT_COMPONENT(Gameplay::RagdollBase::Controllers::FollowerRagdollController) {
    Gameplay::RagdollBase::Controllers::RagdollController::DeclareFields(type);
}
