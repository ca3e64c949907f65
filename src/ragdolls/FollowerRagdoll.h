#pragma once
// A character of a crowd other than its leader, also a neutral character waiting on a roof until
// a contestant captures the building. It keeps the base handling of pickups and passes its
// movement to its controller. A released neutral character jumps from the roof on a ballistic
// arc towards its new crowd and joins it when it lands on the ground. Inside a building's
// shooting area a follower faces the building, like its leader.
#include "platform/core/Ref.h"
#include "platform/core/Vec3.h"
#include "platform/physics/Rigidbody.h"
#include "ragdolls/FollowerRagdollController.h"
#include "ragdolls/Ragdoll.h"

#include <array>

namespace Gameplay::MapBase::Buildings {
class Building;
}
namespace Platform {
class Collider;
}

namespace Gameplay::RagdollBase {

class FollowerRagdoll : public Ragdoll {
public:
    Platform::Ref<Controllers::FollowerRagdollController> followerRagdollController;
    Platform::Ref<Platform::Rigidbody> rb;
    // From the launch until the landing.
    bool onAir = false;
    static constexpr float moveAnimationTresholdSquared = 0.01f;
    // Drag of a landed follower, so that the jump's horizontal speed dies away.
    static constexpr float landedDrag = 2.0f;
    // The tag of the colliders a jump may land on.
    static constexpr const char* groundTag = "Ground";

    // The movement, of any length; the moving flag is on while its squared length exceeds
    // moveAnimationTresholdSquared.
    void MoveRagdoll(Platform::Vec3 moveVector);
    void RotateRagdoll(Platform::Vec3 rotationVector);
    // Jumps towards `target` (the crowd's middle), rising `heigth` above the start, and lands
    // half the horizontal distance again beyond it, at the target's height. From a roof, an arc
    // that would come back down onto the building (a crowd standing close to it) is aimed
    // further out, along the way from the building's axis to the target, just far enough that
    // the character is clear of the building when it falls past the roof's height; every other
    // jump keeps its aim.
    void LaunchTowards(Platform::Vec3 target, float heigth);
    // Called by the building for each character it places on its roof: the roof it waits on and
    // the radius around the roof's centre, in world units, that holds every floor of the building.
    void WaitOnRoof(Platform::Transform& roof, float footprintRadius);

    // Landing: only "Ground" ends a jump.
    void OnCollisionEnter(const Platform::Collision& collision) override;
    // Inside a building's shooting area: faces the building's second floor.
    void OnTriggerEnter(Platform::Collider& other) override;
    void OnTriggerStay(Platform::Collider& other) override;
    void OnTriggerExit(Platform::Collider& other) override;

private:
    // The velocity that rises `heigth` above the follower and comes down on `target` at constant
    // horizontal speed. Inputs the arc cannot meet (see the source) are brought within reach.
    Platform::Vec3 CalculateLaunchVelocity(Platform::Vec3 target, float heigth) const;
    // The aim of a jump from the roof that clears the building (see LaunchTowards).
    Platform::Vec3 ClearOfBuilding(Platform::Vec3 target, Platform::Vec3 aim, float heigth) const;
    void Land();
    void OnLand();

    Platform::Ref<Platform::GameObject> roof_;
    float footprintRadius_ = 0.0f;

    // The triggers the follower is in, each with its building (none for anything but a
    // shooting area), found once when the follower meets the trigger and forgotten when it
    // leaves: a stay each step then costs a short look-up instead of a search of components.
    // A destroyed trigger's entry reads as none and makes room when room is needed.
    struct Touch {
        Platform::Ref<Platform::Collider> trigger;
        Platform::Ref<MapBase::Buildings::Building> building;
    };
    static constexpr int kMaxTouches = 8;
    std::array<Touch, kMaxTouches> touches_{};
    int touchCount_ = 0;
    MapBase::Buildings::Building* BuildingOf(Platform::Collider& trigger);
};

} // namespace Gameplay::RagdollBase
