#pragma once
// A rigid body: the object (and the colliders on it and below it) is simulated by the physics
// world. Dynamic bodies write their pose to the Transform after every physics step; a change to
// the Transform made by game code between steps moves the body there (its velocity is kept).
// Kinematic bodies follow their Transform and push dynamic bodies without being pushed.
//
// The fields are the scene data and may be changed by game code at any time through the setters,
// which tell the physics world; it applies them at the next physics step.
#include "platform/core/Component.h"
#include "platform/core/Quat.h"
#include "platform/core/Vec3.h"

#include <cstdint>

namespace Platform {

class PhysicsWorld;
namespace PhysicsDetail {
struct RigidbodyFields;
}

class Rigidbody : public Component {
public:
    float mass() const { return mass_; } // > 0
    void SetMass(float m) {
        mass_ = m;
        Changed();
    }
    // Linear drag per second: v *= max(0, 1 - drag * dt) every step.
    float drag() const { return drag_; }
    void SetDrag(float d) { drag_ = d; } // read at every step
    // The same for the spin.
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d) { angularDrag_ = d; } // read at every step
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on) {
        useGravity_ = on;
        Changed();
    }
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool on) {
        isKinematic_ = on;
        Changed();
    }
    // The vertical position is locked (gravity and pushes included).
    bool freezePositionY() const { return freezePositionY_; }
    void SetFreezePositionY(bool on) {
        freezePositionY_ = on;
        Changed();
    }
    // The simulation never turns the body (game code still may).
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool on) {
        freezeRotation_ = on;
        Changed();
    }

    // Linear velocity of the simulation (move requests never change it).
    Vec3 velocity() const;
    // Non-finite velocities are ignored.
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 v);

    // Pose of the body's object as the simulation has it.
    Vec3 position() const;
    Quat rotation() const;

    // Asks the body to move to `target` during the current (or next) physics step. The move is
    // covered exactly on open ground and never changes the body's velocity: a request to stay
    // where it is leaves a flight untouched, and the body stops dead when the requests stop.
    // Static geometry still stops it, and it pushes (or is pushed by) other bodies. A vertical
    // lock keeps the height. The last request of a step wins; non-finite targets are ignored.
    void MovePosition(Vec3 target);
    // Turns the body to `rotation` at the next physics step.
    void MoveRotation(Quat rotation);

    // For drawing between physics steps: the pose of the body's object when the latest physics
    // step began (after game code's own moves) and when it ended, and the number of that step
    // (Time::fixedStepCount). Written by the world after every step; a body that was not in
    // the latest step keeps an older number. Game code reads the Transform, never these.
    struct StepPoses {
        Vec3 startPosition{}, endPosition{};
        Quat startRotation{}, endRotation{};
        std::uint64_t step = 0;
    };
    const StepPoses& stepPoses() const { return stepPoses_; }

    void OnEnable() override;
    void OnDisable() override;
    ~Rigidbody() override;

private:
    friend class PhysicsWorld;
    friend struct PhysicsDetail::RigidbodyFields;
    // Tells the physics world that a field changed (nothing while the body is not in one).
    void Changed();

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool freezePositionY_ = false;
    bool freezeRotation_ = false;
    void* slot_ = nullptr; // the physics world's record of this body while enabled
    // Values kept while the body is not in a world (set before it is enabled).
    Vec3 pendingVelocity_{};
    Vec3 pendingAngularVelocity_{};
    StepPoses stepPoses_;
};

} // namespace Platform
