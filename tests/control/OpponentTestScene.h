#pragma once
// A small opponent scene built in code on top of the crowd scene: a physics world and a
// navigation mesh over flat ground, an opponent whose leader carries a body, a trigger volume
// and a movement controller, its motor (disabled, as the scene holds it until the match starts),
// buildings with a shooting area on the "Building" layer and pickups on the "Ammo" layer.
// Steps the engine at 60 frames a second.
#include "contestants/CrowdTestScene.h"
#include "control/OpponentMotor.h"
#include "platform/core/Layers.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshComponents.h"
#include "platform/navigation/NavigationWorld.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "ragdolls/OpponentRagdollController.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace Gameplay::Motors {

// Reaches the motor's private decisions and routines, for the tests only.
struct OpponentMotorTestAccess {
    using Path = OpponentMotor::Path;
    static void MakeDecision(OpponentMotor& m) { m.MakeDecision(); }
    static bool TryBuilding(OpponentMotor& m) { return m.TryBuilding(); }
    static bool TryAmmo(OpponentMotor& m) { return m.TryAmmo(); }
    static bool TryFindBuildingToAttack(OpponentMotor& m, MapBase::Buildings::Building*& b) {
        return m.TryFindBuildingToAttack(b);
    }
    static bool ShouldAttackToBuilding(OpponentMotor& m, const MapBase::Buildings::Building& b) {
        return m.ShouldAttackToBuilding(b);
    }
    static float CalculateAttackProbability(bool enough, bool ragdolls) {
        return OpponentMotor::CalculateAttackProbability(enough, ragdolls);
    }
    static bool TrySampleBuildingPosition(OpponentMotor& m, const MapBase::Buildings::Building& b,
                                          Platform::Vec3& out) {
        return m.TrySampleBuildingPosition(b, out);
    }
    static bool TryFindAmmoInRange(OpponentMotor& m, Platform::Vec3& out) {
        return m.TryFindAmmoInRange(out);
    }
    static bool TryFindPathToPosition(OpponentMotor& m, Platform::Vec3 target, Path& path) {
        return m.TryFindPathToPosition(target, path);
    }
    static Platform::RoutineHandle MoveAlongPath(OpponentMotor& m, Path& path) {
        return m.StartRoutine(m.MoveAlongPathCoroutine(path));
    }
    static Platform::RoutineHandle MoveToBuildingAndAttack(OpponentMotor& m, MapBase::Buildings::Building& b,
                                                           Path path) {
        return m.StartRoutine(m.MoveToBuildingAndAttack(&b, std::move(path)));
    }
    static Platform::RoutineHandle MoveToAmmo(OpponentMotor& m, Path path) {
        return m.StartRoutine(m.MoveToAmmo(std::move(path)));
    }
    static Platform::RoutineHandle Rotate(OpponentMotor& m, float angle, float duration) {
        return m.StartRoutine(m.RotateMoveVector(angle, duration));
    }
    static void FreeRoam(OpponentMotor& m) { m.FreeRoam(); }
    // Ends every activity: the routine an activity waits for goes first.
    static void StopActivities(OpponentMotor& m) {
        m.StopInnerRoutine();
        m.StopAllRoutines();
    }
    static Platform::RoutineHandle FreeRoamHandle(const OpponentMotor& m) { return m.freeRoamCoroutine; }
    static void SetMoveVector(OpponentMotor& m, Platform::Vec3 v) { m.moveVector = v; }
    // Start-up without the first decision's routines mattering: the buffer and the masks.
    static void PrepareBuffers(OpponentMotor& m) {
        m.stopDistanceSquared = m.stopDistance * m.stopDistance;
        m.colliderBuffer.assign(OpponentMotor::colliderBufferSize, nullptr);
        m.ammoMask_ = Platform::Layers::GetMask({"Ammo"});
        m.buildingMask_ = Platform::Layers::GetMask({"Building"});
    }
};

} // namespace Gameplay::Motors

namespace OpponentTest {

using namespace CrowdTest;
using Gameplay::Motors::OpponentMotor;
using Access = Gameplay::Motors::OpponentMotorTestAccess;
using Path = OpponentMotor::Path;
using Gameplay::RagdollBase::Controllers::OpponentRagdollController;

// The heading of a flat vector in degrees, measured from +z towards +x.
inline float Heading(Vec3 v) {
    return std::atan2(v.x, v.z) * 180.0f / 3.14159265358979f;
}

class OpponentScene : public CrowdScene {
public:
    OpponentScene() {
        Time::SetFixedDeltaTime(0.02f);
        Layers::Set({"Default", "Building", "Ammo", "Ragdoll", "RagdollTrigger", "MapBorder"});
        engine.AddModule(physics);
        engine.AddModule(navigation);
    }
    ~OpponentScene() {
        engine.scene().DestroyEverything();
        engine.RemoveModule(navigation);
        engine.RemoveModule(physics);
        Layers::Reset();
    }

