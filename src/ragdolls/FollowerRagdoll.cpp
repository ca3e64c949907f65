#include "ragdolls/FollowerRagdoll.h"

#include "contestants/Contestant.h"

namespace Gameplay::RagdollBase {

void FollowerRagdoll::MoveRagdoll(Platform::Vec3 moveVector) {
    if (followerRagdollController)
        followerRagdollController->SetMoveVector(moveVector);
    if (ragdollAnimationController)
        ragdollAnimationController->SetMoving(moveVector.SqrMagnitude() > moveAnimationTresholdSquared);
}

void FollowerRagdoll::RotateRagdoll(Platform::Vec3 rotationVector) {
    if (!followerRagdollController)
        return;
    followerRagdollController->SetRotationOverride(true);
    followerRagdollController->SetRotationVector(rotationVector);
}

void FollowerRagdoll::LaunchTowards(Platform::Vec3 target, float /*heigth*/) {
    // The jump aims half the horizontal distance again beyond the target, at its height.
    const Platform::Vec3 p = transform().position();
    const Platform::Vec3 aim{target.x + 0.5f * (target.x - p.x), target.y,
                             target.z + 0.5f * (target.z - p.z)};
    transform().SetPosition(aim);
    if (contestant)
        contestant->AddRagdoll(*this);
    const Platform::Vec3 local = transform().localPosition();
    transform().SetLocalPosition({local.x, 0.0f, local.z});
}

} // namespace Gameplay::RagdollBase

TT_COMPONENT(Gameplay::RagdollBase::FollowerRagdoll) {
    using Gameplay::RagdollBase::FollowerRagdoll;
    FollowerRagdoll::DeclareFields(type);
    type.Field("followerRagdollController", &FollowerRagdoll::followerRagdollController);
    type.Field("rb", &FollowerRagdoll::rb);
}
