/*
 * Tints a pickup for its contestant and, once a character receives it, flies it along a quadratic
 * Bezier curve into the collect point. GetCollected does the one-time changes and starts a routine
 * that moves the pickup once per frame. The flight is computed in the collect point's local frame,
 * so it follows a character that keeps moving.
 */
#include "ammo/PaintAmmo.h"

#include "platform/animation/Animator.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Material.h"

#include <algorithm>

namespace Gameplay::Shooting {

void PaintAmmo::Prepare(int contestantIndex, Platform::Rgba8 color) {
    contestantIndex_ = contestantIndex;
    if (meshRenderer)
        meshRenderer->material()->SetColor(Platform::RgbaF::From(color));
}

// Callers check WasCollected() first; a second call would start another flight with its own
// callback.
void PaintAmmo::GetCollected(Platform::Transform& target, Platform::InlineFunction<void()> callback) {
    collected_ = true;
    if (ammoCollider)
        ammoCollider->SetEnabled(false);
    // The collect point sits on the character's bones: their pose must be written before the
    // pickup takes its place below them.
    Platform::Animator::PoseAbove(target);
    // Must come before the routine starts, which reads its start point and its up vector relative
    // to this parent.
    transform().SetParent(&target, true);
    StartRoutine(CollectAnimationAndDestroy(Platform::Vec3::Zero(), std::move(callback)));
}

Platform::Routine PaintAmmo::CollectAnimationAndDestroy(Platform::Vec3 target,
                                                        Platform::InlineFunction<void()> callback) {
    Platform::Transform& self = transform();
    float percent = 0.0f;
    const Platform::Vec3 a = self.localPosition();
    // One world unit straight up, in the frame of the collect point (its scale included).
    Platform::Vec3 u = Platform::Vec3::Up();
    if (const Platform::Transform* parent = self.parent())
        u = parent->InverseTransformVector(Platform::Vec3::Up());
    // Under an upright, unscaled parent, a start of (0, -1, 4) gives the control point (0, 5.5,
    // 2), and halfway through the pickup is at (0, 2.5, 2). The path peaks well below
    // collectHeight because the curve only bends towards its control point.
    const Platform::Vec3 b = a * 0.5f + u * collectHeight;
    const Platform::Vec3 c = target;
    while (true) {
        // Tested before the step, so the pickup spends a frame exactly on the target before it
        // reports and goes. The callback runs while the object is still there.
        if (percent >= 1.0f) {
            if (callback)
                callback();
            Platform::Destroy(&gameObject());
            co_return;
        }
        percent += Platform::Time::deltaTime() / collectAnimationDuration;
        const float t = std::clamp(percent, 0.0f, 1.0f);
        const Platform::Vec3 ab = a + (b - a) * t;
        const Platform::Vec3 bc = b + (c - b) * t;
        self.SetLocalPosition(ab + (bc - ab) * t);
        co_await Platform::NextFrame{};
    }
}

} // namespace Gameplay::Shooting

TT_COMPONENT(Gameplay::Shooting::PaintAmmo) {
    using Gameplay::Shooting::PaintAmmo;
    type.Field("meshRenderer", &PaintAmmo::meshRenderer);
    type.Field("ammoCollider", &PaintAmmo::ammoCollider);
}
