#include "ragdolls/FollowerRagdoll.h"

#include "contestants/Contestant.h"
#include "map/Building.h"
#include "map/Floor.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>

namespace Gameplay::RagdollBase {

namespace {

// The top of an arc stays at least this far above the start and above the landing height.
constexpr float kMinArcClearance = 0.5f;
// Room kept between a falling character's side and the building, beyond its own radius.
constexpr float kBuildingSlack = 0.25f;
// The character's radius when it has no capsule of its own.
constexpr float kDefaultRadius = 0.5f;
// A target this close to the building's axis gives no way out of its own.
constexpr float kOnAxis = 0.25f;

} // namespace

void FollowerRagdoll::MoveRagdoll(Platform::Vec3 moveVector) {
    if (followerRagdollController)
        followerRagdollController->SetMoveVector(moveVector);
    if (ragdollAnimationController)
        ragdollAnimationController->SetMoving(moveVector.SqrMagnitude() > moveAnimationTresholdSquared);
}

void FollowerRagdoll::RotateRagdoll(Platform::Vec3 rotationVector) {
    if (!followerRagdollController)
        return;
    followerRagdollController->SetRotationOverride(true);
    followerRagdollController->SetRotationVector(rotationVector);
}

void FollowerRagdoll::LaunchTowards(Platform::Vec3 target, float heigth) {
    onAir = true;
    if (rb) {
        rb->SetUseGravity(true);
        rb->SetFreezePositionY(false); // released before the velocity, which keeps its rise
    }
    const Platform::Vec3 p = transform().position();
    Platform::Vec3 aim{target.x + 0.5f * (target.x - p.x), target.y, target.z + 0.5f * (target.z - p.z)};
    aim = ClearOfBuilding(target, aim, heigth);
    if (rb)
        rb->SetVelocity(CalculateLaunchVelocity(aim, heigth));
    if (ragdollAnimationController)
        ragdollAnimationController->TriggerJump();
    // Without gravity pulling down (or without a body to fly) no arc comes back to the ground:
    // the follower lands at once where the jump aims.
    if (!rb || !(Platform::Physics::gravity().y < 0.0f)) {
        transform().SetPosition(aim);
        Land();
    }
}

void FollowerRagdoll::WaitOnRoof(Platform::Transform& roof, float footprintRadius) {
    roof_.Reset(&roof.gameObject());
    footprintRadius_ = footprintRadius;
}

Platform::Vec3 FollowerRagdoll::ClearOfBuilding(Platform::Vec3 target, Platform::Vec3 aim,
                                                float heigth) const {
    const float g = Platform::Physics::gravity().y;
    if (!roof_ || !(g < 0.0f))
        return aim;
    const Platform::Vec3 p = transform().position();
    const Platform::Vec3 v = CalculateLaunchVelocity(aim, heigth);
    // The arc is back at the height it left from (the roof's top) after tBack = 2 tUp; for a
    // fixed aim height the whole flight takes the same time t = tUp + tDown whatever the
    // distance, so the point reached then lies the fraction k = tBack / t of the way to the aim.
    const float h = v.y * v.y / (-2.0f * g);
    const float tUp = v.y / -g;
    const float tDown = std::sqrt(std::max(0.0f, 2.0f * (aim.y - p.y - h) / g));
    if (!(tUp > 0.0f))
        return aim;
    const float tBack = 2.0f * tUp;
    const float k = tBack / (tUp + tDown);
    float radius = kDefaultRadius;
    if (const auto* capsule = gameObject().GetComponent<Platform::CapsuleCollider>()) {
        const Platform::Vec3 s = transform().lossyScale();
        radius = capsule->radius() * std::max(std::fabs(s.x), std::fabs(s.z));
    }
    const float clear = footprintRadius_ + radius + kBuildingSlack;
    const Platform::Vec3 c = roof_->transform().position();
    const float backX = p.x + v.x * tBack, backZ = p.z + v.z * tBack;
    if ((backX - c.x) * (backX - c.x) + (backZ - c.z) * (backZ - c.z) >= clear * clear)
        return aim; // comes down beyond the building already
    // Out along the way from the building's axis to the target, every character of the roof on
    // a parallel path (so they do not meet in the air); a target on the axis sends each one out
    // over its own side of the roof, and one standing on the axis too over the roof's front.
    const float offsetX = p.x - c.x, offsetZ = p.z - c.z;
    float dx = target.x - c.x, dz = target.z - c.z;
    if (dx * dx + dz * dz < kOnAxis * kOnAxis) {
        dx = offsetX;
        dz = offsetZ;
    }
    if (dx * dx + dz * dz < 1e-6f) {
        const Platform::Vec3 f = roof_->transform().forward();
        dx = f.x;
        dz = f.z;
    }
    float length = std::sqrt(dx * dx + dz * dz);
    if (length < 1e-3f) {
        dx = 0.0f;
        dz = 1.0f;
        length = 1.0f;
    }
    // Back at the roof's height at least `clear` from the axis, then on down to the aim height.
    const float out = (clear + std::sqrt(offsetX * offsetX + offsetZ * offsetZ)) / k;
    return {p.x + dx / length * out, aim.y, p.z + dz / length * out};
}

Platform::Vec3 FollowerRagdoll::CalculateLaunchVelocity(Platform::Vec3 target, float heigth) const {
    const Platform::Vec3 p = transform().position();
    const float g = Platform::Physics::gravity().y;
    if (!(g < 0.0f))
        return Platform::Vec3::Zero();
    const float dy = target.y - p.y;
    // The arc needs its top above the start (heigth > 0) and above the target (heigth > dy);
    // a height that misses either is raised just enough, so the jump still comes down on the
    // target instead of yielding no velocity at all.
    float h = heigth;
    if (!std::isfinite(h) || h < std::max(dy, 0.0f) + kMinArcClearance)
        h = std::max({std::isfinite(h) ? h : 0.0f, dy + kMinArcClearance, kMinArcClearance});
    const float tUp = std::sqrt(-2.0f * h / g);
    const float tDown = std::sqrt(2.0f * (dy - h) / g);
    const float t = tUp + tDown;
    return {(target.x - p.x) / t, std::sqrt(-2.0f * g * h), (target.z - p.z) / t};
}

void FollowerRagdoll::OnCollisionEnter(const Platform::Collision& collision) {
    if (onAir && collision.gameObject && collision.gameObject->CompareTag(groundTag))
        Land();
}

void FollowerRagdoll::Land() {
    onAir = false;
    if (ragdollAnimationController)
        ragdollAnimationController->TriggerLand();
    OnLand();
}

void FollowerRagdoll::OnLand() {
    if (rb) {
        rb->SetUseGravity(false);
        rb->SetFreezePositionY(true);
        rb->SetDrag(landedDrag);
    }
    if (contestant)
        contestant->AddRagdoll(*this);
    // Standing at the height of the crowd's parent.
    const Platform::Vec3 local = transform().localPosition();
    transform().SetLocalPosition({local.x, 0.0f, local.z});
}

void FollowerRagdoll::OnTriggerEnter(Platform::Collider& other) {
    Ragdoll::OnTriggerEnter(other);
    BuildingOf(other);
}

MapBase::Buildings::Building* FollowerRagdoll::BuildingOf(Platform::Collider& trigger) {
    for (int i = 0; i < touchCount_; ++i) {
        const Touch& t = touches_[static_cast<std::size_t>(i)];
        if (t.trigger.Get() == &trigger)
            return t.building.Get();
    }
    MapBase::Buildings::Building* building =
        trigger.gameObject().GetComponent<MapBase::Buildings::Building>();
    if (touchCount_ == kMaxTouches) {
        // Entries of triggers destroyed meanwhile make room; without room the next stay looks again.
        int kept = 0;
        for (int i = 0; i < touchCount_; ++i)
            if (touches_[static_cast<std::size_t>(i)].trigger.Get())
                touches_[static_cast<std::size_t>(kept++)] = std::move(touches_[static_cast<std::size_t>(i)]);
        for (int i = kept; i < touchCount_; ++i)
            touches_[static_cast<std::size_t>(i)] = {};
        touchCount_ = kept;
    }
    if (touchCount_ < kMaxTouches)
        touches_[static_cast<std::size_t>(touchCount_++)] = {&trigger, building};
    return building;
}

void FollowerRagdoll::OnTriggerStay(Platform::Collider& other) {
    const MapBase::Buildings::Building* building = BuildingOf(other);
    Platform::Vec3 facing;
    if (building && GetBuildingFacing(*building, facing))
        RotateRagdoll(facing);
}

void FollowerRagdoll::OnTriggerExit(Platform::Collider& other) {
    const bool area = BuildingOf(other) != nullptr;
    for (int i = 0; i < touchCount_; ++i)
        if (touches_[static_cast<std::size_t>(i)].trigger.Get() == &other) {
            for (int j = i + 1; j < touchCount_; ++j)
                touches_[static_cast<std::size_t>(j - 1)] = std::move(touches_[static_cast<std::size_t>(j)]);
            touches_[static_cast<std::size_t>(--touchCount_)] = {};
            break;
        }
    if (!area)
        return;
    if (followerRagdollController)
        followerRagdollController->SetRotationOverride(false);
}

} // namespace Gameplay::RagdollBase

TT_COMPONENT(Gameplay::RagdollBase::FollowerRagdoll) {
    using Gameplay::RagdollBase::FollowerRagdoll;
    FollowerRagdoll::DeclareFields(type);
    type.Field("followerRagdollController", &FollowerRagdoll::followerRagdollController);
    type.Field("rb", &FollowerRagdoll::rb);
}
