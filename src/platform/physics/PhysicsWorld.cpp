// The physics module: Bullet's world set up for the game's crowds, one physics step in order,
// the layer rules and the scene settings. Each part of the step lives in a file of its own
// (see WorldImpl.h); this file is where their order is written.
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/DebugDraw.h"
#include "platform/core/Layers.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/ReadContext.h"
#include "platform/core/SceneLoader.h"
#include "platform/physics/CapsuleBoxCollision.h"
#include "platform/physics/WorldImpl.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <string>

namespace Platform {

PhysicsWorld::Impl::Impl() {
    masks.fill(0xFFFFFFFFu);
    world.setGravity(Bt(gravity));
    world.setForceUpdateAllAabbs(false);
    // Capsules against boxes (characters on the ground, floors and walls) take the direct
    // test instead of the general convex search.
    RegisterCapsuleBoxCollision(dispatcher);
    // Bounds of moving objects reach a whole step's motion ahead, so walking characters
    // need fewer broadphase updates.
    broadphase.m_prediction = 1.0f;
    world.getPairCache()->setOverlapFilterCallback(this);
    btContactSolverInfo& info = world.getSolverInfo();
    // Position errors are corrected by split impulses only, so pushing out of geometry never
    // turns into velocity.
    info.m_splitImpulse = 1;
    info.m_splitImpulsePenetrationThreshold = 1e30f;
    info.m_erp2 = 0.8f;
    // Crowds of small upright bodies moved by displacement, nothing stacked: five passes settle
    // their contacts (Bullet's default of ten was a fifth of the whole headless match).
    info.m_numIterations = 5;
    dispatcher.setNearCallback(&NearCallback);
    gCompoundChildShapePairCallback = &ChildShapesMeet;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMeet;
    current.reserve(256);
    moved.reserve(256);
    touches.reserve(256);
    previous.reserve(256);
    ended.reserve(256);
    events.reserve(256);
    queryStack.reserve(128);
    // The island search's list of every object in the world, sized ahead for a crowded scene.
    world.getSimulationIslandManager()->getUnionFind().allocate(4096);
}

PhysicsWorld::Impl::~Impl() {
    for (auto& b : bodies) {
        if (b->inWorld)
            world.removeRigidBody(b->body.get());
        b->rb->transform().RemoveWatcher(*b);
        b->rb->slot_ = nullptr;
        b->inWorld = false;
    }
    for (auto& c : colliders) {
        if (c->object)
            world.removeCollisionObject(c->object.get());
        c->collider->transform().RemoveWatcher(*c);
        c->collider->slot_ = nullptr;
    }
}

// One physics step. Game code runs only in the last part (the trigger and collision calls),
// after every pose of the step has been written back.
void PhysicsWorld::Impl::Step(float dt) {
    SyncFromScene();   // 1. colliders and bodies follow the scene (SceneSync.cpp)
    ApplyRequests(dt); // 2. move requests and drag (MoveRequests.cpp)
    // 3. Bullet's own step, with the pair filter and near callback of PairFilter.cpp.
    const auto started = std::chrono::steady_clock::now();
    world.stepSimulation(dt, 0, dt);
    bulletSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    WriteBack(); // 4. poses back to the Transforms (PoseWriteBack.cpp)
    aabbsStale = true;
    // 5. trigger and collision calls (ContactEvents.cpp).
    CollectPairs();
    MakeEvents();
    Dispatch();
}

// ---- the module -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : previous_(current_), impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    current_ = this;
    DebugDraw::Add(this);
}

PhysicsWorld::~PhysicsWorld() {
    impl_.reset();
    if (current_ == this)
        current_ = previous_;
}

int PhysicsWorld::ColliderCount() const {
    return static_cast<int>(impl_->colliders.size());
}
int PhysicsWorld::BodyCount() const {
    return static_cast<int>(impl_->bodies.size());
}
int PhysicsWorld::TrackedPairCount() const {
    return static_cast<int>(impl_->previous.size());
}

Vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::SetGravity(Vec3 g) {
    if (!g.IsFinite())
        return;
    impl_->gravity = g;
    impl_->world.setGravity(Bt(g));
    for (auto& b : impl_->bodies)
        impl_->ApplyGravity(*b);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount)
        return;
    auto& m = impl_->masks;
    if (ignore) {
        m[static_cast<std::size_t>(a)] &= ~(1u << b);
        m[static_cast<std::size_t>(b)] &= ~(1u << a);
    } else {
        m[static_cast<std::size_t>(a)] |= 1u << b;
        m[static_cast<std::size_t>(b)] |= 1u << a;
    }
    impl_->RefreshAllTags();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount)
        return false;
    return !impl_->Meets(a, b);
}

