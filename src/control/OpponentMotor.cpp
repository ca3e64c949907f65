#include "control/OpponentMotor.h"

#include "ammo/PaintAmmo.h"
#include "contestants/Contestant.h"
#include "libraries/IListExtensions.h"
#include "map/Building.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/Trig.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "ragdolls/OpponentRagdoll.h"

#include <cmath>
#include <numbers>

namespace Gameplay::Motors {

using MapBase::Buildings::Building;
using Platform::Vec3;

namespace {

std::uint32_t MaskOf(const std::vector<std::string>& layerNames) {
    std::uint32_t mask = 0;
    for (const std::string& name : layerNames) {
        const int layer = Platform::Layers::NameToLayer(name);
        if (layer >= 0)
            mask |= 1u << layer;
    }
    return mask;
}

// The horizontal part of v.
Vec3 Flat(Vec3 v) {
    return {v.x, 0.0f, v.z};
}

// Turns v about the vertical axis by `degrees`; positive angles turn +z towards +x.
Vec3 Yaw(Vec3 v, float degrees) {
    const float radians = degrees * (std::numbers::pi_v<float> / 180.0f);
    float s, c;
    Platform::Trig::SinCos(radians, s, c);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

} // namespace

void OpponentMotor::Start() {
    stopDistanceSquared = stopDistance * stopDistance;
    colliderBuffer.assign(colliderBufferSize, nullptr);
    ammoMask_ = MaskOf(ammoLayerMask);
    buildingMask_ = MaskOf(buildingLayerMask);
    moveVector = LeaderForward();
    MakeDecision();
}

void OpponentMotor::Update() {
    if (opponentRagdoll)
        opponentRagdoll->MoveRagdoll(moveVector);
}

void OpponentMotor::OnDestroy() {
    StopInnerRoutine();
}

void OpponentMotor::OnRestrictedAreaEnter(Vec3 getAwayDirection) {
    if (freeRoaming)
        moveVector = getAwayDirection.Normalized();
}

// ---- decisions ----

void OpponentMotor::MakeDecision() {
    if (TryBuilding())
        return;
    if (TryAmmo())
        return;
    FreeRoam();
}

bool OpponentMotor::TryBuilding() {
    Building* building = nullptr;
    if (!TryFindBuildingToAttack(building))
        return false;
    // Only the building drawn is tried: if it cannot be reached, the decision moves on to ammo.
    Vec3 nearBuildingPosition;
    if (!TrySampleBuildingPosition(*building, nearBuildingPosition))
        return false;
    Path path;
    if (!TryFindPathToPosition(nearBuildingPosition, path))
        return false;
    StartRoutine(MoveToBuildingAndAttack(Platform::Ref<Building>(building), std::move(path)));
    return true;
}

bool OpponentMotor::TryAmmo() {
    Vec3 ammoPosition;
    if (!TryFindAmmoInRange(ammoPosition))
        return false;
    Path path;
    if (!TryFindPathToPosition(ammoPosition, path))
        return false;
    StartRoutine(MoveToAmmo(std::move(path)));
    return true;
}

std::span<Platform::Collider*> OpponentMotor::FindBuildingCollidersInRange() {
    if (colliderBuffer.empty())
        return {};
    const int count = Platform::Physics::OverlapSphere(
        LeaderPosition(), buildingDetectionRadius, colliderBuffer.data(), colliderBufferSize, buildingMask_);
    return std::span<Platform::Collider*>(colliderBuffer.data(), static_cast<std::size_t>(count));
}

bool OpponentMotor::TryFindBuildingToAttack(Building*& buildingToAttack) {
    buildingToAttack = nullptr;
    const std::span<Platform::Collider*> colliders = FindBuildingCollidersInRange();
    if (colliders.empty())
        return false;
    // The entries are shuffled where they are: the buffer is scratch, filled again by each search.
    Utilities::IListExtensions::Shuffle(colliders);
    // Every candidate gets its own draw, in random order; the first that passes is taken.
    for (Platform::Collider* collider : colliders) {
        Building* building = collider ? collider->gameObject().GetComponent<Building>() : nullptr;
        if (building && ShouldAttackToBuilding(*building)) {
            buildingToAttack = building;
            return true;
        }
    }
    return false;
}

bool OpponentMotor::ShouldAttackToBuilding(const Building& building) const {
    if (!contestant || contestant->TotalAmmo() == 0)
        return false;
    const int availableFloorCount = building.GetAvailableFloorCount(contestant->contestantIndex);
    if (availableFloorCount == 0)
        return false;
    const float p = CalculateAttackProbability(HasEnoughAmmoForAllFloors(availableFloorCount),
                                               building.HasNeutralRagdoll());
    return Platform::Random::Value() <= p;
}

bool OpponentMotor::HasEnoughAmmoForAllFloors(int availableFloorCount) const {
    return contestant && contestant->TotalAmmo() >= availableFloorCount;
}

float OpponentMotor::CalculateAttackProbability(bool hasEnoughAmmoForAllFloors, bool buildingHasRagdolls) {
    if (hasEnoughAmmoForAllFloors)
        return buildingHasRagdolls ? 1.0f : 0.1f;
    return 0.05f;
}

bool OpponentMotor::TrySampleBuildingPosition(const Building& building, Vec3& nearBuildingPosition) const {
    const float range = building.shootingRange;
    const Vec3 b = building.transform().position();
    const Vec3 p = LeaderPosition();
    // The point at the shooting range's distance from the building, on the line towards the
    // leader. A leader standing exactly on the building's position has no such line; the
    // motor's own forward direction stands in for it then.
    Vec3 towardsLeader = (p - b).Normalized();
    if (towardsLeader == Vec3::Zero())
        towardsLeader = transform().forward();
    nearBuildingPosition = b + towardsLeader * range;
    Platform::NavMeshHit hit;
    if (!Platform::NavMesh::SamplePosition(nearBuildingPosition, range, Platform::NavMesh::kAllAreas, hit))
        return false;
    nearBuildingPosition = {hit.position.x, 0.0f, hit.position.z};
    return true;
}

bool OpponentMotor::TryFindAmmoInRange(Vec3& ammoPosition) {
    ammoPosition = Vec3::Zero();
    if (colliderBuffer.empty())
        return false;
    const int count = Platform::Physics::OverlapSphere(LeaderPosition(), ammoDetectionRadius,
                                                       colliderBuffer.data(), colliderBufferSize, ammoMask_);
    // The first own pickup in the query's order; pickups are not ranked by distance.
    for (int i = 0; i < count; ++i) {
        const Platform::Collider* collider = colliderBuffer[static_cast<std::size_t>(i)];
        if (collider && CanCollectAmmo(*collider)) {
            ammoPosition = collider->gameObject().transform().position();
            return true;
        }
    }
    return false;
}

bool OpponentMotor::CanCollectAmmo(const Platform::Collider& collider) const {
    const Shooting::PaintAmmo* paintAmmo = collider.gameObject().GetComponent<Shooting::PaintAmmo>();
    return paintAmmo && CanCollectAmmo(*paintAmmo);
}

bool OpponentMotor::CanCollectAmmo(const Shooting::PaintAmmo& paintAmmo) const {
    return contestant && paintAmmo.ContestantIndex() == contestant->contestantIndex;
}

bool OpponentMotor::TryFindPathToPosition(Vec3 target, Path& path) {
    path.clear();
    if (!opponentRagdoll)
        return false;
    // Only a path that reaches the target is taken; a partial one counts as none.
    if (Platform::NavMesh::CalculatePath(LeaderPosition(), target, Platform::NavMesh::kAllAreas,
                                         navMeshPath_) != Platform::NavMeshPathStatus::Complete)
        return false;
    for (const Vec3& corner : navMeshPath_)
        path.push(corner);
    return true;
}

// ---- activities ----

Platform::Routine OpponentMotor::MoveToBuildingAndAttack(Platform::Ref<Building> building, Path path) {
    const std::uint64_t startFrame = Platform::Time::frameCount();
    co_await RunInner(MoveAlongPathCoroutine(path));
    // Stand still while the crowd shoots.
    moveVector = Vec3::Zero();
    if (opponentRagdoll && building)
        opponentRagdoll->AttackBuilding(*building);
    co_await Platform::While{[this] { return contestant && contestant->IsShooting(); }};
    // Walk off the way the leader's back points.
    moveVector = -LeaderForward();
    if (Platform::Time::frameCount() == startFrame)
        co_await Platform::NextFrame{};
    MakeDecision();
}

Platform::Routine OpponentMotor::MoveToAmmo(Path path) {
    const std::uint64_t startFrame = Platform::Time::frameCount();
    // Arriving collects nothing by itself: the crowd's trigger volumes take pickups as they pass.
    co_await RunInner(MoveAlongPathCoroutine(path));
    if (Platform::Time::frameCount() == startFrame)
        co_await Platform::NextFrame{};
    MakeDecision();
}

void OpponentMotor::FreeRoam() {
    if (freeRoamCoroutine) {
        StopInnerRoutine();
        StopRoutine(freeRoamCoroutine);
    }
    freeRoamCoroutine = StartRoutine(FreeRoamCoroutine());
}

Platform::Routine OpponentMotor::FreeRoamCoroutine() {
    freeRoaming = true;
    const float startTime = Platform::Time::time();
    const std::uint64_t startFrame = Platform::Time::frameCount();
    for (;;) {
        const float angle = static_cast<float>(Platform::Random::Range(-180, 180));
        const float duration = Platform::Random::Range(rotateJoystickDurationMin, rotateJoystickDurationMax);
        co_await RunInner(RotateMoveVector(angle, duration));
        // The steering pauses; the leader keeps walking along the turned vector.
        co_await Platform::Seconds{Platform::Random::Range(holdJoystickStillMin, holdJoystickStillMax)};
        if (Platform::Time::time() >= startTime + decisionPeriod)
            break;
    }
    if (Platform::Time::frameCount() == startFrame)
        co_await Platform::NextFrame{};
    freeRoaming = false;
    MakeDecision();
}

Platform::Routine OpponentMotor::MoveAlongPathCoroutine(Path& path) {
    while (!path.empty() && opponentRagdoll) {
        // The corner stays queued until it is reached; its height never matters.
        const Vec3 target = path.front();
        Vec3 direction = Flat(target - LeaderPosition());
        const float moveVectorRefreshPeriod = 0.2f;
        float moveVectorLastRefresh = 0.0f;
        while (direction.SqrMagnitude() > stopDistanceSquared) {
            if (Platform::Time::time() > moveVectorLastRefresh + moveVectorRefreshPeriod) {
                moveVector = direction.Normalized();
                moveVectorLastRefresh = Platform::Time::time();
            }
            direction = Flat(target - LeaderPosition());
            co_await Platform::NextFrame{};
            if (!opponentRagdoll)
                co_return;
        }
        path.pop();
    }
}

Platform::Routine OpponentMotor::RotateMoveVector(float angle, float duration) {
    float remainingAngle = std::fabs(angle);
    while (remainingAngle > 0.0f) {
        // A turn of no duration would divide by zero; it turns the whole angle in one step.
        const float step = duration > 0.0f ? (Platform::Time::deltaTime() / duration) * angle : angle;
        moveVector = Yaw(moveVector, step);
        remainingAngle -= std::fabs(step);
        co_await Platform::NextFrame{};
    }
}

Platform::RoutineHandle OpponentMotor::RunInner(Platform::Routine routine) {
    innerRoutine_ = StartRoutine(std::move(routine));
    return innerRoutine_;
}

void OpponentMotor::StopInnerRoutine() {
    // The activity waiting for it goes on at the next frame, no longer linked to it, so stopping
    // the activity afterwards touches nothing that is already gone.
    if (innerRoutine_)
        StopRoutine(innerRoutine_);
}

Vec3 OpponentMotor::LeaderPosition() const {
    return opponentRagdoll ? opponentRagdoll->transform().position() : transform().position();
}

Vec3 OpponentMotor::LeaderForward() const {
    return opponentRagdoll ? opponentRagdoll->transform().forward() : transform().forward();
}

} // namespace Gameplay::Motors

TT_COMPONENT(Gameplay::Motors::OpponentMotor) {
    using Gameplay::Motors::OpponentMotor;
    type.Field("opponentRagdoll", &OpponentMotor::opponentRagdoll);
    type.Field("contestant", &OpponentMotor::contestant);
    type.Field("ammoLayerMask", &OpponentMotor::ammoLayerMask);
    type.Field("ammoDetectionRadius", &OpponentMotor::ammoDetectionRadius, 0, 1000);
    type.Field("buildingLayerMask", &OpponentMotor::buildingLayerMask);
    type.Field("buildingDetectionRadius", &OpponentMotor::buildingDetectionRadius, 0, 1000);
    type.Field("stopDistance", &OpponentMotor::stopDistance, 0, 1000);
    type.Field("decisionPeriod", &OpponentMotor::decisionPeriod, 0, 600);
    type.Field("holdJoystickStillMin", &OpponentMotor::holdJoystickStillMin, 0, 600);
    type.Field("holdJoystickStillMax", &OpponentMotor::holdJoystickStillMax, 0, 600);
    type.Field("rotateJoystickDurationMin", &OpponentMotor::rotateJoystickDurationMin, 0, 600);
    type.Field("rotateJoystickDurationMax", &OpponentMotor::rotateJoystickDurationMax, 0, 600);
}
