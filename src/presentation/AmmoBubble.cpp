/*
 * Writes a count into a text label and, independently of that, eases the bubble towards a
 * projected world point once per frame. Update hands the frame time to Follow, which needs both a
 * target and a camera.
 */
#include "presentation/AmmoBubble.h"

#include "platform/core/FieldCodec.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
bool IsFinite(const Platform::Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

void AmmoBubble::UpdateCount(int ammoCount) {
    count_ = ammoCount;
    if (countText)
        countText->text = std::to_string(ammoCount);
}

void AmmoBubble::SetTarget(Platform::GameObject* newTarget) {
    target = newTarget;
}

void AmmoBubble::Update() {
    Follow(Platform::Time::deltaTime());
}

void AmmoBubble::Follow(float step) {
    if (!target || !cam)
        return;
    const Platform::Vec3 p = cam->WorldToScreenPoint(target->transform().position() + offset);
    // A point on the camera's own plane has no projection; the bubble waits for a usable one.
    if (!IsFinite(p) || !std::isfinite(step))
        return;
    const float t = std::clamp(step, 0.0f, 1.0f);
    // The next position is built from this one, so one non-finite value would persist in every
    // later frame. With t = 0.02 and a 100 pixel gap, the bubble moves 2 pixels.
    const Platform::Vec3 current = transform().position();
    transform().SetPosition(current + (p - current) * t);
}

TT_COMPONENT(AmmoBubble) {
    type.Field("countText", &AmmoBubble::countText);
    type.Field("cam", &AmmoBubble::cam);
    type.Field("offset", &AmmoBubble::offset);
    type.Field("target", &AmmoBubble::target);
}
