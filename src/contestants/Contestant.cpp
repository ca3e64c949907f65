#include "contestants/Contestant.h"

#include "ammo/PaintAmmo.h"
#include "contestants/AmmoDistributor.h"
#include "control/FollowersMotor.h"
#include "libraries/ColorLibrary.h"
#include "map/Building.h"
#include "ragdolls/FollowerRagdoll.h"
#include "ragdolls/Ragdoll.h"

namespace Gameplay::ContestantBase {

namespace {

Platform::Rgba8 RagdollColorOf(int contestantIndex) {
    const Libraries::ColorLibrary* colors = Libraries::ColorLibrary::instance.Get();
    return colors ? colors->GetColorDataByContestantIndex(contestantIndex).ragdollColor : Platform::Rgba8{};
}

} // namespace

void Contestant::Start() {
    PrepareRagdolls();
    InitializeFollowersMotor();
    InitializeAmmoDistributor();
}

void Contestant::OnDisable() {
    AmmoCollected.Clear();
}

void Contestant::PrepareRagdolls() {
    ragdolls.clear();
    ragdolls.reserve(1 + startFollowerRagdolls.size());
    if (leaderRagdoll)
        ragdolls.push_back(leaderRagdoll);
    for (const auto& follower : startFollowerRagdolls)
        if (follower)
            ragdolls.emplace_back(follower);
    for (const auto& ragdoll : ragdolls)
        ragdoll->Prepare(*this, RagdollColorOf(contestantIndex));
}

void Contestant::InitializeFollowersMotor() {
    if (!followersMotor)
        return;
    if (leaderRagdoll)
        followersMotor->SetLeader(&leaderRagdoll->gameObject());
    followersMotor->AddFollowers(startFollowerRagdolls);
}

void Contestant::InitializeAmmoDistributor() {
    if (ammoDistributor)
        ammoDistributor->Initialize(ragdolls);
}

void Contestant::OnPaintAmmoCollected(Shooting::PaintAmmo& paintAmmo,
                                      RagdollBase::Ragdoll& collectorRagdoll) {
    if (ammoDistributor)
        ammoDistributor->DistributeAmmo(paintAmmo, collectorRagdoll);
    if (!AmmoCollected.Empty())
        AmmoCollected(*this);
}

void Contestant::AddRagdoll(RagdollBase::FollowerRagdoll& ragdoll) {
    ragdolls.emplace_back(&ragdoll);
    joined_.emplace_back(&ragdoll);
    if (followersMotor)
        followersMotor->AddFollower(ragdoll);
    if (ammoDistributor)
        ammoDistributor->AddRagdoll(ragdoll);
    if (ragdollsParent)
        ragdoll.transform().SetParent(&ragdollsParent->transform(), true);
}

void Contestant::CaptureBuildingRagdolls(
    const std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>>& released) {
    if (released.empty())
        return;
    // Every character of one capture aims at the same point: the crowd's middle at the release.
    const Platform::Vec3 target = GetMiddlePosition();
    for (const auto& ragdoll : released) {
        if (!ragdoll)
            continue;
        ragdoll->Prepare(*this, RagdollColorOf(contestantIndex));
        ragdoll->LaunchTowards(target, 3.0f);
    }
}

Platform::Vec3 Contestant::GetLeaderPosition() const {
    return leaderRagdoll ? leaderRagdoll->transform().position() : transform().position();
}

Platform::Vec3 Contestant::GetMiddlePosition() const {
    Platform::Vec3 sum{};
    int count = 0;
    for (const auto& ragdoll : ragdolls) {
        if (!ragdoll)
            continue;
        sum = sum + ragdoll->transform().position();
        ++count;
    }
    // A crowd not yet built has no middle; its parent stands in for it.
    if (count == 0)
        return ragdollsParent ? ragdollsParent->transform().position() : transform().position();
    return sum / static_cast<float>(count);
}

void Contestant::StartShooting(MapBase::Buildings::Building& building) {
    isShooting_ = true;
    lastAttackedBuilding = &building;
}

void Contestant::EndShooting(bool abort) {
    isShooting_ = false;
    if (shootingCoroutine.generation == 0)
        return; // no run was ever started
    // The handle is kept after the stop: it records that a run was started.
    Platform::RoutineHandle run = shootingCoroutine;
    StopRoutine(run);
    for (const auto& ragdoll : ragdolls) {
        if (!ragdoll)
            continue;
        if (abort)
            ragdoll->AbortThrow();
        ragdoll->EndShootingAnimaiton();
    }
}

void Contestant::OpenRagdollCrown() {
    if (leaderRagdoll)
        leaderRagdoll->OpenCrown();
}

void Contestant::CloseRagdollCrown() {
    if (leaderRagdoll)
        leaderRagdoll->CloseCrown();
}

void Contestant::OnLeaderRagdollExitBuilding() {
    lastAttackedBuilding = nullptr;
}

} // namespace Gameplay::ContestantBase

TT_COMPONENT(Gameplay::ContestantBase::Contestant) {
    Gameplay::ContestantBase::Contestant::DeclareFields(type);
}
