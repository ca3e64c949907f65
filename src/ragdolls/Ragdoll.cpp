#include "ragdolls/Ragdoll.h"

#include "ammo/PaintAmmo.h"
#include "contestants/Contestant.h"
#include "map/Building.h"
#include "map/Floor.h"
#include "platform/core/Quat.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"

namespace Gameplay::RagdollBase {

void Ragdoll::Prepare(ContestantBase::Contestant& owner, Platform::Rgba8 color) {
    contestant = &owner;
    if (meshRenderer)
        meshRenderer->material()->SetColor(Platform::RgbaF::From(color));
    if (bag)
        bag->Prepare(owner.contestantIndex);
}

void Ragdoll::ReserveForPlay() {
    // More pickups than this flying to one character at once is rare; the list grows if so.
    constexpr std::size_t kPickupsInFlight = 8;
    if (meshRenderer)
        meshRenderer->material();
    if (bag && bag->meshRenderer)
        bag->meshRenderer->material();
    if (ammoCollectPoint)
        ammoCollectPoint->transform().ReserveChildren(kPickupsInFlight);
}

void Ragdoll::OnTriggerEnter(Platform::Collider& other) {
    Shooting::PaintAmmo* paintAmmo = other.gameObject().GetComponent<Shooting::PaintAmmo>();
    // Touches reported in the same physics step as the one that took the pickup come after its
    // collider went off; they must not count the same paint twice.
    if (!paintAmmo || paintAmmo->WasCollected() || !CanCollectAmmo(*paintAmmo))
        return;
    contestant->OnPaintAmmoCollected(*paintAmmo, *this);
}

bool Ragdoll::CanCollectAmmo(const Shooting::PaintAmmo& paintAmmo) const {
    // An unprepared character (a neutral one on a roof) serves nobody and takes nothing.
    return contestant && paintAmmo.ContestantIndex() == contestant->contestantIndex;
}

void Ragdoll::RecieveAmmo(Shooting::PaintAmmo& paintAmmo) {
    ammo_ += 1;
    if (contestant) {
        contestant->SetTotalAmmo(contestant->TotalAmmo() + 1);
        contestant->OnAmmoCountChanged();
    }
    Platform::Transform& target = ammoCollectPoint ? ammoCollectPoint->transform() : transform();
    paintAmmo.GetCollected(target, [self = Platform::Ref<Ragdoll>(this)] {
        if (self)
            self->UpdateBackpack();
    });
}

void Ragdoll::OnBulletThrowed() {
    if (contestant)
        contestant->SetTotalAmmo(contestant->TotalAmmo() - 1);
    ammo_ -= 1;
    ammoToShoot -= 1;
    if (contestant)
        contestant->OnAmmoCountChanged();
    UpdateBackpack();
}

void Ragdoll::PrepareForThrow(MapBase::Buildings::Floor& target) {
    ammoToShoot += 1;
    const Platform::Vec3 p = transform().position();
    const Platform::Vec3 a = target.GetClosestFacePositon(p);
    if (bulletThrower)
        bulletThrower->Prepare(contestant ? contestant->contestantIndex : -1, a, target);
    LookRotation({a.x - p.x, 0.0f, a.z - p.z});
}

void Ragdoll::AbortThrow() {
    if (bulletThrower)
        bulletThrower->Abort();
    ammoToShoot = 0;
}

void Ragdoll::PlayShootingAnimation() {
    if (ragdollAnimationController)
        ragdollAnimationController->SetShooting(true);
}

void Ragdoll::EndShootingAnimaiton() {
    // Leaving the throwing pose skips the rest of the throw clip; a throw whose release point
    // has not come yet (an end in its first frames) is released here instead of being lost with
    // its floor's claim and its reserved paint. An aborted throw has nothing left to release.
    if (bulletThrower && bulletThrower->goingToShoot && !bulletThrower->aborted)
        bulletThrower->Shoot();
    if (ragdollAnimationController)
        ragdollAnimationController->SetShooting(false);
}

void Ragdoll::LookRotation(Platform::Vec3 lookVec) {
    if (lookVec == Platform::Vec3::Zero())
        return;
    transform().SetRotation(Platform::Quat::LookRotation(lookVec));
}

void Ragdoll::OpenCrown() {
    if (crown)
        crown->SetActive(true);
}

void Ragdoll::CloseCrown() {
    if (crown)
        crown->SetActive(false);
}

void Ragdoll::UpdateBackpack() {
    if (bag)
        bag->UpdateBackpack(ammo_);
}

void Ragdoll::EnterShootingArea(MapBase::Buildings::Building& building) {
    std::erase_if(shootingAreas_, [&](const auto& area) { return !area || area.Get() == &building; });
    shootingAreas_.emplace_back(&building);
    insideShootingArea = true;
}

MapBase::Buildings::Building* Ragdoll::LeaveShootingArea(MapBase::Buildings::Building& building) {
    std::erase_if(shootingAreas_, [&](const auto& area) { return !area || area.Get() == &building; });
    insideShootingArea = !shootingAreas_.empty();
    return shootingAreas_.empty() ? nullptr : shootingAreas_.back().Get();
}

bool Ragdoll::GetBuildingFacing(const MapBase::Buildings::Building& building, Platform::Vec3& facing) const {
    const auto& floors = building.Floors();
    if (floors.empty())
        return false;
    const MapBase::Buildings::Floor* floor = floors.size() > 1 ? floors[1].Get() : floors[0].Get();
    if (!floor)
        return false;
    const Platform::Vec3 p = transform().position();
    const Platform::Vec3 a = floor->GetClosestFacePositon(p);
    facing = {a.x - p.x, 0.0f, a.z - p.z};
    return true;
}

} // namespace Gameplay::RagdollBase

TT_COMPONENT(Gameplay::RagdollBase::Ragdoll) {
    Gameplay::RagdollBase::Ragdoll::DeclareFields(type);
}
