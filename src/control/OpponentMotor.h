#pragma once
// The decisions and steering of a computer opponent. The scene holds it disabled until the
// match starts; its first frame makes the first decision.
//
// The motor steers its leader the way a joystick would: it owns one movement vector and hands
// it to the leader every frame. A decision picks one activity, and every activity ends by
// making the next decision, so exactly one runs at a time:
//   1. attack a building: walk to the edge of its shooting range, stand still while the crowd
//      shoots, then walk off backwards;
//   2. otherwise walk to a paint pickup of the opponent's own colour;
//   3. otherwise roam with random turns and pauses for a short while.
// Searches and path plans run only when a decision is made; both searches share one buffer of
// 20 colliders made on the first frame.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Vec3.h"
#include "platform/navigation/NavMesh.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Platform {
class Collider;
}
namespace Gameplay::RagdollBase {
class OpponentRagdoll;
}
namespace Gameplay::ContestantBase {
class Contestant;
}
namespace Gameplay::MapBase::Buildings {
class Building;
}
namespace Gameplay::Shooting {
class PaintAmmo;
}

namespace Gameplay::Motors {

struct OpponentMotorTestAccess;

class OpponentMotor : public Platform::Component {
public:
    // The corners of a navigation path still to walk, first corner first: a queue in a buffer of
    // fixed capacity (the most corners a plan has), so planning and walking allocate nothing.
    class Path {
    public:
        static constexpr std::size_t kCapacity = Platform::NavMeshPath::kMaxCorners;
        bool empty() const { return head_ == count_; }
        std::size_t size() const { return count_ - head_; }
        const Platform::Vec3& front() const { return corners_[head_]; }
        void pop() { ++head_; }
        // A corner past the capacity is left out (plans never have that many).
        void push(const Platform::Vec3& corner) {
            if (count_ < kCapacity)
                corners_[count_++] = corner;
        }
        void clear() { head_ = count_ = 0; }

    private:
        std::array<Platform::Vec3, kCapacity> corners_{};
        std::size_t head_ = 0;
        std::size_t count_ = 0;
    };

    // Entries of the shared search buffer: a search reports at most this many colliders.
    static constexpr int colliderBufferSize = 20;

    // The leader: every search is centred and every path starts at its position.
    Platform::Ref<RagdollBase::OpponentRagdoll> opponentRagdoll;
    // The opponent contestant; its paint total and index are read.
    Platform::Ref<ContestantBase::Contestant> contestant;
    // Names of the physics layers searched for pickups.
    std::vector<std::string> ammoLayerMask;
    float ammoDetectionRadius = 0;
    // Names of the physics layers searched for buildings.
    std::vector<std::string> buildingLayerMask;
    float buildingDetectionRadius = 0;
    // Horizontal distance at which a path corner counts as reached.
    float stopDistance = 0;
    // Least time spent roaming before the next decision.
    float decisionPeriod = 0.5f;
    // Pause between two roaming turns.
    float holdJoystickStillMin = 0.2f;
    float holdJoystickStillMax = 1.0f;
    // Duration of one roaming turn.
    float rotateJoystickDurationMin = 0.02f;
    float rotateJoystickDurationMax = 1.5f;

    Platform::Vec3 MoveVector() const { return moveVector; }
    bool IsFreeRoaming() const { return freeRoaming; }

    // Start-up: the buffer, the layer masks, walking straight ahead, then the first decision.
    void Start() override;
    // Hands the movement vector to the leader.
    void Update() override;
    // The routine an activity waits for is stopped before the activity itself.
    void OnDestroy() override;

    // The leader walked into a shooting area or bumped into the map's border: while roaming,
    // it heads along `getAwayDirection` (normalised) from now on; otherwise nothing changes.
    void OnRestrictedAreaEnter(Platform::Vec3 getAwayDirection);

private:
    friend struct OpponentMotorTestAccess;

    // Decisions and their tests.
    void MakeDecision();
    bool TryBuilding();
    bool TryAmmo();
    bool TryFindBuildingToAttack(MapBase::Buildings::Building*& buildingToAttack);
    // The colliders found around the leader, in the order the query reports them; empty for none.
    // The colliders found, in the search buffer (valid until the next search).
    std::span<Platform::Collider*> FindBuildingCollidersInRange();
    bool ShouldAttackToBuilding(const MapBase::Buildings::Building& building) const;
    bool HasEnoughAmmoForAllFloors(int availableFloorCount) const;
    static float CalculateAttackProbability(bool hasEnoughAmmoForAllFloors, bool buildingHasRagdolls);
    bool TrySampleBuildingPosition(const MapBase::Buildings::Building& building,
                                   Platform::Vec3& nearBuildingPosition) const;
    bool TryFindAmmoInRange(Platform::Vec3& ammoPosition);
    bool CanCollectAmmo(const Platform::Collider& collider) const;
    bool CanCollectAmmo(const Shooting::PaintAmmo& paintAmmo) const;
    bool TryFindPathToPosition(Platform::Vec3 target, Path& path);

    // Activities and the routines they are built from.
    Platform::Routine MoveToBuildingAndAttack(Platform::Ref<MapBase::Buildings::Building> building,
                                              Path path);
    Platform::Routine MoveToAmmo(Path path);
    void FreeRoam();
    Platform::Routine FreeRoamCoroutine();
    Platform::Routine MoveAlongPathCoroutine(Path& path);
    Platform::Routine RotateMoveVector(float angle, float duration);
    // Starts the routine an activity waits for (a path walk or a turn) and keeps its handle,
    // so that it can be stopped ahead of the activity waiting for it.
    Platform::RoutineHandle RunInner(Platform::Routine routine);
    void StopInnerRoutine();

    Platform::Vec3 LeaderPosition() const;
    Platform::Vec3 LeaderForward() const;

    Platform::Vec3 moveVector{};
    float stopDistanceSquared = 0;
    std::vector<Platform::Collider*> colliderBuffer;
    Platform::RoutineHandle freeRoamCoroutine{};
    bool freeRoaming = false;

    Platform::RoutineHandle innerRoutine_{};
    std::uint32_t ammoMask_ = 0;
    std::uint32_t buildingMask_ = 0;
    // The last plan's corners; kept so that planning allocates nothing.
    Platform::NavMeshPath navMeshPath_;
};

} // namespace Gameplay::Motors
