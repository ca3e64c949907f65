#include "ammo/BulletThrower.h"

#include "ammo/PaintBullet.h"
#include "feedback/BulletTrail.h"
#include "feedback/GameSounds.h"
#include "libraries/ColorLibrary.h"
#include "libraries/PrefabLibrary.h"
#include "map/Floor.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/ObjectLifecycle.h"
#include "platform/core/Transform.h"
#include "ragdolls/Ragdoll.h"

void BulletThrower::Prepare(int contestantIndex, Platform::Vec3 target,
                            Gameplay::MapBase::Buildings::Floor& targetObject) {
    // A throw still waiting for its release point is thrown before the next one is armed, so
    // that its floor's claim and its reserved paint are not lost with it.
    if (goingToShoot && !aborted)
        Shoot();
    targetFloor = &targetObject;
    targetPos = target;
    aborted = false;
    goingToShoot = true;

    // A bullet armed earlier and never thrown would hang hidden in the hand for good.
    DiscardUnthrownBullet();
    bullet = nullptr;
    const Libraries::PrefabLibrary* prefabs = Libraries::PrefabLibrary::instance.Get();
    if (prefabs && prefabs->bullet) {
        // Making a copy and setting it up (its material instance is made on first use) is object
        // creation; allocation measurements count it apart.
        Platform::ObjectLifecycle::Scope making;
        HoldPoses(true);
        Platform::Transform* holder = bulletHolder ? &bulletHolder->transform() : &transform();
        Platform::GameObject* copy = Platform::Instantiate(*prefabs->bullet, holder);
        // Hidden in the hand, moving with it, until the release.
        copy->transform().SetLocalPosition(Platform::Vec3::Zero());
        copy->transform().SetLocalScale(Platform::Vec3::Zero());
        bullet = copy->GetComponent<Gameplay::Shooting::PaintBullet>();
        if (bullet) {
            const Libraries::ColorLibrary* colors = Libraries::ColorLibrary::instance.Get();
            const Platform::Rgba8 color =
                colors ? colors->GetColorDataByContestantIndex(contestantIndex).bulletColor
                       : Platform::Rgba8{};
            bullet->Prepare(contestantIndex, color, targetObject);
            if (auto* trail = copy->GetComponent<Feedback::BulletTrail>())
                trail->SetColor(color);
        }
    }
    if (ragdoll)
        ragdoll->PlayShootingAnimation();
}

void BulletThrower::Shoot() {
    // Only a pending throw is released: after an abort, before any throw, or a second release
    // of the same throw, nothing happens (the paint of one throw is spent once).
    if (aborted || !bullet || !goingToShoot) {
        if (!bullet)
            HoldPoses(false);
        return;
    }
    Platform::Transform& t = bullet->transform();
    t.SetLocalPosition(Platform::Vec3::Zero());
    t.SetLocalScale(Platform::Vec3::One());
    const Platform::Vec3 dir = (targetPos - t.position()).Normalized();
    bullet->ShootBullet(dir, speed);
    HoldPoses(false);
    Feedback::GameSounds::Thrown(bullet->ContestantIndex(), t.position());
    targetFloor = nullptr;
    goingToShoot = false;
    if (ragdoll)
        ragdoll->OnBulletThrowed();
}

void BulletThrower::Abort() {
    if (!targetFloor || !goingToShoot)
        return; // nothing pending, or the bullet already flies
    targetFloor->AbortCaptureFloor();
    aborted = true;
    DiscardUnthrownBullet();
}

void BulletThrower::DiscardUnthrownBullet() {
    if (bullet && !bullet->CanHit())
        Platform::Destroy(&bullet->gameObject());
    HoldPoses(false);
}

void BulletThrower::HoldPoses(bool hold) {
    if (hold == holdingPoses_)
        return;
    holdingPoses_ = hold;
    if (hold) {
        posedAnimator_ = GetComponent<Platform::Animator>();
        if (Platform::Animator* a = posedAnimator_.Get())
            a->AddPoseReader();
    } else {
        if (Platform::Animator* a = posedAnimator_.Get())
            a->RemovePoseReader();
        posedAnimator_ = nullptr;
    }
}

TT_COMPONENT(BulletThrower) {
    type.Field("ragdoll", &BulletThrower::ragdoll);
    type.Field("bulletHolder", &BulletThrower::bulletHolder);
    type.Operation("Shoot", &BulletThrower::Shoot);
}
