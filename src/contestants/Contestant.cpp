#include "contestants/Contestant.h"

#include "feedback/FloatingTexts.h"
#include "feedback/GameSounds.h"

#include "ammo/PaintAmmo.h"
#include "contestants/AmmoDistributor.h"
#include "control/FollowersMotor.h"
#include "libraries/ColorLibrary.h"
#include "map/Building.h"
#include "map/Floor.h"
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
    for (const auto& ragdoll : ragdolls) {
        ragdoll->Prepare(*this, RagdollColorOf(contestantIndex));
        ragdoll->ReserveForPlay();
    }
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
    Feedback::GameSounds::PaintCollected(*this, collectorRagdoll.transform().position());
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
    Feedback::GameSounds::Joined(contestantIndex, ragdoll.transform().position());
    Feedback::FloatingTexts::Joined(*this);
}

void Contestant::ReserveCrowdRoom(std::size_t joining, std::size_t floorsPerBuilding) {
    const std::size_t crowd = ragdolls.size() + joining;
    ragdolls.reserve(crowd);
    joined_.reserve(joined_.size() + joining);
    shootingLists_.ragdollsWithAmmo.reserve(crowd);
    shootingLists_.floors.reserve(floorsPerBuilding);
    if (followersMotor)
        followersMotor->followers.reserve(followersMotor->followers.size() + joining);
    if (ammoDistributor)
        ammoDistributor->ReserveRoom(crowd);
    if (ragdollsParent)
        ragdollsParent->transform().ReserveChildren(ragdollsParent->transform().children().size() + joining);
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
    // The first stretch runs inside StartRoutine, before the handle is stored: a run that ends
    // there finds the previous handle (or none) when it calls EndShooting.
    shootingCoroutine = StartRoutine(Shooting(Platform::Ref<MapBase::Buildings::Building>(&building)));
}

Platform::Routine Contestant::Shooting(Platform::Ref<MapBase::Buildings::Building> building) {
    using MapBase::Buildings::Floor;
    ShootingLists own;
    const bool shared = !shootingLists_.inUse;
    ShootingLists& lists = shared ? shootingLists_ : own;
    lists.inUse = true;
    // Hands the shared lists back when the run ends or is stopped; a contestant already
    // destroyed (its routines may be freed after it) is not touched.
    struct Release {
        Platform::Ref<Contestant> owner;
        ~Release() {
            if (Contestant* c = owner.Get()) {
                c->shootingLists_.floors.clear();
                c->shootingLists_.ragdollsWithAmmo.clear();
                c->shootingLists_.inUse = false;
            }
        }
    } release{shared ? Platform::Ref<Contestant>(this) : Platform::Ref<Contestant>()};
    std::vector<Platform::Ref<Floor>>& floors = lists.floors;
    std::vector<Platform::Ref<RagdollBase::Ragdoll>>& ragdollsWithAmmo = lists.ragdollsWithAmmo;
    floors.clear();
    ragdollsWithAmmo.clear();
    ragdollsWithAmmo.reserve(ragdolls.size());
    while (building) {
        // Pass set-up: the free floors, the paint and the characters holding some, as they are now.
        building->GetAvailableFloors(contestantIndex, floors);
        const int totalAmmo = TotalAmmo();
        ragdollsWithAmmo.clear();
        for (const auto& ragdoll : ragdolls)
            if (ragdoll && ragdoll->Ammo() > 0)
                ragdollsWithAmmo.push_back(ragdoll);
        int ragdollCount = static_cast<int>(ragdollsWithAmmo.size());
        if (ragdollCount == 0)
            break;
        int i = 0;
        std::size_t floorIndex = 0;
        int cycleCount = 1;
        bool finished = false;
        while (i < totalAmmo) {
            if (floorIndex >= floors.size()) {
                // Worked through: read the floors again; this step throws nothing but counts.
                if (!building)
                    break;
                building->GetAvailableFloors(contestantIndex, floors);
                if (floors.empty()) {
                    finished = true;
                    break;
                }
                floorIndex = 0;
                ++i;
                continue;
            }
            if (static_cast<float>(i) / static_cast<float>(ragdollCount) >= static_cast<float>(cycleCount)) {
                ++cycleCount;
                co_await Platform::Seconds{ragdollCount == 1 ? singleTurnPause : crowdTurnPause};
            }
            const std::size_t pick = static_cast<std::size_t>(i % ragdollCount);
            RagdollBase::Ragdoll* ragdoll = ragdollsWithAmmo[pick].Get();
            Floor* floor = floors[floorIndex].Get();
            if (!floor) {
                ++floorIndex; // floors live as long as the scene; a missing one is passed over
                continue;
            }
            if (ragdoll && ragdoll->GetAvailableAmmoCount() > 0) {
                SetRagdollShootTarget(*ragdoll, *floor);
                ++floorIndex;
                co_await Platform::Seconds{throwInterval};
                ++i;
                continue;
            }
            // No paint free for a throw: the character sits out the rest of the pass.
            ragdollsWithAmmo.erase(ragdollsWithAmmo.begin() + static_cast<std::ptrdiff_t>(pick));
            --ragdollCount;
            if (ragdollCount == 0) {
                finished = true;
                break;
            }
        }
        // A new pass follows at once while paint remains. A total below zero would be a miscount;
        // it ends the run rather than repeat passes that never wait.
        if (finished || !building || TotalAmmo() <= 0)
            break;
    }
    EndShooting(false);
}

void Contestant::SetRagdollShootTarget(RagdollBase::Ragdoll& ragdoll, MapBase::Buildings::Floor& floor) {
    floor.CaptureFloor(contestantIndex);
    ragdoll.PrepareForThrow(floor);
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

bool Gameplay::ContestantBase::Contestant::CheckColours(const Contestant& contestant,
                                                        Platform::DataCheck& check) {
    const Libraries::ColorLibrary* colours = check.Find<Libraries::ColorLibrary>();
    if (!colours)
        return check.Fail(
            contestant, "contestantIndex",
            "expected a Libraries::ColorLibrary in the scene for this contestant's colours, got none");
    const std::size_t last = colours->opponentColorData.size();
    if (static_cast<std::size_t>(contestant.contestantIndex) > last)
        return check.Fail(contestant, "contestantIndex",
                          "expected a contestant index with colours in the scene's ColorLibrary (0.." +
                              std::to_string(last) + "), got " + std::to_string(contestant.contestantIndex));
    return true;
}

TT_COMPONENT(Gameplay::ContestantBase::Contestant) {
    Gameplay::ContestantBase::Contestant::DeclareFields(type);
}
