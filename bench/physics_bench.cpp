// Physics costs.
//   BM_CrowdStep: one physics step of a crowd scene (160 characters with a capsule and a trigger
//     volume walking on a ground plane among 100 static floor boxes, 40 pickup triggers and 20
//     bullets in flight); "per_body" is the time per dynamic body (180); "allocs" counts heap
//     allocations per step, ours and Bullet's (should be 0 in steady play).
//   BM_BulletCalibration: Bullet's own step of 1,000 free boxes resting on a ground plane, no
//     engine around it; "per_body" is the time per box. Our per-body cost should stay within
//     1.5x of this one.
//   BM_CrowdRaycast / BM_CrowdOverlapSphere: a 20-unit ray and a radius-20 sphere overlap in
//     the crowd scene; "allocs" counts heap allocations per query (should be 0).
#include "AllocationCounter.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

using namespace Platform;

namespace {

// Both the crowd and the plain Bullet world step by this length, so their per-body times cover the
// same simulated time.
constexpr float kDt = 0.02f;
// The floor count must stay a multiple of 5 for whole buildings. Characters and bullets together
// make the 180 dynamic bodies that BM_CrowdStep divides by.
constexpr int kCharacters = 160, kFloors = 100, kPickups = 40, kBullets = 20;

// The scene shared by the crowd benchmarks. The constructor builds it and takes ten steps, so a
// query finds a world that has already been stepped. The body pointers are borrowed from
// components of the engine's scene and are never deleted here. Entry i of the phases belongs to
// entry i of the walkers, so the two lists must grow together.
struct Crowd {
    Engine engine;
    PhysicsWorld world;
    std::vector<Rigidbody*> walkers;
    std::vector<Rigidbody*> bullets;
    std::vector<float> phase;
    int step = 0;

    Crowd() {
        // The names have to be registered before the lookups below, which turn them into the layer
        // numbers used for objects and the collision table.
        Layers::Set(
            {"Default", "Ground", "Building", "Floor", "Ammo", "Ragdoll", "RagdollTrigger", "Bullet"});
        Time::SetFixedDeltaTime(kDt);
        engine.AddModule(world);
        const int ragdoll = Layers::NameToLayer("Ragdoll"), trigger = Layers::NameToLayer("RagdollTrigger");
        const int ammo = Layers::NameToLayer("Ammo"), bullet = Layers::NameToLayer("Bullet");
        const int floor = Layers::NameToLayer("Floor"), ground = Layers::NameToLayer("Ground");
        // With these pairs off, a pickup can meet a character only through the character's trigger
        // sphere, and a bullet passes characters and ground but can still meet floors. Removing a
        // line adds pairs to every step and changes what the benchmark measures.
        world.IgnoreLayerCollision(trigger, ragdoll, true);
        world.IgnoreLayerCollision(trigger, trigger, true);
        world.IgnoreLayerCollision(ammo, ragdoll, true);
        world.IgnoreLayerCollision(bullet, ragdoll, true);
        world.IgnoreLayerCollision(bullet, trigger, true);
        world.IgnoreLayerCollision(bullet, ground, true);
        Scene& scene = engine.scene();

        GameObject* g = scene.CreateObject("Ground");
        g->SetLayer(ground);
        // A box 1 unit thick centred at -0.5 puts the ground's top at height 0, where characters
        // and the lowest floors stand.
        g->transform().SetPosition({0, -0.5f, 0});
        g->AddComponent<BoxCollider>()->SetSize(Vec3{120, 1, 120});

        // 20 buildings of 5 floors on a 5 x 4 grid, 20 units apart.
        for (int i = 0; i < kFloors; ++i) {
            // Floor 37 is level 2 of building 7, which stands in column 2, row 1 of the grid: its
            // centre is (0, 7.5, -10). Levels are 3 units apart and 3 units high, so they stack
            // without gaps.
            const int b = i / 5, level = i % 5;
            GameObject* o = scene.CreateObject("Floor");
            o->SetLayer(floor);
            o->transform().SetPosition({-40.0f + 20.0f * static_cast<float>(b % 5),
                                        1.5f + 3.0f * static_cast<float>(level),
                                        -30.0f + 20.0f * static_cast<float>(b / 5)});
            o->AddComponent<BoxCollider>()->SetSize(Vec3{6, 3, 6});
        }
        for (int i = 0; i < kPickups; ++i) {
            GameObject* o = scene.CreateObject("Pickup");
            o->SetLayer(ammo);
            o->transform().SetPosition(
                {-45.0f + 2.3f * static_cast<float>(i), 0.5f, 10.0f - 0.5f * static_cast<float>(i % 7)});
            auto* c = o->AddComponent<SphereCollider>();
            c->SetRadius(0.5f);
            c->SetIsTrigger(true);
        }
        // Characters in a 16 x 10 block between the buildings, each walking its own circle.
        for (int i = 0; i < kCharacters; ++i) {
            GameObject* o = scene.CreateObject("Character");
            o->SetLayer(ragdoll);
            o->transform().SetPosition({-45.0f + 6.0f * static_cast<float>(i % 16), 0.0f,
                                        -40.0f + 8.0f * static_cast<float>(i / 16)});
            auto* rb = o->AddComponent<Rigidbody>();
            // Without gravity, and with height and rotation frozen, a character stays upright at
            // height 0 and moves only in the plane.
            rb->SetUseGravity(false);
            rb->SetFreezePositionY(true);
            rb->SetFreezeRotation(true);
            auto* capsule = o->AddComponent<CapsuleCollider>();
            capsule->SetRadius(0.4f);
            capsule->SetHeight(1.8f);
            // A capsule 1.8 high centred at 0.9 spans 0 to 1.8, so its foot just reaches the
            // ground's top.
            capsule->SetCenter({0, 0.9f, 0});
            // The trigger is a child object with no Rigidbody of its own: it is carried along by
            // the character and adds a shape, not a dynamic body, to the count.
            GameObject* t = scene.CreateObject("Trigger", &o->transform());
            t->SetLayer(trigger);
            auto* sphere = t->AddComponent<SphereCollider>();
            sphere->SetIsTrigger(true);
            sphere->SetRadius(0.6f);
            sphere->SetCenter({0, 0.9f, 0});
            walkers.push_back(rb);
            // Staggered phases make the characters head in different directions at any moment,
            // instead of the whole block moving as one.
            phase.push_back(0.37f * static_cast<float>(i));
        }
        for (int i = 0; i < kBullets; ++i) {
            GameObject* o = scene.CreateObject("Bullet");
            o->SetLayer(bullet);
            o->transform().SetPosition({-40.0f + 4.0f * static_cast<float>(i), 4.0f, -20.0f});
            auto* rb = o->AddComponent<Rigidbody>();
            rb->SetUseGravity(false);
            auto* c = o->AddComponent<SphereCollider>();
            c->SetRadius(0.25f);
            c->SetIsTrigger(true);
            bullets.push_back(rb);
        }
        for (int i = 0; i < 10; ++i)
            Step();
    }

