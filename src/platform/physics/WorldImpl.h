#pragma once
// The inside of PhysicsWorld: Bullet's world and the records kept beside it (internal to the
// physics folder). Its work is spread over the files of this folder by the part of the step
// they run in; PhysicsWorld.cpp calls them in the step's order:
//   SceneSync.cpp      1. colliders and bodies follow the scene (Placement.cpp places new ones)
//   MoveRequests.cpp   2. move requests are carried out
//                      3. Bullet's world step; PairFilter.cpp decides which objects meet and
//                         skips pairs that are too far apart to touch
//   PoseWriteBack.cpp  4. dynamic bodies write their pose to their Transforms
//   ContactEvents.cpp  5. touching pairs become trigger and collision calls
// Records.cpp makes and drops records as components are enabled and disabled; Queries.cpp and
// DebugLines.cpp answer between steps.
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Ref.h"
#include "platform/physics/BodyIndex.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/ContactSolver.h"
#include "platform/physics/PairDispatcher.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WorldRecords.h"

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {

namespace PhysicsDetail {
constexpr float kDefaultGravityY = -9.81f;
} // namespace PhysicsDetail
// The physics folder's own helpers and records, by their short names.
using namespace PhysicsDetail;

struct PhysicsWorld::Impl : public btOverlapFilterCallback {
    PhysicsWorld* owner = nullptr;
    btDefaultCollisionConfiguration config;
    PairDispatcher dispatcher{&config}; // keeps the manifolds in the order of their collider pairs
    btDbvtBroadphase broadphase;
    ContactSolver solver; // leaves out contacts that cannot change a velocity
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    Vec3 gravity{0, kDefaultGravityY, 0};
    std::array<std::uint32_t, Layers::kCount> masks{};
    bool queriesHitTriggers = true;

    std::vector<std::unique_ptr<ColliderSlot>> colliders; // by serial
    std::vector<std::unique_ptr<BodySlot>> bodies;        // in order of enabling
    BodyIndex bodyByObject;
    // Colliders whose Transform changed (or that were placed) since the step last followed
    // them, in no particular order; each once (ColliderSlot::queued).
    std::vector<ColliderSlot*> moved;
    bool movedSorted = true; // the list is in creation order
    std::uint32_t nextSerial = 1;
    bool attachmentsDirty = false;
    bool placementsPending = false;
    bool aabbsStale = false;
    bool triggersPending = false; // some body's triggersPending is set
    bool shapesPending = false;   // some body's shapeDirty may be set (cleared by RebuildShapes)

    struct Pair {
        std::uint64_t key = 0;
        Ref<Collider> a, b;             // a has the lower serial
        Ref<GameObject> ownerA, ownerB; // bodies' objects, when they differ from the colliders'
        bool trigger = false;
        Vec3 point{}, normalOnA{};  // solid pairs: a contact and the normal towards a
        ColliderSlot* sa = nullptr; // valid only while collecting
        ColliderSlot* sb = nullptr;
    };
    double bulletSeconds = 0;            // wall time inside stepSimulation, all steps
    std::vector<Pair> current, previous; // previous: the pairs touching after the last step
    std::vector<Pair> ended;             // pairs that ended by a trigger change, for their exit
    // A touching pair as found in the manifolds, before it becomes a Pair (light to sort).
    struct Touch {
        std::uint64_t key;
        ColliderSlot* sa;
        ColliderSlot* sb;
        Vec3 point, normalOnA;
        std::uint32_t gathered; // its place in the order the touches were gathered in
    };
    std::vector<Touch> touches;
    enum class EventKind { Enter, Stay, Exit, Collision };
    struct Event {
        EventKind kind;
        const Pair* pair;
    };
    std::vector<Event> events;
    btAlignedObjectArray<const btDbvtNode*> queryStack;

    Impl();
    ~Impl() override;

    // The whole step, in order (PhysicsWorld.cpp).
    void Step(float dt);

    // ---- the pair filter (PairFilter.cpp) -----------------------------------------------------
    bool Meets(int la, int lb) const { return (masks[static_cast<std::size_t>(la)] >> lb) & 1u; }
    // Whether two child shapes of compound bodies meet (Bullet's compound callbacks).
    static bool ChildShapesMeet(const btCollisionShape* s0, const btCollisionShape* s1);
    // The narrowphase of one broadphase pair (the dispatcher's near callback).
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    void RefreshTag(ColliderSlot& s);
    void RefreshTag(BodySlot& b);
    // After the layer rules changed: every tag again, and existing pairs dropped.
    void RefreshAllTags();

    // ---- poses ----------------------------------------------------------------------------------
    static btTransform ObjectPose(const Transform& t) {
        btTransform x;
        x.setOrigin(Bt(t.position()));
        x.setRotation(Bt(t.rotation()));
        return x;
    }
    // The shape's pose in world space for a collider with its own object.
    static btTransform ShapeWorldPose(const ColliderSlot& s) {
        const Transform& t = s.collider->transform();
        btTransform x = ObjectPose(t);
        x.setOrigin(Bt(t.TransformPoint(s.collider->center())));
        return x;
    }
    // The shape's pose in the frame of the body's object (scale of the body's object applied to
    // positions, not to the frame).
    static btTransform ShapeLocalPose(const ColliderSlot& s, const BodySlot& b) {
        const Transform& bt = b.rb->transform();
        const Transform& ct = s.collider->transform();
        if (&ct == &bt) {
            // The body's own collider: its centre, scaled, and no turn at all (which keeps the
            // poses composed with it cheap).
            btTransform x = btTransform::getIdentity();
            x.setOrigin(Bt(Vec3::Scale(bt.lossyScale(), s.collider->center())));
            return x;
        }
        const Quat inv = bt.rotation().Inverse();
        btTransform x;
        x.setOrigin(Bt(inv * (ct.TransformPoint(s.collider->center()) - bt.position())));
        x.setRotation(Bt(inv * ct.rotation()));
        return x;
    }
    btTransform BodyObjectPose(const BodySlot& b) const {
        return Times(b.body->getWorldTransform(), b.offsetInverse);
    }
    btTransform CurrentObjectPose(const BodySlot& b) const {
        return b.inWorld ? BodyObjectPose(b) : ObjectPose(b.rb->transform());
    }
    btTransform ShapeWorld(const ColliderSlot& s) const {
        if (s.body && !s.object)
            return Times(BodyObjectPose(*s.body), s.local);
        return s.object ? s.object->getWorldTransform() : ShapeWorldPose(s);
    }

    // Puts the body's triggers where they sit on it, given the pose of the body's object.
    static void PlaceTriggers(BodySlot& b, const btTransform& objectPose) {
        for (ColliderSlot* s : b.triggers)
            s->object->setWorldTransform(Times(objectPose, s->local));
        b.triggersPending = false;
    }
    // Puts the triggers of the bodies that moved in the last step where the bodies ended it
    // (for queries and the debug lines between steps; a step places every body's triggers
    // before it anyway, at the pose the body takes then).
    void PlacePendingTriggers() {
        if (!triggersPending)
            return;
        for (auto& b : bodies)
            if (b->triggersPending)
                PlaceTriggers(*b, BodyObjectPose(*b));
        triggersPending = false;
    }

    // ---- records (Records.cpp) ----------------------------------------------------------------
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);

    // ---- placing (Placement.cpp) --------------------------------------------------------------
    BodySlot* NearestBody(const ColliderSlot& s) const;
    void Place(ColliderSlot& s);
    void Unplace(ColliderSlot& s);
    void UnshapeBody(BodySlot& b);
    void RebuildBody(BodySlot& b);
    // Rebuilds, in order of enabling, the bodies whose shape was taken apart; nothing to walk
    // while none was (most steps).
    void RebuildShapes();
    void Flush(bool checkHierarchy);

    // ---- following the scene (SceneSync.cpp) --------------------------------------------------
    void SyncFromScene();
    // Puts a collider on the list of moved ones (once).
    void QueueMoved(ColliderSlot& s) {
        if (!s.queued) {
            s.queued = true;
            movedSorted = movedSorted && (moved.empty() || moved.back()->serial < s.serial);
            moved.push_back(&s);
        }
    }
    void SortMoved();
    bool RefreshCollider(ColliderSlot& s);
    void SyncCollider(ColliderSlot& s);
    void FollowOnBody(ColliderSlot& s);
    void SyncBodies();
    void ApplyGravity(BodySlot& b);
    void ApplyFields(BodySlot& b);

    // ---- the bodies' motion (MoveRequests.cpp, PoseWriteBack.cpp) -----------------------------
    void ApplyRequests(float dt);
    void WriteBack();

    // ---- events (ContactEvents.cpp) -----------------------------------------------------------
    // The collider a contact's side stands for (`index`: the child shape of a compound body).
    ColliderSlot* ColliderOf(const ObjectTag* tag, int index) const {
        if (!tag)
            return nullptr;
        if (tag->collider)
            return tag->collider;
        const BodySlot* b = tag->body;
        if (!b || b->solids.empty())
            return nullptr;
        if (b->compound)
            return index >= 0 && index < static_cast<int>(b->solids.size())
                       ? b->solids[static_cast<std::size_t>(index)]
                       : nullptr;
        return b->solids[0];
    }

    void CollectPairs();
    // Adds the touching pairs of one manifold to `touches`.
    void CollectTouches(const btPersistentManifold& m);
    void MakeEvents();
    void FollowPairs();
    void DeliverTrigger(EventKind kind, Collider& self, GameObject* selfOwner, Collider& other);
    void DeliverCollision(Collider& self, GameObject* selfOwner, Collider& other, Vec3 point, Vec3 normal);
    void Dispatch();

    // ---- queries (Queries.cpp) ----------------------------------------------------------------
    void PrepareQuery();
    bool QueryAccepts(const ColliderSlot& s, std::uint32_t mask) const {
        return ((mask >> s.layer) & 1u) && (queriesHitTriggers || !s.trigger);
    }
};

} // namespace Platform
