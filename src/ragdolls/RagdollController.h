#pragma once
// The movement controller every character carries: it moves the character's rigid body along a
// stored movement vector in every physics step and turns the character smoothly towards a stored
// facing vector in every frame. PlayerRagdollController, OpponentRagdollController and
// FollowerRagdollController are this controller under the name of the character they serve.
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Quat.h"
#include "platform/core/Ref.h"
#include "platform/core/Vec3.h"
#include "platform/physics/Rigidbody.h"

namespace Gameplay::RagdollBase::Controllers {

class RagdollController : public Platform::Component {
public:
    // Units per second at a movement vector of length 1 (scene data).
    float moveSpeed = 0.0f;
    // Rate of the facing blend per second (scene data).
    float rotateSpeed = 0.0f;
    Platform::Ref<Platform::Rigidbody> rb;
    Platform::Vec3 moveVector{};
    Platform::Vec3 rotationVector{};
    // While true the facing keeps the last vector given by SetRotationVector.
    bool overrideRotation = false;

    // Stores the movement; the facing follows it unless overridden.
    void SetMoveVector(Platform::Vec3 moveVector);
    void SetRotationVector(Platform::Vec3 rotationVector);
    // Switching it off does not copy the movement into the facing: that waits for the next
    // SetMoveVector.
    void SetRotationOverride(bool overrideRotation);

    // Every frame: a step of the facing blend towards rotationVector.
    void Update() override { Rotate(); }
    // Every physics step: a move request along moveVector (a zero vector asks to stay put).
    void FixedUpdate() override { Move(); }

    void Rotate();
    void Move();

    // The scene-data declaration shared by the three controller classes.
    template <class T> static void DeclareFields(Platform::TypeBuilder<T>& type) {
        type.Field("moveSpeed", static_cast<float T::*>(&RagdollController::moveSpeed), 0, 1000);
        type.Field("rotateSpeed", static_cast<float T::*>(&RagdollController::rotateSpeed), 0, 1000);
        type.Field("rb", static_cast<Platform::Ref<Platform::Rigidbody> T::*>(&RagdollController::rb));
    }

private:
    // The facing last turned towards and its rotation: a crowd standing or walking straight
    // keeps its vector for many frames.
    Platform::Vec3 lookVector_{};
    Platform::Quat lookTarget_{};
    bool hasLook_ = false;
};

} // namespace Gameplay::RagdollBase::Controllers
