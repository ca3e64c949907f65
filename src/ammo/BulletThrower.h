#pragma once
// Sits on every character's object, beside its animator: arms one paint bullet at a time in the
// character's hand, throws it when the throwing animation reaches its release point (the clip
// calls the operation "Shoot"), and can abort a throw whose bullet has not left the hand.
#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Vec3.h"

namespace Gameplay::RagdollBase {
class Ragdoll;
}
namespace Gameplay::MapBase::Buildings {
class Floor;
}
namespace Gameplay::Shooting {
class PaintBullet;
}

class BulletThrower : public Platform::Component {
public:
    // The character that owns the thrower.
    Platform::Ref<Gameplay::RagdollBase::Ragdoll> ragdoll;
    // The point in the hand under which bullets are created.
    Platform::Ref<Platform::GameObject> bulletHolder;
    // The bullet of the latest prepared throw; kept after it is thrown.
    Platform::Ref<Gameplay::Shooting::PaintBullet> bullet;
    // Aim point of the latest prepared throw.
    Platform::Vec3 targetPos{};
    // Flight speed in units per second.
    const float speed = 15.0f;
    // Floor of the pending throw; none when no throw is pending.
    Platform::Ref<Gameplay::MapBase::Buildings::Floor> targetFloor;
    bool aborted = false;
    // A throw is prepared and its bullet has not left the hand.
    bool goingToShoot = false;

    // Arms a hidden bullet in the hand, tinted for the contestant and aimed at `target` on
    // `targetObject`, and starts the throwing animation.
    void Prepare(int contestantIndex, Platform::Vec3 target,
                 Gameplay::MapBase::Buildings::Floor& targetObject);
    // The release point of the throwing animation: the armed bullet shows and flies straight at
    // the aim point, and the character spends the paint.
    void Shoot();
    // Cancels a throw whose bullet is still in the hand and gives the floor its claim back.
    void Abort();

    void OnDestroy() override { HoldPoses(false); }

private:
    // Removes a bullet that was armed and will never be thrown.
    void DiscardUnthrownBullet();
    // While a bullet waits in the hand, the physics and the release read the hand every frame,
    // so the character's animator writes its pose every frame.
    void HoldPoses(bool hold);
    Platform::Ref<Platform::Animator> posedAnimator_;
    bool holdingPoses_ = false;
};