    // Advances the crowd by one fixed step. Targets and velocities are set first so that the world
    // step at the end acts on them; the world is stepped directly, without an engine tick.
    void Step() {
        const float t = static_cast<float>(step++) * kDt;
        for (std::size_t i = 0; i < walkers.size(); ++i) {
            // The heading turns at 0.8 radians a second while the speed is 4 units a second, so an
            // unhindered path is a circle of radius 4 / 0.8 = 5, closed after about 393 steps.
            const float a = t * 0.8f + phase[i];
            // The target is 0.08 units from where the body is now, not a point on a stored circle,
            // so a character that was pushed aside carries on from there.
            walkers[i]->MovePosition(walkers[i]->position() +
                                     Vec3{std::cos(a), 0, std::sin(a)} * (4.0f * kDt));
        }
        // Bullets fly back and forth across the buildings.
        for (Rigidbody* b : bullets) {
            const float z = b->position().z;
            if (z < -20.0f)
                b->SetVelocity({0, 0, 15});
            else if (z > 20.0f)
                b->SetVelocity({0, 0, -15});
        }
        world.Step(kDt);
    }
};

// Bullet allocates through its own hook, not operator new: counted here as well.
void* CountedBulletAlloc(std::size_t n) {
    // Relaxed order is enough because only the total matters; the counter guards no other data.
    BenchAllocations::count.fetch_add(1, std::memory_order_relaxed);
    // Taking the block from malloc rather than operator new keeps one Bullet allocation from being
    // counted twice. CountedBulletFree must stay its match.
    return std::malloc(n);
}
void CountedBulletFree(void* p) {
    std::free(p);
}

void BM_CrowdStep(benchmark::State& state) {
    // Installed before the crowd exists, so that Bullet memory taken for its world is also given
    // back through the matching function. The hook is global to the process and stays in place
    // afterwards.
    btAlignedAllocSetCustom(&CountedBulletAlloc, &CountedBulletFree);
    Crowd crowd;
    for (int i = 0; i < 200; ++i) // pairs and manifolds of the walk reach their steady number
        crowd.Step();
    // Read after the warm-up, so building the scene and the first growth of buffers stay out of
    // the per-step figure.
    const long long before = BenchAllocations::Count();
    for (auto _ : state)
        crowd.Step();
    state.counters["allocs"] =
        static_cast<double>(BenchAllocations::Count() - before) / static_cast<double>(state.iterations());
    // The two flags turn the body count into time per body: a step of 90 microseconds over 180
    // bodies shows as 0.5 microseconds.
    state.counters["per_body"] = benchmark::Counter(
        kCharacters + kBullets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["pairs"] = crowd.world.TrackedPairCount();
}
// Each repetition calls the function again and so builds a fresh crowd; only statistics over the
// five are printed.
BENCHMARK(BM_CrowdStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BulletCalibration(benchmark::State& state) {
    constexpr int kBoxes = 1000;
    // The world keeps pointers to these four helpers, so they are declared before it and outlive
    // it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Bullet takes half extents: this is the same 120 x 1 x 120 ground as the crowd's.
    btBoxShape groundShape(btVector3(60, 0.5f, 60));
    // Mass 0 makes the body static. There is no motion state, so its place is set directly on the
    // body.
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape));
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world.addRigidBody(&ground);
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    // The inertia has to come from the shape; left at zero, Bullet would not let the boxes rotate.
    boxShape.calculateLocalInertia(1, inertia);
    std::vector<std::unique_ptr<btRigidBody>> boxes;
    for (int i = 0; i < kBoxes; ++i) {
        auto body = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &boxShape, inertia));
        // Rows of 32, spaced 3 units apart: box 100 lands at x = -36, z = -39. Unit boxes
        // therefore touch only the ground, and a centre height of 0.5 starts them at rest on it.
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                            btVector3(-48.0f + 3.0f * static_cast<float>(i % 32), 0.5f,
                                                      -48.0f + 3.0f * static_cast<float>(i / 32))));
        // Resting boxes would otherwise fall asleep, and the step would soon skip most of the work
        // being measured.
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        boxes.push_back(std::move(body));
    }
    // With zero substeps allowed, Bullet takes one step of exactly the given length per call, with
    // no leftover time carried over. These ten settle the contacts before timing.
    for (int i = 0; i < 10; ++i)
        world.stepSimulation(kDt, 0, kDt);
    for (auto _ : state)
        world.stepSimulation(kDt, 0, kDt);
    state.counters["per_body"] = benchmark::Counter(kBoxes, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
    // The bodies are declared after the world and so are destroyed before it. They must be taken
    // out first, or the world's destructor would visit dead bodies.
    for (auto& b : boxes)
        world.removeRigidBody(b.get());
    world.removeRigidBody(&ground);
}
BENCHMARK(BM_BulletCalibration)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CrowdRaycast(benchmark::State& state) {
    Crowd crowd;
    RaycastHit hits[10];
    const std::uint32_t mask = Layers::GetMask({"Floor", "Ground", "Ragdoll"});
    int i = 0, total = 0;
    Physics::Raycast({0, 10, 0}, {1, -0.3f, 0}, 20.0f, hits, 10, mask); // first query after the step
    const long long before = BenchAllocations::Count();
    for (auto _ : state) {
        // The angle runs through 63 values from 0 to 6.2 radians, almost a full turn, so the
        // average covers directions with many hits and with few.
        const float a = 0.1f * static_cast<float>(i++ % 63);
        total += Physics::Raycast({-30, 8, -20}, {std::cos(a), -0.35f, std::sin(a)}, 20.0f, hits, 10, mask);
    }
    state.counters["hits"] = static_cast<double>(total) / static_cast<double>(state.iterations());
    state.counters["allocs"] =
        static_cast<double>(BenchAllocations::Count() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrowdRaycast)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CrowdOverlapSphere(benchmark::State& state) {
    Crowd crowd;
    Collider* results[20];
    const std::uint32_t mask = Layers::GetMask({"Ammo", "Floor"});
    int i = 0, total = 0;
    Physics::OverlapSphere({0, 0, 0}, 20.0f, results, 20, mask); // first query after the step
    const long long before = BenchAllocations::Count();
    for (auto _ : state) {
        // The centre sweeps 80 positions, from x = -40 to 39, then starts again, so the cost is
        // averaged over dense and sparse parts of the scene.
        const float x = -40.0f + static_cast<float>(i++ % 80);
        total += Physics::OverlapSphere({x, 0, 0}, 20.0f, results, 20, mask);
    }
    state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
    state.counters["allocs"] =
        static_cast<double>(BenchAllocations::Count() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrowdOverlapSphere)->Repetitions(5)->ReportAggregatesOnly(true);

// The first query after a step brings the shapes' bounds up to date; this is its cost.
void BM_CrowdStepThenOneOverlap(benchmark::State& state) {
    Crowd crowd;
    Collider* results[20];
    const std::uint32_t mask = Layers::GetMask({"Ammo", "Floor"});
    // The step is inside the timed loop because only a step makes the next query the first one
    // again. The reported time is therefore step plus query; compare it with BM_CrowdStep to see
    // the query's part.
    for (auto _ : state) {
        crowd.Step();
        benchmark::DoNotOptimize(Physics::OverlapSphere({0, 0, 0}, 20.0f, results, 20, mask));
    }
}
BENCHMARK(BM_CrowdStepThenOneOverlap)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
