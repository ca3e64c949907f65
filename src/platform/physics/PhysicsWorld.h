#pragma once
// The physics facility of the engine: owns the simulated world (Bullet behind a private
// implementation) and steps it once per physics step of the frame.
//
// Each step, in this order:
//   1. colliders and bodies follow changes of their Transforms (static colliders, kinematic
//      bodies, and dynamic bodies that game code moved), and field changes are applied;
//   2. move requests (Rigidbody::MovePosition) are carried out;
//   3. one simulation step of exactly the physics time step (no sub-steps);
//   4. dynamic bodies write their pose to their Transforms;
//   5. trigger and collision calls, in a stable order (by the creation order of the colliders
//      of each pair): for each pair that began, goes on or ended overlapping, the components of
//      both objects (and of the body's object for a collider below its body) get
//      OnTriggerEnter / OnTriggerStay / OnTriggerExit; solid pairs that began touching get
//      OnCollisionEnter on both sides. A pair whose collider was disabled reports its exit at the
//      next step; a pair whose collider was destroyed is dropped silently.
// The same inputs give the same results.
//
// Scene settings read (and checked before a scene is created):
//   "gravity": [x, y, z]                         default [0, -9.81, 0]
//   "ignoreCollisions": [["LayerA", "LayerB"], ...]  pairs of layers that never meet
//   "queriesHitTriggers": bool                   default true
#include "platform/core/DebugDraw.h"
#include "platform/core/EngineModule.h"
#include "platform/core/Vec3.h"

#include <cstdint>
#include <memory>

class btCollisionObject;
class btDiscreteDynamicsWorld;

namespace Platform {

class Collider;
class Rigidbody;
struct RaycastHit;

class PhysicsWorld final : public EngineModule, public DebugLineSource {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The most recently created world that still exists, or null.
    static PhysicsWorld* Current() { return current_; }

    const char* ModuleName() const override { return "physics"; }
    void ValidateSettings(const nlohmann::json& settings, SceneErrors& errors) override;
    void OnSceneSettings(const nlohmann::json& settings) override;
    void OnPhysicsStep(float fixedDeltaTime) override;
    void CollectDebugLines(std::vector<DebugLine>& out) const override;

    // Steps the world by `dt` (tests and benchmarks use it directly; the engine calls it
    // through OnPhysicsStep). Non-positive or non-finite steps do nothing.
    void Step(float dt);

    Vec3 gravity() const;
    void SetGravity(Vec3 g);
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool GetIgnoreLayerCollision(int a, int b) const;
    // The layers that colliders on `layer` meet.
    std::uint32_t CollisionMask(int layer) const;
    bool queriesHitTriggers() const;
    void SetQueriesHitTriggers(bool on);

    int Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hits, int capacity,
                std::uint32_t layerMask);
    int OverlapSphere(Vec3 center, float radius, Collider** results, int capacity, std::uint32_t layerMask);

    // Counts for tools and tests.
    int ColliderCount() const;
    int BodyCount() const;
    // Trigger and solid pairs currently tracked between steps.
    int TrackedPairCount() const;
    // Seconds of wall time spent in Bullet's own world step, summed over every step since the
    // world was made (benchmarks take differences; two clock reads a step).
    double BulletStepSeconds() const;

    // For the benchmark that replays this world with Bullet alone (bench/): Bullet's world, and
    // how the world pairs one of its objects (the layers it carries, the layers it meets, and
    // the body it belongs to, or null; objects of one body never meet).
    struct Pairing {
        std::uint32_t layers = 0, meets = 0;
        const void* owner = nullptr;
    };
    btDiscreteDynamicsWorld& BulletWorld();
    static Pairing PairingOf(const btCollisionObject& object);

    // Called by the components.
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);

    struct Impl;

private:
    static inline PhysicsWorld* current_ = nullptr;
    PhysicsWorld* previous_ = nullptr;
    std::unique_ptr<Impl> impl_;
};

} // namespace Platform
