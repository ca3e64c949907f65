/*
 * Forwards movement, jump, landing and shooting calls to the animator by hashed parameter, while
 * SetShooting sets a target weight that Update approaches frame by frame.
 */
#include "ragdolls/RagdollAnimationController.h"

#include "platform/core/FieldCodec.h"
#include "platform/core/Time.h"

#include <algorithm>

namespace Gameplay::RagdollBase::Controllers {

void RagdollAnimationController::SetMoving(bool isMoving) {
    if (animator)
        animator->SetBool(isMovingParam, isMoving);
}

void RagdollAnimationController::TriggerJump() {
    if (animator)
        animator->SetTrigger(jumpTriggerParam);
}

void RagdollAnimationController::TriggerLand() {
    if (animator)
        animator->SetTrigger(landTriggerParam);
}

void RagdollAnimationController::SetShooting(bool isShooting) {
    // Stored even without an animator, so the blend still runs and one assigned later gets the
    // current weight.
    targetShootingLayerWeight = isShooting ? 1.0f : 0.0f;
    if (animator)
        animator->SetTrigger(isShooting ? shootParam : shootEndParam);
}

void RagdollAnimationController::Update() {
    // The clamp prevents overshoot: speed 5 and a 0.5 s frame give 2.5, cut to 1, which lands on
    // the target.
    const float t = std::clamp(Platform::Time::deltaTime() * shootingTransitionSpeed, 0.0f, 1.0f);
    // Covers a share of the remaining gap: with t at 0.25, 0 goes to 0.25, then 0.4375.
    shootingLayerWeight = shootingLayerWeight + (targetShootingLayerWeight - shootingLayerWeight) * t;
    if (animator)
        animator->SetLayerWeight(shootingLayerIndex, shootingLayerWeight);
}

} // namespace Gameplay::RagdollBase::Controllers

TT_COMPONENT(Gameplay::RagdollBase::Controllers::RagdollAnimationController) {
    using Gameplay::RagdollBase::Controllers::RagdollAnimationController;
    type.Field("animator", &RagdollAnimationController::animator);
    type.FieldAtLeast("shootingTransitionSpeed", &RagdollAnimationController::shootingTransitionSpeed, 0.0f);
}
