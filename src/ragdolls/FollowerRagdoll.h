#pragma once
// A character of a crowd other than its leader, also a neutral character waiting on a roof until
// a contestant captures the building. It keeps the base handling of pickups and passes its
// movement to its controller.
//
// Later work adds the jump from the roof (gravity and the vertical lock released, a ballistic
// launch velocity, the jump and land animations, landing on "Ground") and the facing of a
// building while the follower stands in its shooting area. Until then LaunchTowards lands the
// character at once where its jump aims and it joins the crowd there.
#include "platform/physics/Rigidbody.h"
#include "ragdolls/FollowerRagdollController.h"
#include "ragdolls/Ragdoll.h"

namespace Gameplay::RagdollBase {

class FollowerRagdoll : public Ragdoll {
public:
    Platform::Ref<Controllers::FollowerRagdollController> followerRagdollController;
    Platform::Ref<Platform::Rigidbody> rb;
    bool onAir = false;
    static constexpr float moveAnimationTresholdSquared = 0.01f;

    // The movement, of any length; the moving flag is on while its squared length exceeds
    // moveAnimationTresholdSquared.
    void MoveRagdoll(Platform::Vec3 moveVector);
    void RotateRagdoll(Platform::Vec3 rotationVector);
    // Sends a character released by a captured building towards `target`, the crowd's middle.
    void LaunchTowards(Platform::Vec3 target, float heigth);
};

} // namespace Gameplay::RagdollBase