std::uint32_t PhysicsWorld::CollisionMask(int layer) const {
    if (layer < 0 || layer >= Layers::kCount)
        return 0;
    return impl_->masks[static_cast<std::size_t>(layer)];
}

bool PhysicsWorld::queriesHitTriggers() const {
    return impl_->queriesHitTriggers;
}
void PhysicsWorld::SetQueriesHitTriggers(bool on) {
    impl_->queriesHitTriggers = on;
}

void PhysicsWorld::OnPhysicsStep(float fixedDeltaTime) {
    Step(fixedDeltaTime);
}

double PhysicsWorld::BulletStepSeconds() const {
    return impl_->bulletSeconds;
}

btDiscreteDynamicsWorld& PhysicsWorld::BulletWorld() {
    return impl_->world;
}

PhysicsWorld::Pairing PhysicsWorld::PairingOf(const btCollisionObject& object) {
    const ObjectTag* tag = TagOf(&object);
    if (!tag)
        return {};
    return {tag->layers, tag->meets, tag->owner};
}

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return;
    impl_->Step(dt);
}

namespace {
bool ReadVec3(const nlohmann::json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3)
        return false;
    float v[3];
    for (std::size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number() || !std::isfinite(j[i].get<double>()) || std::fabs(j[i].get<double>()) > 1e6)
            return false;
        v[i] = j[i].get<float>();
    }
    out = {v[0], v[1], v[2]};
    return true;
}
} // namespace

void PhysicsWorld::ValidateSettings(const nlohmann::json& settings, SceneErrors& errors) {
    if (!settings.is_object())
        return;
    if (settings.contains("gravity")) {
        Vec3 g;
        if (!ReadVec3(settings["gravity"], g)) {
            errors.Fail("/settings/gravity",
                        "expected an array of 3 numbers, got " + ReadContext::Describe(settings["gravity"]));
            return;
        }
    }
    if (settings.contains("queriesHitTriggers") && !settings["queriesHitTriggers"].is_boolean()) {
        errors.Fail("/settings/queriesHitTriggers",
                    "expected a boolean, got " + ReadContext::Describe(settings["queriesHitTriggers"]));
        return;
    }
    if (!settings.contains("ignoreCollisions"))
        return;
    const nlohmann::json& list = settings["ignoreCollisions"];
    if (!list.is_array()) {
        errors.Fail("/settings/ignoreCollisions",
                    "expected an array of layer name pairs, got " + ReadContext::Describe(list));
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string p = "/settings/ignoreCollisions/" + std::to_string(i);
        const nlohmann::json& pair = list[i];
        if (!pair.is_array() || pair.size() != 2) {
            errors.Fail(p, "expected a pair of layer names, got " + ReadContext::Describe(pair));
            return;
        }
        for (std::size_t k = 0; k < 2; ++k) {
            const nlohmann::json& name = pair[k];
            if (!name.is_string() || Layers::NameToLayer(name.get_ref<const std::string&>()) < 0) {
                errors.Fail(p + "/" + std::to_string(k),
                            "expected a layer name of the scene's settings, got " +
                                ReadContext::Describe(name));
                return;
            }
        }
    }
}

void PhysicsWorld::OnSceneSettings(const nlohmann::json& settings) {
    Vec3 g{0, kDefaultGravityY, 0};
    bool hitTriggers = true;
    impl_->masks.fill(0xFFFFFFFFu);
    if (settings.is_object()) {
        if (settings.contains("gravity"))
            ReadVec3(settings["gravity"], g);
        if (settings.contains("queriesHitTriggers") && settings["queriesHitTriggers"].is_boolean())
            hitTriggers = settings["queriesHitTriggers"].get<bool>();
        if (settings.contains("ignoreCollisions") && settings["ignoreCollisions"].is_array())
            for (const auto& pair : settings["ignoreCollisions"]) {
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                    continue;
                const int a = Layers::NameToLayer(pair[0].get<std::string>());
                const int b = Layers::NameToLayer(pair[1].get<std::string>());
                if (a < 0 || b < 0)
                    continue;
                impl_->masks[static_cast<std::size_t>(a)] &= ~(1u << b);
                impl_->masks[static_cast<std::size_t>(b)] &= ~(1u << a);
            }
    }
    impl_->RefreshAllTags();
    SetGravity(g);
    impl_->queriesHitTriggers = hitTriggers;
}

namespace {
std::unique_ptr<EngineModule> MakePhysicsWorld(const ModuleOptions&) {
    return std::make_unique<PhysicsWorld>();
}
} // namespace

TT_SCENE_SETTINGS(PhysicsWorld, "gravity", "ignoreCollisions", "queriesHitTriggers");
TT_ENGINE_MODULE(PhysicsWorld, 10, &MakePhysicsWorld);

} // namespace Platform
