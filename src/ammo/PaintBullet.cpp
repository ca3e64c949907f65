#include "ammo/PaintBullet.h"

#include "feedback/GameSounds.h"

#include "libraries/ColorLibrary.h"
#include "libraries/PrefabLibrary.h"
#include "map/Floor.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Quat.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/Haptics.h"

namespace Gameplay::Shooting {

void PaintBullet::Prepare(int contestantIndex, Platform::Rgba8 color,
                          MapBase::Buildings::Floor& targetFloor) {
    contestantIndex_ = contestantIndex;
    if (meshRenderer)
        meshRenderer->material()->SetColor(Platform::RgbaF::From(color));
    target = &targetFloor;
    tapticEnabled = contestantIndex == 0;
}

void PaintBullet::ShootBullet(Platform::Vec3 dir, float speed) {
    canHit = true;
    transform().SetParent(nullptr, true);
    if (rb)
        rb->SetVelocity(dir * speed);
    // With a unit direction each angle is at most one degree: close to the unrotated pose.
    transform().SetRotation(Platform::Quat::Euler(dir.x, dir.y, dir.z));
    // A bullet whose floor is out of its way would fly on for ever.
    Platform::Destroy(&gameObject(), maxFlightTime);
}

void PaintBullet::OnDestroy() {
    // Removed after its longest flight without meeting its floor: the floor's claim goes back
    // to its shown owner so that the floor can be targeted again. A claim taken over since (by
    // another contestant or by this one's paint landing) is left alone.
    MapBase::Buildings::Floor* floor = target.Get();
    if (canHit && !hit && floor && floor->contestantIndex == contestantIndex_ &&
        floor->coloredContestanIndex != contestantIndex_)
        floor->AbortCaptureFloor();
}

bool PaintBullet::IsTargetHit(Platform::Collider& other) const {
    if (!canHit || hit)
        return false;
    const MapBase::Buildings::Floor* floor = other.gameObject().GetComponent<MapBase::Buildings::Floor>();
    return floor && floor == target.Get();
}

void PaintBullet::OnTriggerEnter(Platform::Collider& other) {
    if (IsTargetHit(other))
        HitTarget();
}

void PaintBullet::OnTriggerExit(Platform::Collider& other) {
    if (IsTargetHit(other))
        HitTarget();
}

void PaintBullet::HitTarget() {
    if (tapticEnabled)
        Platform::Haptics::LightImpact();
    Feedback::GameSounds::FloorHit(contestantIndex_, transform().position());
    target->OnAmmoHit(contestantIndex_);
    hit = true;
    DestroyAnimation();
    Platform::Destroy(&gameObject());
}

void PaintBullet::DestroyAnimation() {
    const Libraries::PrefabLibrary* prefabs = Libraries::PrefabLibrary::instance.Get();
    if (!prefabs || !prefabs->bulletExp)
        return;
    Platform::GameObject* splash =
        Platform::Instantiate(*prefabs->bulletExp, transform().position(), transform().rotation(), nullptr);
    if (const Libraries::ColorLibrary* colors = Libraries::ColorLibrary::instance.Get())
        if (auto* particles = splash->GetComponent<Platform::ParticleSystem>())
            particles->SetStartColor(Platform::RgbaF::From(
                colors->GetColorDataByContestantIndex(contestantIndex_).bulletParticleColor));
    Platform::Destroy(splash, 1.0f);
}

} // namespace Gameplay::Shooting

TT_COMPONENT(Gameplay::Shooting::PaintBullet) {
    using Gameplay::Shooting::PaintBullet;
    type.Field("meshRenderer", &PaintBullet::meshRenderer);
    type.Field("rb", &PaintBullet::rb);
    type.Field("maxFlightTime", &PaintBullet::maxFlightTime, 0.1f, 60.0f);
}
