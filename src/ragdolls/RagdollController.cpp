/*
 * Turns the character and moves its body from stored vectors; the setters only store, so a call
 * shows at the next Rotate or Move.
 */
#include "ragdolls/RagdollController.h"

#include "platform/core/Quat.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <cstring>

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
    // A zero vector has no direction, so the character keeps its rotation.
    if (rotationVector == Platform::Vec3::Zero())
        return;
    // Compares bytes, so even 0 turning into -0 rebuilds the cached target; hasLook_ forces the
    // first build.
    if (!hasLook_ || std::memcmp(&lookVector_, &rotationVector, sizeof rotationVector) != 0) {
        lookVector_ = rotationVector;
        lookTarget_ = Platform::Quat::LookRotation(rotationVector);
        hasLook_ = true;
    }
    const Platform::Quat target = lookTarget_;
    const float t = std::clamp(Platform::Time::deltaTime() * rotateSpeed, 0.0f, 1.0f);
    transform().SetRotation(Platform::Quat::Lerp(transform().rotation(), target, t));
}

void RagdollController::Move() {
    if (!rb)
        return;
    const Platform::Vec3 p = rb->position();
    // At speed 5, vector length 1 and a 0.02 s step, this asks for 0.1 units.
    rb->MovePosition(p + (moveVector * moveSpeed) * Platform::Time::fixedDeltaTime());
}

} // namespace Gameplay::RagdollBase::Controllers
