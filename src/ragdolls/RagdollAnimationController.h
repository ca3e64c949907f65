#pragma once
// Passes a character's state to its animator as named parameters and blends the throwing arm's
// layer in while the character throws and out when its crowd stops shooting.
#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Gameplay::RagdollBase::Controllers {

class RagdollAnimationController : public Platform::Component {
public:
    Platform::Ref<Platform::Animator> animator;
    // Rate of the shooting layer blend per second (scene data).
    float shootingTransitionSpeed = 0.0f;
    float shootingLayerWeight = 0.0f;
    float targetShootingLayerWeight = 0.0f;

    const int isMovingParam = Platform::Animator::StringToHash("isMoving");
    const int jumpTriggerParam = Platform::Animator::StringToHash("Jump");
    const int landTriggerParam = Platform::Animator::StringToHash("Land");
    const int shootParam = Platform::Animator::StringToHash("Shoot");
    const int shootEndParam = Platform::Animator::StringToHash("EndShooting");
    const int shootingLayerIndex = 1;

    void SetMoving(bool isMoving);
    void TriggerJump();
    void TriggerLand();
    // True: the layer blends towards 1 and "Shoot" fires; false: towards 0 and "EndShooting".
    void SetShooting(bool isShooting);

    // Every frame: one step of the layer blend, written to the animator even at its target.
    void Update() override;
};

} // namespace Gameplay::RagdollBase::Controllers
