#pragma once
// A paint pickup lying on the ground in one contestant's colour; only that contestant's
// characters collect it. The receiving character hands it its collect point, and the pickup
// flies there in an arc, reports its arrival and destroys itself.
#include "platform/core/Component.h"
#include "platform/core/InlineFunction.h"
#include "platform/core/Ref.h"
#include "platform/core/Rgba8.h"
#include "platform/core/Routine.h"
#include "platform/core/Vec3.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"

#include <functional>

namespace Platform {
class Transform;
}

namespace Gameplay::Shooting {

class PaintAmmo : public Platform::Component {
public:
    Platform::Ref<Platform::MeshRenderer> meshRenderer;
    // The trigger volume characters touch.
    Platform::Ref<Platform::Collider> ammoCollider;
    // The contestant whose characters may collect the pickup.
    int ContestantIndex() const { return contestantIndex_; }
    // True once a character has received it: it is on its way and can be received only once,
    // even when several characters touched it in the same physics step.
    bool WasCollected() const { return collected_; }

    // Seconds of game time of the flight, and the height of its arc's control point.
    static constexpr float collectAnimationDuration = 0.5f;
    static constexpr float collectHeight = 6.0f;

    // Gives the pickup its contestant and tints its own material in `color`.
    void Prepare(int contestantIndex, Platform::Rgba8 color);
    // Switches the trigger off, hangs the pickup under `target` (keeping its world pose) and
    // flies it into target's origin; `callback`, if set, runs on arrival.
    void GetCollected(Platform::Transform& target, Platform::InlineFunction<void()> callback);

private:
    bool collected_ = false;
    Platform::Routine CollectAnimationAndDestroy(Platform::Vec3 target,
                                                 Platform::InlineFunction<void()> callback);

    int contestantIndex_ = -1;
};

} // namespace Gameplay::Shooting
