#include "ragdolls/RagdollController.h"

#include "platform/core/Quat.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <algorithm>

namespace Gameplay::RagdollBase::Controllers {

void RagdollController::SetMoveVector(Platform::Vec3 vector) {
    moveVector = vector;
    if (!overrideRotation)
        rotationVector = vector;
}

void RagdollController::SetRotationVector(Platform::Vec3 vector) {
    rotationVector = vector;
}

void RagdollController::SetRotationOverride(bool value) {
    overrideRotation = value;
}

void RagdollController::Rotate() {
    if (rotationVector == Platform::Vec3::Zero())
        return;
    const Platform::Quat target = Platform::Quat::LookRotation(rotationVector);
    const float t = std::clamp(Platform::Time::deltaTime() * rotateSpeed, 0.0f, 1.0f);
    transform().SetRotation(Platform::Quat::Lerp(transform().rotation(), target, t));
}

void RagdollController::Move() {
    if (!rb)
        return;
    const Platform::Vec3 p = rb->position();
    rb->MovePosition(p + (moveVector * moveSpeed) * Platform::Time::fixedDeltaTime());
}

} // namespace Gameplay::RagdollBase::Controllers
