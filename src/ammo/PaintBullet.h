#pragma once
// A paint bullet: a copy of the bullet template tinted in the throwing contestant's bullet
// colour. It waits hidden in the hand until thrown, then flies in a straight line and captures
// exactly the floor it was thrown at when it reaches it, leaving a paint splash. A bullet that
// never meets its floor is removed after maxFlightTime without painting anything, and its
// floor's claim is released.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Rgba8.h"
#include "platform/core/Vec3.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

namespace Gameplay::MapBase::Buildings {
class Floor;
}

namespace Gameplay::Shooting {

class PaintBullet : public Platform::Component {
public:
    // The contestant whose paint this is.
    int ContestantIndex() const { return contestantIndex_; }
    // The bullet's body and its rigid body (template data).
    Platform::Ref<Platform::MeshRenderer> meshRenderer;
    Platform::Ref<Platform::Rigidbody> rb;
    // Seconds of flight after which a bullet that met nothing is removed (template data).
    float maxFlightTime = 4.0f;

    // Gives the bullet its contestant, its colour and the only floor it can hit.
    void Prepare(int contestantIndex, Platform::Rgba8 color, MapBase::Buildings::Floor& target);
    // Leaves the hand: detached, keeping its world pose, and flying along dir at speed.
    void ShootBullet(Platform::Vec3 dir, float speed);

    bool CanHit() const { return canHit; }
    bool Hit() const { return hit; }
    MapBase::Buildings::Floor* Target() const { return target.Get(); }

    void OnTriggerEnter(Platform::Collider& other) override;
    // A thrown bullet removed without having hit gives its floor's claim back.
    void OnDestroy() override;
    // Catches a flight that began inside its floor's volume and so never entered it.
    void OnTriggerExit(Platform::Collider& other) override;

private:
    // True when `other` belongs to the target floor and the bullet may paint it now.
    bool IsTargetHit(Platform::Collider& other) const;
    void HitTarget();
    // Leaves a splash in the contestant's particle colour where the bullet is.
    void DestroyAnimation();

    int contestantIndex_ = -1;
    bool hit = false;
    bool canHit = false;
    // Exactly the player's bullets play a light haptic impact when they hit.
    bool tapticEnabled = false;
    Platform::Ref<MapBase::Buildings::Floor> target;
};

} // namespace Gameplay::Shooting
