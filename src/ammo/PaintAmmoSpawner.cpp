/*
 * Keeps paint pickups on the map for each contestant. Start scatters the first batch over the
 * spawn area, and afterwards every collection reported by a contestant puts one new pickup near
 * that contestant's leader. Both paths pick a random point, snap it to the navigation mesh outside
 * buildings, and end in SpawnAmmo, which makes the copy and marks it for its contestant. Start has
 * to run first, since it sets the prefab library and the area mask the others use.
 */
#include "ammo/PaintAmmoSpawner.h"

#include "ammo/PaintAmmo.h"
#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "libraries/ColorLibrary.h"
#include "libraries/PrefabLibrary.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectLifecycle.h"
#include "platform/core/Quat.h"
#include "platform/core/Random.h"
#include "platform/core/Trig.h"
#include "platform/navigation/NavMesh.h"

#include <cmath>
#include <numbers>

namespace Gameplay::MapBase {

void PaintAmmoSpawner::Start() {
    prefabLibrary = Libraries::PrefabLibrary::instance;
    // A scene without the area (or with an index beyond the mask's bits) places no pickup.
    const int area = Platform::NavMesh::AreaFromName(notBuildingAreaName);
    // Turns the area index into a mask with one bit: area 3 gives 8, while a missing area gives 0.
    // The shift is done unsigned so that index 31 is valid too.
    notBuildingAreaMask = (area >= 0 && area < 32) ? static_cast<int>(1u << static_cast<unsigned>(area)) : 0;
    ContestantBase::ContestantManager* roster = ContestantBase::ContestantManager::instance.Get();
    if (!roster)
        return;
    for (const auto& contestant : roster->contestans) {
        if (!contestant)
            continue;
        // Each contestant subscribed to is remembered, so that OnDestroy undoes exactly these
        // subscriptions without needing the manager, which may be gone by then.
        contestant->AmmoCollected.Subscribe(this, &PaintAmmoSpawner::OnContestantCollectedAmmo);
        subscribed_.push_back(contestant);
    }
    SpawnStartAmmo(roster->contestans);
}

// A contestant may have been destroyed before the spawner, so each reference is tested before use.
void PaintAmmoSpawner::OnDestroy() {
    for (const auto& contestant : subscribed_)
        if (contestant)
            contestant->AmmoCollected.Unsubscribe(this, &PaintAmmoSpawner::OnContestantCollectedAmmo);
    subscribed_.clear();
}

void PaintAmmoSpawner::SpawnStartAmmo(
    const std::vector<Platform::Ref<ContestantBase::Contestant>>& contestants) {
    // The player is the contestant in slot 0. The slot number counts even when its reference is
    // empty, so the next contestant does not inherit the player's amount.
    for (std::size_t i = 0; i < contestants.size(); ++i)
        if (ContestantBase::Contestant* contestant = contestants[i].Get())
            SpawnStartAmmoForContestant(*contestant, i == 0 ? startAmmoForPlayer : startAmmoPerContestant);
}

// The count is an upper limit: a try that finds no place on the mesh is dropped and not repeated.
void PaintAmmoSpawner::SpawnStartAmmoForContestant(ContestantBase::Contestant& contestant, int count) {
    for (int i = 0; i < count; ++i) {
        Platform::Vec3 position;
        if (TryGetRandomSpawnPositionInGameArea(position))
            SpawnAmmo(contestant, position);
    }
}

// Only x and z of the sampled point are kept, so pickups lie at height 0 whatever the height of
// the mesh. On failure the output is zero and must not be used as a place.
bool PaintAmmoSpawner::TryGetRandomSpawnPositionInGameArea(Platform::Vec3& spawnPosition) {
    const Platform::Vec3 q = GetRandomPositionInGameArea();
    Platform::NavMeshHit hit;
    if (Platform::NavMesh::SamplePosition(q, maxBuildingRadius, notBuildingAreaMask, hit)) {
        spawnPosition = {hit.position.x, 0.0f, hit.position.z};
        return true;
    }
    spawnPosition = Platform::Vec3::Zero();
    return false;
}

// The y values of the two area corners play no part.
Platform::Vec3 PaintAmmoSpawner::GetRandomPositionInGameArea() {
    const float x = Platform::Random::Range(spawnAreaMin.x, spawnAreaMax.x);
    const float z = Platform::Random::Range(spawnAreaMin.z, spawnAreaMax.z);
    return {x, 0.0f, z};
}

// One new pickup for each one collected keeps a contestant's supply level, apart from tries that
// find no place.
void PaintAmmoSpawner::OnContestantCollectedAmmo(ContestantBase::Contestant& contestant) {
    SpawnRuntimeAmmoForContestant(contestant, 1);
}

// The leader's position is read once, so all pickups of one call are spread around the same
// centre.
void PaintAmmoSpawner::SpawnRuntimeAmmoForContestant(ContestantBase::Contestant& contestant, int count) {
    const Platform::Vec3 center = contestant.GetLeaderPosition();
    for (int i = 0; i < count; ++i) {
        Platform::Vec3 position;
        if (TryGetRandomSpawnPositionInRange(center, position))
            SpawnAmmo(contestant, position);
    }
}

bool PaintAmmoSpawner::TryGetRandomSpawnPositionInRange(Platform::Vec3 center,
                                                        Platform::Vec3& spawnPosition) {
    const Platform::Vec3 q = GetRandomPositionBetweenInnerAndOuterCircles(center);
    Platform::NavMeshHit hit;
    // The search reaches as far as the outer radius from the random point, so snapping can carry a
    // pickup off the ring. With an outer radius of 10, it may end up to 20 from the centre.
    if (Platform::NavMesh::SamplePosition(q, spawnOuterCircleRadius, notBuildingAreaMask, hit)) {
        spawnPosition = {hit.position.x, 0.0f, hit.position.z};
        return true;
    }
    spawnPosition = Platform::Vec3::Zero();
    return false;
}

// The angle is measured from +z towards +x: a radius of 5 at 90 degrees gives an offset of (5, 0,
// 0). The radius is drawn evenly by distance and not by area, so places near the inner circle come
// up more densely.
Platform::Vec3 PaintAmmoSpawner::GetRandomPositionBetweenInnerAndOuterCircles(Platform::Vec3 center) {
    const float r = Platform::Random::Range(spawnInnerCircleRadius, spawnOuterCircleRadius);
    const float theta = Platform::Random::Range(0.0f, 360.0f) * (std::numbers::pi_v<float> / 180.0f);
    float s, c;
    Platform::Trig::SinCos(theta, s, c);
    return center + Platform::Vec3{r * s, 0.0f, r * c};
}

void PaintAmmoSpawner::SpawnAmmo(ContestantBase::Contestant& contestant, Platform::Vec3 position) {
    if (!prefabLibrary || !prefabLibrary->paintAmmoPrefab)
        return;
    // Making a copy and setting it up (its material instance is made on first use) is object
    // creation; allocation measurements count it apart.
    Platform::ObjectLifecycle::Scope making;
    // Copies become children of the spawner's object, placed upright at the given position.
    Platform::GameObject* copy = Platform::Instantiate(*prefabLibrary->paintAmmoPrefab, position,
                                                       Platform::Quat::Identity(), &transform());
    if (!copy)
        return;
    if (Shooting::PaintAmmo* ammo = copy->GetComponent<Shooting::PaintAmmo>()) {
        const Libraries::ColorLibrary* colors = Libraries::ColorLibrary::instance.Get();
        // Without a colour library the pickup still appears and belongs to its contestant, but in
        // the default colour.
        const Platform::Rgba8 color =
            colors ? colors->GetColorDataByContestantIndex(contestant.contestantIndex).ammoColor
                   : Platform::Rgba8{};
        ammo->Prepare(contestant.contestantIndex, color);
    }
}

} // namespace Gameplay::MapBase

TT_COMPONENT(Gameplay::MapBase::PaintAmmoSpawner) {
    using Gameplay::MapBase::PaintAmmoSpawner;
    // Pickups made at the start, each a live object: bounded so a typo cannot make millions.
    type.Field("startAmmoPerContestant", &PaintAmmoSpawner::startAmmoPerContestant, 0, 1000);
    type.Field("startAmmoForPlayer", &PaintAmmoSpawner::startAmmoForPlayer, 0, 1000);
    // Each radius is bounded on its own; keeping the inner one no larger than the outer is left to
    // the scene data.
    type.Field("spawnInnerCircleRadius", &PaintAmmoSpawner::spawnInnerCircleRadius, 0.0f, 10000.0f);
    type.Field("spawnOuterCircleRadius", &PaintAmmoSpawner::spawnOuterCircleRadius, 0.0f, 10000.0f);
    type.Field("spawnAreaMin", &PaintAmmoSpawner::spawnAreaMin);
    type.Field("spawnAreaMax", &PaintAmmoSpawner::spawnAreaMax);
}
