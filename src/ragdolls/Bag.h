#pragma once
// The backpack on a character's back: the contestant's bag colour while it holds paint, the
// common empty colour otherwise, growing once the character carries more than 10 units. Every
// change of the count plays a short bounce: a swell past the new size, then a settle.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Routine.h"
#include "platform/core/Vec3.h"
#include "platform/render/MeshRenderer.h"

namespace Gameplay::RagdollBase {

class Bag : public Platform::Component {
public:
    Platform::Ref<Platform::MeshRenderer> meshRenderer;
    // The object whose local scale bounces; its base scale is 1.
    Platform::Ref<Platform::GameObject> bagTransform;
    Platform::RgbaF filledBagColor{};
    Platform::RgbaF emptyBagColor{};
    // The bounce started last; not cleared when it ends.
    Platform::RoutineHandle scaleAnimationCoroutine{};
    static constexpr float scaleUpAnimationDuration = 0.04f;
    static constexpr float scaleDownAnimationDuration = 0.16f;
    static constexpr float bouncePercent = 1.2f;

    // Takes the colours of the contestant and shows the bag empty; the scale stays.
    void Prepare(int contestantIndex);
    // Restarts the bounce towards the size for `ammo` and colours the bag at once.
    void UpdateBackpack(int ammo);

private:
    Platform::Routine ScaleAnimation(Platform::Vec3 targetScale);
};

} // namespace Gameplay::RagdollBase
