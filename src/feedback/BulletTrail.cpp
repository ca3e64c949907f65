/*
 * The first frame in which the bullet can hit fixes the release point, and from then on each
 * update sets the balls out from the bullet towards that point. They lie on the straight line
 * between the two, whatever curve the bullet flew. SetColor stands apart from this and touches the
 * materials alone.
 */
#include "feedback/BulletTrail.h"

#include "ammo/PaintBullet.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Transform.h"
#include "platform/render/Material.h"

#include <algorithm>
#include <cmath>

namespace Feedback {

void BulletTrail::SetColor(Platform::Rgba8 color) {
    Platform::RgbaF c = Platform::RgbaF::From(color);
    c.r = std::min(1.0f, c.r + colorBoost);
    c.g = std::min(1.0f, c.g + colorBoost);
    c.b = std::min(1.0f, c.b + colorBoost);
    for (const auto& p : points)
        if (p)
            p->material()->SetColor(c);
}

void BulletTrail::Update() {
    if (!bullet || !bullet->CanHit())
        return;
    const Platform::Vec3 head = bullet->transform().position();
    if (!flying_) {
        flying_ = true;
        release_ = head;
    }
    const Platform::Vec3 flown = head - release_;
    const float distance = flown.Magnitude();
    // On the first flying frame head equals release_, so the length is 0; a zero direction then
    // puts the balls on the bullet instead of dividing by zero.
    const Platform::Vec3 back = distance > 1e-4f ? flown * (-1.0f / distance) : Platform::Vec3::Zero();
    float scale = 1.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!points[i])
            continue;
        // Empty entries are skipped before this and shrink nothing, though they keep their place
        // in the spacing. A shrink of 0.78 gives 0.78, 0.61, 0.47.
        scale *= shrink;
        // A ball never lies behind the release point: the trail grows out of the hand.
        const float along = std::min(spacing * static_cast<float>(i + 1), distance);
        Platform::Transform& t = points[i]->transform();
        t.SetPosition(head + back * along);
        t.SetLocalScale({scale, scale, scale});
    }
}

} // namespace Feedback

TT_COMPONENT(Feedback::BulletTrail) {
    using Feedback::BulletTrail;
    type.Field("bullet", &BulletTrail::bullet);
    type.Field("points", &BulletTrail::points);
    type.FieldAtLeast("spacing", &BulletTrail::spacing, 0.0f);
    type.Field("shrink", &BulletTrail::shrink, 0.05f, 1.0f);
    type.Field("colorBoost", &BulletTrail::colorBoost, 0.0f, 1.0f);
}