    // Walkable ground whose top is at `topY` over [min, max] in x and z.
    GameObject* Ground(float minX, float minZ, float maxX, float maxZ, float topY = 0.0f) {
        GameObject* o = engine.scene().CreateObject("Ground");
        o->transform().SetPosition({(minX + maxX) * 0.5f, topY, (minZ + maxZ) * 0.5f});
        auto* s = o->AddComponent<NavMeshSource>();
        s->size = Vec3{maxX - minX, 1.0f, maxZ - minZ};
        s->center = {0, -0.5f, 0};
        return o;
    }
    // A box obstacle of the navigation mesh standing on y = 0.
    void Obstacle(Vec3 centre, Vec3 size) {
        GameObject* o = engine.scene().CreateObject("Obstacle");
        o->transform().SetPosition({centre.x, size.y * 0.5f, centre.z});
        auto* s = o->AddComponent<NavMeshSource>();
        s->size = size;
        s->role = NavSourceRole::Obstacle;
    }
    // Builds the navigation mesh as a scene load does.
    bool BuildNavigation() {
        navigation.OnSceneSettings({{"navigation",
                                     {{"agentRadius", 0.4},
                                      {"agentHeight", 2.0},
                                      {"agentClimb", 0.4},
                                      {"cellSize", 0.2},
                                      {"cellHeight", 0.1},
                                      {"areas", nlohmann::json::array()}}}});
        navigation.OnSceneLoaded();
        return navigation.HasMesh();
    }

    // An opponent with index 1 whose leader stands at `at` with a body, a trigger volume and a
    // controller; its motor is wired and disabled.
    Opponent* AddOpponent(Vec3 at = {}, int followers = 0) {
        opponent = AddContestant<Opponent, OpponentRagdoll>(1, followers, at);
        leader = static_cast<OpponentRagdoll*>(opponent->leaderRagdoll.Get());
        leader->gameObject().SetLayer(Layers::NameToLayer("Ragdoll"));
        body = leader->gameObject().AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        body->SetFreezePositionY(true);
        body->SetFreezeRotation(true);
        auto* capsule = leader->gameObject().AddComponent<CapsuleCollider>();
        capsule->SetCenter({0, 0.65f, 0});
        capsule->SetRadius(0.28f);
        capsule->SetHeight(1.3f);
        GameObject* trigger = engine.scene().CreateObject("Trigger", &leader->transform());
        trigger->SetLayer(Layers::NameToLayer("RagdollTrigger"));
        auto* sphere = trigger->AddComponent<SphereCollider>();
        sphere->SetIsTrigger(true);
        sphere->SetCenter({0, 0.65f, 0});
        sphere->SetRadius(0.6f);
        controller = leader->gameObject().AddComponent<OpponentRagdollController>();
        controller->rb = body;
        controller->moveSpeed = 5;
        controller->rotateSpeed = 12;
        leader->opponentRagdollController = controller;
        motor = opponent->gameObject().AddComponent<OpponentMotor>();
        motor->SetEnabled(false);
        motor->opponentRagdoll = leader;
        motor->contestant = opponent;
        motor->ammoLayerMask = {"Ammo"};
        motor->ammoDetectionRadius = 15;
        motor->buildingLayerMask = {"Building"};
        motor->buildingDetectionRadius = 15;
        motor->stopDistance = 0.5f;
        opponent->opponentMotor = motor;
        leader->opponentMotor = motor;
        return opponent;
    }

    // A building of `floors` floors with its shooting area of radius `range` on the Building
    // layer, initialised (floors stacked, neutral characters on the roof).
    Building* AddAttackableBuilding(Vec3 at, int floors = 3, float range = 6) {
        BuildingParts parts = AddBuilding(floors, 2, 0, at);
        parts.building->gameObject().SetLayer(Layers::NameToLayer("Building"));
        parts.building->shootingRange = range;
        parts.building->shootingAreaCollider->SetRadius(range);
        parts.building->Initialize();
        return parts.building;
    }

    // A pickup on the Ammo layer.
    PaintAmmo* AmmoAt(int index, Vec3 at) {
        PaintAmmo* a = Pickup(index, at);
        a->gameObject().SetLayer(Layers::NameToLayer("Ammo"));
        return a;
    }

    // The motor's start-up without stepping a frame: its buffer and masks, so that the
    // decisions can be asked one by one.
    void PrepareMotor() { Access::PrepareBuffers(*motor); }

    PhysicsWorld physics;
    NavigationWorld navigation;
    Opponent* opponent = nullptr;
    OpponentRagdoll* leader = nullptr;
    Rigidbody* body = nullptr;
    OpponentRagdollController* controller = nullptr;
    OpponentMotor* motor = nullptr;
};

} // namespace OpponentTest
