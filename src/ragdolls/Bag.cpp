/*
 * Colours the bag and animates its size from the paint count. Prepare loads the two colours that
 * UpdateBackpack later chooses between, so it has to run first. Each update replaces the running
 * bounce with a new one.
 */
#include "ragdolls/Bag.h"

#include "libraries/ColorLibrary.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Time.h"
#include "platform/render/Material.h"

#include <algorithm>

namespace Gameplay::RagdollBase {

void Bag::Prepare(int contestantIndex) {
    const Libraries::ColorLibrary* colors = Libraries::ColorLibrary::instance.Get();
    if (!colors)
        return;
    emptyBagColor = Platform::RgbaF::From(colors->emptyBagColor);
    filledBagColor = Platform::RgbaF::From(colors->GetColorDataByContestantIndex(contestantIndex).bagColor);
    if (meshRenderer)
        meshRenderer->material()->SetColor(emptyBagColor);
}

void Bag::UpdateBackpack(int ammo) {
    // Two bounces running at once would both write the same scale each frame.
    if (scaleAnimationCoroutine)
        StopRoutine(scaleAnimationCoroutine);
    // Up to 10 units the scale is 1; 26 units give 1 + 16 * 0.0625 = 2.
    const float s = 1.0f + static_cast<float>(std::max(ammo - 10, 0)) * 0.0625f;
    scaleAnimationCoroutine = StartRoutine(ScaleAnimation({s, s, s}));
    if (meshRenderer)
        meshRenderer->material()->SetColor(ammo != 0 ? filledBagColor : emptyBagColor);
}

Platform::Routine Bag::ScaleAnimation(Platform::Vec3 targetScale) {
    if (!bagTransform)
        co_return;
    Platform::Transform& t = bagTransform->transform();
    // Starting from the current scale lets an interrupted bounce carry on without a jump.
    const Platform::Vec3 start = t.localScale();
    const Platform::Vec3 bounce = targetScale * bouncePercent;
    float p = 0.0f;
    while (p < 1.0f) {
        p += Platform::Time::deltaTime() / scaleUpAnimationDuration;
        // A 0.05 s frame gives p = 1.25; the clamp ends the swell exactly at the bounce size, 2.4
        // for a target of 2.
        t.SetLocalScale(start + (bounce - start) * std::clamp(p, 0.0f, 1.0f));
        co_await Platform::NextFrame{};
    }
    p = 0.0f;
    do {
        p += Platform::Time::deltaTime() / scaleDownAnimationDuration;
        t.SetLocalScale(bounce + (targetScale - bounce) * std::clamp(p, 0.0f, 1.0f));
        co_await Platform::NextFrame{};
    } while (p < 1.0f);
}

} // namespace Gameplay::RagdollBase

TT_COMPONENT(Gameplay::RagdollBase::Bag) {
    using Gameplay::RagdollBase::Bag;
    type.Field("meshRenderer", &Bag::meshRenderer);
    type.Field("bagTransform", &Bag::bagTransform);
}
