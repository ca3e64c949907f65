// The physics world on Bullet (with CapsuleBoxCollision.cpp, the only files that see it).
//
// Layout of the simulated world:
//   - a static collider (no body above it) is one static collision object placed at its shape's
//     centre;
//   - a Rigidbody is one btRigidBody; its solid colliders are its shape (a single shape with the
//     body frame at the shape's centre, or a compound of several), so pairs between them never
//     meet;
//   - a trigger volume is always a collision object of its own without contact response; one
//     that belongs to a body follows the body's pose (before and after every step).
// Which objects meet is decided by the layers of their colliders (a broadphase filter for whole
// objects, a child-shape filter for compound bodies, and a last check per contact).
//
// Move requests are carried out as a displacement of the body before the step, never through
// its velocity: the solver's split-impulse position correction then pushes it out of static
// geometry and apart from other bodies without adding velocity to anyone, so a moved body stops
// dead when the requests stop and a zero request leaves a flight alone.
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/ReadContext.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Transform.h"
#include "platform/physics/CapsuleBoxCollision.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ContactSolver.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Platform {

namespace {

constexpr float kDefaultGravityY = -9.81f;
// Contact points closer than this count as touching (solid contacts and trigger overlaps).
constexpr float kTouchDistance = 0.005f;
constexpr float kMinExtent = 1e-4f;

// What the narrowphase keeps about a broadphase pair between steps, in the pair's spare word
// (m_internalInfo1: nothing in Bullet's dynamics world with the dbvt broadphase and the hashed
// pair cache reads or writes it beyond zeroing it when the pair is made, and it moves with
// the pair when the cache reorders its array). A zero word is a pair not noted yet.
struct PairNote {
    bool known = false;       // the pair has no compound shape and its algorithm has manifolds
    bool holdsPoints = false; // some manifold held points after the pair's last narrowphase
    float reach = 0;          // the manifolds' largest breaking threshold, and at least 0
    static PairNote Of(const btBroadphasePair& pair) {
        const auto word = reinterpret_cast<std::uintptr_t>(pair.m_internalInfo1);
        PairNote n;
        n.known = (word & 1u) != 0;
        n.holdsPoints = (word & 2u) != 0;
        n.reach = std::bit_cast<float>(static_cast<std::uint32_t>(word >> 32));
        return n;
    }
    void Store(btBroadphasePair& pair) const {
        std::uintptr_t word = 0;
        if (known)
            word = (static_cast<std::uintptr_t>(std::bit_cast<std::uint32_t>(reach)) << 32) | 1u |
                   (holdsPoints ? 2u : 0u);
        pair.m_internalInfo1 = reinterpret_cast<void*>(word);
    }
};
static_assert(sizeof(std::uintptr_t) >= 8, "a pair's note needs a 64-bit word");

btVector3 Bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 V(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion Bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat Q(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
bool Finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
bool Finite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// a * b, without the matrix product when b does not turn (a body's offset and a trigger's place
// on its body are mostly plain shifts): the same values as the full product.
btTransform Times(const btTransform& a, const btTransform& b) {
    const btMatrix3x3& r = b.getBasis();
    if (r[0].x() == 1 && r[0].y() == 0 && r[0].z() == 0 && r[1].x() == 0 && r[1].y() == 1 && r[1].z() == 0 &&
        r[2].x() == 0 && r[2].y() == 0 && r[2].z() == 1)
        return btTransform(a.getBasis(), a(b.getOrigin()));
    return a * b;
}
bool SameTransform(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}
bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool SameBits(Vec3 a, Vec3 b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
bool SameBits(Quat a, Quat b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

// The local values of a hierarchy, from an object up to its root, as they were when world
// values were last read from it. World values are a function of these alone, so while they
// hold bit for bit, the world values read then still hold too, and reading them again (a walk
// up the chain for each of position, rotation and scale) can be skipped.
// Levels of hierarchy above a collider that its records make room for up front.
constexpr std::size_t kUsualDepth = 16;

class ChainSnapshot {
public:
    void Take(const Transform& t) {
        levels_.clear(); // keeps its storage: no allocation once the chain has been seen
        version_ = 0;
        for (const Transform* p = &t; p; p = p->parent())
            levels_.push_back({p, p->localPosition(), p->localRotation(), p->localScale()});
        valid_ = true;
    }
    // Take, also keeping the world version of t, so that WorldHolds answers without a walk.
    void TakeWorld(const Transform& t) {
        Take(t);
        version_ = t.worldVersion();
    }
    // Whether t's world values are as when TakeWorld was last called (false after a Take).
    bool WorldHolds(const Transform& t) const {
        return valid_ && version_ != 0 && levels_.front().t == &t && t.worldVersion() == version_;
    }
    void Forget() { valid_ = false; }
    void Reserve(std::size_t levels) { levels_.reserve(levels); }
    // Whether the chain and its scales are as taken (positions and rotations may differ).
    bool ScalesHold(const Transform& t) const { return Holds(t, false); }
    // Whether the chain and all its local values are as taken.
    bool PoseHolds(const Transform& t) const { return Holds(t, true); }

private:
    struct Level {
        const Transform* t;
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    bool Holds(const Transform& t, bool pose) const {
        if (!valid_)
            return false;
        std::size_t i = 0;
        for (const Transform* p = &t; p; p = p->parent(), ++i) {
            if (i >= levels_.size())
                return false;
            const Level& l = levels_[i];
            if (l.t != p || !SameBits(l.scale, p->localScale()))
                return false;
            if (pose &&
                (!SameBits(l.position, p->localPosition()) || !SameBits(l.rotation, p->localRotation())))
                return false;
        }
        return i == levels_.size();
    }
    std::vector<Level> levels_;
    std::uint64_t version_ = 0; // 0: not taken with TakeWorld
    bool valid_ = false;
};

} // namespace

namespace PhysicsDetail {
// Shape parameters after the object's scale: what the Bullet shape was built from.
struct ShapeDims {
    Collider::Kind kind = Collider::Kind::Box;
    btVector3 half{0, 0, 0}; // box half extents
    float radius = 0;        // sphere, capsule
    float halfSegment = 0;   // capsule: half the distance between the hemisphere centres
    int axis = 1;
    bool operator==(const ShapeDims& o) const {
        return kind == o.kind && half == o.half && radius == o.radius && halfSegment == o.halfSegment &&
               axis == o.axis;
    }
};
} // namespace PhysicsDetail
using PhysicsDetail::ShapeDims;

namespace {

float AbsOr(float v, float fallback) {
    v = std::fabs(v);
    return std::isfinite(v) ? v : fallback;
}

ShapeDims DimsOf(const Collider& c, Vec3 scale) {
    ShapeDims d;
    d.kind = c.kind();
    const Vec3 s{AbsOr(scale.x, 1), AbsOr(scale.y, 1), AbsOr(scale.z, 1)};
    switch (d.kind) {
    case Collider::Kind::Box: {
        const Vec3 size = static_cast<const BoxCollider&>(c).size;
        d.half = {std::max(kMinExtent, AbsOr(size.x, 1) * s.x * 0.5f),
                  std::max(kMinExtent, AbsOr(size.y, 1) * s.y * 0.5f),
                  std::max(kMinExtent, AbsOr(size.z, 1) * s.z * 0.5f)};
        break;
    }
    case Collider::Kind::Sphere: {
        const float r = AbsOr(static_cast<const SphereCollider&>(c).radius, 0.5f);
        d.radius = std::max(kMinExtent, r * std::max({s.x, s.y, s.z}));
        break;
    }
    case Collider::Kind::Capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        d.axis = cap.direction < 0 || cap.direction > 2 ? 1 : cap.direction;
        const float along = d.axis == 0 ? s.x : (d.axis == 1 ? s.y : s.z);
        const float across =
            d.axis == 0 ? std::max(s.y, s.z) : (d.axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
        d.radius = std::max(kMinExtent, AbsOr(cap.radius, 0.5f) * across);
        const float height = AbsOr(cap.height, 2.0f) * along;
        d.halfSegment = std::max(0.0f, height * 0.5f - d.radius);
        break;
    }
    }
    return d;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDims& d) {
    switch (d.kind) {
    case Collider::Kind::Box: {
        auto box = std::make_unique<btBoxShape>(d.half);
        const float minHalf = std::min({d.half.x(), d.half.y(), d.half.z()});
        box->setMargin(std::min(0.04f, minHalf * 0.2f));
        return box;
    }
    case Collider::Kind::Sphere:
        return std::make_unique<btSphereShape>(d.radius);
    case Collider::Kind::Capsule:
        if (d.axis == 0)
            return std::make_unique<btCapsuleShapeX>(d.radius, d.halfSegment * 2.0f);
        if (d.axis == 2)
            return std::make_unique<btCapsuleShapeZ>(d.radius, d.halfSegment * 2.0f);
        return std::make_unique<btCapsuleShape>(d.radius, d.halfSegment * 2.0f);
    }
    return nullptr;
}

} // namespace

namespace PhysicsDetail {

struct BodySlot;
struct ColliderSlot;

// What a Bullet collision object (its user pointer) stands for.
struct ObjectTag {
    ColliderSlot* collider = nullptr; // a collider's own object
    BodySlot* body = nullptr;         // a body's object
    BodySlot* owner = nullptr;        // the body the object belongs to (itself, or a trigger's body)
    std::uint32_t layers = 0;         // layers of the colliders it carries (0: meets nothing)
    std::uint32_t meets = 0;          // layers those colliders meet
};

inline ObjectTag* TagOf(const btCollisionObject* o) {
    return static_cast<ObjectTag*>(o->getUserPointer());
}

// The fields of a collider that its Bullet shape and placement are made from.
struct ShapeFields {
    Vec3 center{}, size{};
    float radius = 0, height = 0;
    int direction = 0, layer = -1;
    bool trigger = false;
    static ShapeFields Of(const Collider& c) {
        ShapeFields f;
        f.center = c.center;
        f.trigger = c.isTrigger;
        f.layer = c.gameObject().layer;
        switch (c.kind()) {
        case Collider::Kind::Box:
            f.size = static_cast<const BoxCollider&>(c).size;
            break;
        case Collider::Kind::Sphere:
            f.radius = static_cast<const SphereCollider&>(c).radius;
            break;
        case Collider::Kind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            f.radius = cap.radius;
            f.height = cap.height;
            f.direction = cap.direction;
            break;
        }
        }
        return f;
    }
    bool SameAs(const ShapeFields& o) const {
        return SameBits(center, o.center) && SameBits(size, o.size) && SameBits(radius, o.radius) &&
               SameBits(height, o.height) && direction == o.direction && layer == o.layer &&
               trigger == o.trigger;
    }
};

// The world's record of one enabled collider.
struct ColliderSlot {
    Collider* collider = nullptr;
    PhysicsWorld::Impl* world = nullptr;
    std::uint32_t serial = 0;
    bool trigger = false;
    int layer = 0;
    ShapeDims dims;
    Vec3 center{};
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object; // own object (static, or a trigger)
    ObjectTag tag;
    BodySlot* body = nullptr;
    btTransform local = btTransform::getIdentity(); // shape pose in its body's object frame
    std::vector<const Transform*> chain;            // the hierarchy this slot was placed under
    // For a collider on a direct child of its body's object: the child's local values that
    // `local` was computed from.
    Vec3 seenLocalPosition{}, seenLocalScale{}, seenBodyScale{};
    Quat seenLocalRotation{};
    bool needsPlacing = true;
    // The hierarchy and the shape fields as SyncFromScene last brought the slot in line with
    // them: while they hold, it has nothing to do for this collider.
    ChainSnapshot seen;
    ShapeFields seenFields;
};

struct BodySlot {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btSphereShape> placeholder; // shape while the body has no solid collider
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderSlot*> solids; // by serial
    std::vector<ColliderSlot*> triggers;
    ObjectTag tag;
    bool inWorld = false;
    bool shapeDirty = true;
    btTransform offset = btTransform::getIdentity(); // body frame in the object's frame
    btTransform offsetInverse = btTransform::getIdentity();
    btTransform lastBody = btTransform::getIdentity();
    Vec3 lastPosition{};
    Quat lastRotation{};
    ChainSnapshot seen; // the hierarchy when lastPosition and lastRotation were read from it
    bool hasMove = false, hasTurn = false, movedThisStep = false, turnedThisStep = false;
    bool boundsStale = false; // the step's integration moved it after its bounds were taken
    Vec3 moveTarget{};
    Quat turnTarget{};
    // Applied values of the component's fields.
    float mass = -1;
    bool kinematic = false, gravity = true, freezeY = false, freezeRotation = false;
    bool appliedOnce = false;
    PhysicsWorld::Impl* world = nullptr;
};

} // namespace PhysicsDetail

using namespace PhysicsDetail;

struct PhysicsWorld::Impl : public btOverlapFilterCallback {
    PhysicsWorld* owner = nullptr;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    ContactSolver solver; // leaves out contacts that cannot change a velocity
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    Vec3 gravity{0, kDefaultGravityY, 0};
    std::array<std::uint32_t, Layers::kCount> masks{};
    bool queriesHitTriggers = true;

    std::vector<std::unique_ptr<ColliderSlot>> colliders; // by serial
    std::vector<std::unique_ptr<BodySlot>> bodies;        // in order of enabling
    std::unordered_map<const GameObject*, BodySlot*> bodyByObject;
    std::uint32_t nextSerial = 1;
    bool attachmentsDirty = false;
    bool placementsPending = false;
    bool aabbsStale = false;

    struct Pair {
        std::uint64_t key = 0;
        Ref<Collider> a, b;             // a has the lower serial
        Ref<GameObject> ownerA, ownerB; // bodies' objects, when they differ from the colliders'
        bool trigger = false;
        Vec3 point{}, normalOnA{};  // solid pairs: a contact and the normal towards a
        int event = 0;              // while dispatching: the EventKind
        ColliderSlot* sa = nullptr; // valid only while collecting
        ColliderSlot* sb = nullptr;
    };
    double bulletSeconds = 0; // wall time inside stepSimulation, all steps
    std::vector<Pair> current, previous;
    // A touching pair as found in the manifolds, before it becomes a Pair (light to sort).
    struct Touch {
        std::uint64_t key;
        ColliderSlot* sa;
        ColliderSlot* sb;
        Vec3 point, normalOnA;
    };
    std::vector<Touch> touches;
    enum class EventKind { Enter, Stay, Exit, Collision };
    struct Event {
        EventKind kind;
        const Pair* pair;
    };
    std::vector<Event> events;
    std::vector<Pair> dispatching;
    btAlignedObjectArray<const btDbvtNode*> queryStack;

    Impl() {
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
        touches.reserve(256);
        previous.reserve(256);
        events.reserve(256);
        queryStack.reserve(128);
    }

    ~Impl() override {
        for (auto& b : bodies) {
            if (b->inWorld)
                world.removeRigidBody(b->body.get());
            b->rb->slot_ = nullptr;
            b->inWorld = false;
        }
        for (auto& c : colliders) {
            if (c->object)
                world.removeCollisionObject(c->object.get());
            c->collider->slot_ = nullptr;
        }
    }

    bool Meets(int la, int lb) const { return (masks[static_cast<std::size_t>(la)] >> lb) & 1u; }

    static bool ChildShapesMeet(const btCollisionShape* s0, const btCollisionShape* s1) {
        auto* a = static_cast<const ColliderSlot*>(s0->getUserPointer());
        auto* b = static_cast<const ColliderSlot*>(s1->getUserPointer());
        if (!a || !b)
            return true;
        return a->world->Meets(a->layer, b->layer);
    }

    // The narrowphase of one broadphase pair. A pair whose bounds lie farther apart than its
    // contacts reach cannot gain a contact point, so instead of running its algorithm (for
    // most convex pairs a GJK search) only the points it already holds are refreshed,
    // which is all the algorithm would have done, and a pair that has no algorithm yet gets
    // none while it is far. Pairs with a compound shape and pairs whose algorithm has no
    // manifold yet take the usual way (algorithms make and drop manifolds there, and their
    // order is the solver's order).
    //
    // Most pairs are far and hold no points (bounds reach a step ahead), and their algorithms
    // and manifolds lie cold in memory, so what the far test needs is kept in the pair itself:
    // whether its algorithm has manifolds, their largest breaking threshold (fixed when a
    // manifold is made) and whether any of them held points when the pair was last seen.
    // A far pair without points is then passed over reading only the pair and its proxies.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info) {
        if (!pair.m_algorithm) {
            // A pair the broadphase has just found gets its algorithm (and the manifold that
            // comes with it) only once its bounds come within contact reach: most such pairs
            // are bounds that reach a step ahead brushing past, and making and dropping their
            // algorithms was much of the work of a dense crowd. Until then the pair's note keeps
            // the reach its manifold would have, worked out from the shapes once.
            PairNote note = PairNote::Of(pair);
            if (!note.known && !NewPairReach(pair, note.reach))
                note.reach = -1; // compound shapes: the usual way at once
            note.known = true;
            note.Store(pair);
            if (note.reach >= 0 && BoundsGap(*pair.m_pProxy0, *pair.m_pProxy1) > note.reach)
                return;
        } else {
            const PairNote note = PairNote::Of(pair);
            if (note.known && BoundsGap(*pair.m_pProxy0, *pair.m_pProxy1) > note.reach) {
                if (!note.holdsPoints)
                    return;
                auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
                auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
                if (!dispatcher.needsCollision(o0, o1))
                    return;
                RefreshFarPair(pair);
                return;
            }
        }
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        Note(pair);
    }
    // Drops the points a far pair's manifolds no longer hold, as the algorithm would.
    static void RefreshFarPair(btBroadphasePair& pair) {
        btManifoldArray& manifolds = FarPairManifolds();
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        PairNote note = PairNote::Of(pair);
        note.holdsPoints = false;
        for (int i = 0; i < manifolds.size(); ++i) {
            btPersistentManifold& m = *manifolds[i];
            if (m.getNumContacts() > 0)
                m.refreshContactPoints(m.getBody0()->getWorldTransform(), m.getBody1()->getWorldTransform());
            note.holdsPoints |= m.getNumContacts() > 0;
        }
        note.Store(pair);
    }
    // Brings the pair's note in line with its algorithm after the usual narrowphase.
    static void Note(btBroadphasePair& pair) {
        PairNote note;
        if (pair.m_algorithm) {
            auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
            auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
            if (!o0->getCollisionShape()->isCompound() && !o1->getCollisionShape()->isCompound()) {
                btManifoldArray& manifolds = FarPairManifolds();
                manifolds.resize(0);
                pair.m_algorithm->getAllContactManifolds(manifolds);
                note.known = manifolds.size() > 0;
                for (int i = 0; i < manifolds.size(); ++i) {
                    note.reach =
                        std::max(note.reach, static_cast<float>(manifolds[i]->getContactBreakingThreshold()));
                    note.holdsPoints |= manifolds[i]->getNumContacts() > 0;
                }
            }
        }
        note.Store(pair);
    }
    // The breaking threshold a manifold made for the pair would have (the larger of Bullet's two
    // ways of choosing it), or false for a pair with a compound shape.
    static bool NewPairReach(const btBroadphasePair& pair, float& reach) {
        const btCollisionShape* s0 =
            static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getCollisionShape();
        const btCollisionShape* s1 =
            static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getCollisionShape();
        if (s0->isCompound() || s1->isCompound())
            return false;
        const float relative = std::min(s0->getContactBreakingThreshold(gContactBreakingThreshold),
                                        s1->getContactBreakingThreshold(gContactBreakingThreshold));
        reach = std::max(relative, static_cast<float>(gContactBreakingThreshold));
        return true;
    }
    // The largest distance between the broadphase bounds of two objects along an axis (not
    // positive when they overlap). The bounds hold the shapes whole as placed for this step.
    static float BoundsGap(const btBroadphaseProxy& a, const btBroadphaseProxy& b) {
        float gap = -1e30f;
        for (int k = 0; k < 3; ++k)
            gap = std::max({gap, a.m_aabbMin[k] - b.m_aabbMax[k], b.m_aabbMin[k] - a.m_aabbMax[k]});
        return gap;
    }
    static btManifoldArray& FarPairManifolds() {
        static btManifoldArray manifolds;
        return manifolds;
    }

    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ObjectTag* a = TagOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        const ObjectTag* b = TagOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b)
            return false;
        if (a->owner && a->owner == b->owner)
            return false;
        // Static geometry never meets static geometry (nor kinematic bodies).
        if (static_cast<btCollisionObject*>(p0->m_clientObject)->isStaticOrKinematicObject() &&
            static_cast<btCollisionObject*>(p1->m_clientObject)->isStaticOrKinematicObject())
            return false;
        return (a->meets & b->layers) != 0 && (b->meets & a->layers) != 0;
    }

    // ---- tags -------------------------------------------------------------------------------
    void RefreshTag(ColliderSlot& s) {
        s.tag.collider = &s;
        s.tag.body = nullptr;
        s.tag.owner = s.body;
        s.tag.layers = 1u << s.layer;
        s.tag.meets = masks[static_cast<std::size_t>(s.layer)];
    }
    void RefreshTag(BodySlot& b) {
        b.tag.collider = nullptr;
        b.tag.body = &b;
        b.tag.owner = &b;
        b.tag.layers = 0;
        b.tag.meets = 0;
        for (ColliderSlot* s : b.solids) {
            b.tag.layers |= 1u << s->layer;
            b.tag.meets |= masks[static_cast<std::size_t>(s->layer)];
        }
    }
    void RefreshAllTags() {
        for (auto& c : colliders)
            RefreshTag(*c);
        for (auto& b : bodies)
            RefreshTag(*b);
        // Existing pairs were made under the old rules.
        for (auto& c : colliders)
            if (c->object && c->object->getBroadphaseHandle())
                broadphase.getOverlappingPairCache()->cleanProxyFromPairs(c->object->getBroadphaseHandle(),
                                                                          &dispatcher);
        for (auto& b : bodies)
            if (b->inWorld && b->body->getBroadphaseHandle())
                broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b->body->getBroadphaseHandle(),
                                                                          &dispatcher);
    }

    // ---- poses ------------------------------------------------------------------------------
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
        x.setOrigin(Bt(t.TransformPoint(s.collider->center)));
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
            x.setOrigin(Bt(Vec3::Scale(bt.lossyScale(), s.collider->center)));
            return x;
        }
        const Quat inv = bt.rotation().Inverse();
        btTransform x;
        x.setOrigin(Bt(inv * (ct.TransformPoint(s.collider->center) - bt.position())));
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

    // ---- colliders --------------------------------------------------------------------------
    static void FillChain(std::vector<const Transform*>& chain, const Transform& t) {
        chain.clear();
        for (const Transform* p = &t; p; p = p->parent())
            chain.push_back(p);
    }
    static bool ChainChanged(const ColliderSlot& s) {
        std::size_t i = 0;
        for (const Transform* p = &s.collider->transform(); p; p = p->parent(), ++i)
            if (i >= s.chain.size() || s.chain[i] != p)
                return true;
        return i != s.chain.size();
    }
    BodySlot* NearestBody(const ColliderSlot& s) const {
        if (bodyByObject.empty())
            return nullptr;
        for (const Transform* p = &s.collider->transform(); p; p = p->parent()) {
            auto it = bodyByObject.find(&p->gameObject());
            if (it != bodyByObject.end())
                return it->second;
        }
        return nullptr;
    }

    void Add(Collider& c) {
        if (c.slot_)
            return;
        auto slot = std::make_unique<ColliderSlot>();
        ColliderSlot& s = *slot;
        if (c.serial_ == 0)
            c.serial_ = nextSerial++;
        s.collider = &c;
        s.world = this;
        s.serial = c.serial_;
        s.trigger = c.isTrigger;
        s.layer = c.gameObject().layer & (Layers::kCount - 1);
        // Room for a usual hierarchy now, while the object is being made, so that placing it at
        // the next step allocates nothing.
        s.chain.reserve(kUsualDepth);
        s.seen.Reserve(kUsualDepth);
        c.slot_ = &s;
        auto at = std::lower_bound(colliders.begin(), colliders.end(), s.serial,
                                   [](const auto& p, std::uint32_t v) { return p->serial < v; });
        colliders.insert(at, std::move(slot));
        // Placed at the next step or query, so that fields set right after the component was
        // added (shape sizes, the trigger flag) are the ones used.
        s.needsPlacing = true;
        placementsPending = true;
    }

    // Puts a collider into the world: into its nearest body, or as an object of its own.
    void Place(ColliderSlot& s) {
        FillChain(s.chain, s.collider->transform());
        s.seen.Forget();
        s.needsPlacing = false;
        s.trigger = s.collider->isTrigger;
        s.layer = s.collider->gameObject().layer & (Layers::kCount - 1);
        s.center = s.collider->center;
        s.body = NearestBody(s);
        s.dims = DimsOf(*s.collider, s.collider->transform().lossyScale());
        s.shape = MakeShape(s.dims);
        s.shape->setUserPointer(&s);
        RefreshTag(s);
        if (s.body)
            s.local = ShapeLocalPose(s, *s.body);
        if (s.body && !s.trigger) {
            auto& v = s.body->solids;
            v.insert(std::lower_bound(
                         v.begin(), v.end(), &s,
                         [](const ColliderSlot* a, const ColliderSlot* b) { return a->serial < b->serial; }),
                     &s);
            UnshapeBody(*s.body);
            return;
        }
        s.object = std::make_unique<btCollisionObject>();
        s.object->setCollisionShape(s.shape.get());
        s.object->setUserPointer(&s.tag);
        int flags = 0;
        if (s.trigger)
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (s.body) {
            s.body->triggers.push_back(&s);
            s.object->setWorldTransform(Times(CurrentObjectPose(*s.body), s.local));
            s.object->setActivationState(DISABLE_DEACTIVATION);
        } else {
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            s.object->setWorldTransform(ShapeWorldPose(s));
        }
        s.object->setCollisionFlags(flags);
        world.addCollisionObject(s.object.get());
        // Static geometry is left out of Bullet's per-step bounds update (it only does that for
        // awake objects); a static collider whose Transform moves has its bounds taken again
        // where it is brought in line with the scene.
        if (!s.body)
            s.object->setActivationState(ISLAND_SLEEPING);
    }

    // Takes a collider out of the world (its record stays).
    void Unplace(ColliderSlot& s) {
        if (s.body) {
            if (!s.object) {
                std::erase(s.body->solids, &s);
                UnshapeBody(*s.body);
            } else {
                std::erase(s.body->triggers, &s);
            }
        }
        if (s.object) {
            world.removeCollisionObject(s.object.get());
            s.object.reset();
        }
        s.body = nullptr;
        s.shape.reset();
        s.seen.Forget();
        s.needsPlacing = true;
    }

    void Remove(Collider& c) {
        auto* s = static_cast<ColliderSlot*>(c.slot_);
        if (!s)
            return;
        Unplace(*s);
        c.slot_ = nullptr;
        std::erase_if(colliders, [s](const auto& p) { return p.get() == s; });
    }

    // ---- bodies -----------------------------------------------------------------------------
    // Takes the body's shape apart before a solid collider joins or leaves; Rebuild puts it back.
    void UnshapeBody(BodySlot& b) {
        if (b.inWorld) {
            world.removeRigidBody(b.body.get());
            b.inWorld = false;
        }
        b.body->setCollisionShape(b.placeholder.get());
        b.compound.reset();
        b.shapeDirty = true;
    }

    void RebuildBody(BodySlot& b) {
        const btTransform objectPose = b.inWorld ? BodyObjectPose(b) : ObjectPose(b.rb->transform());
        if (b.inWorld) {
            world.removeRigidBody(b.body.get());
            b.inWorld = false;
        }
        b.compound.reset();
        btCollisionShape* shape = b.placeholder.get();
        b.offset = btTransform::getIdentity();
        if (b.solids.size() == 1) {
            ColliderSlot& s = *b.solids[0];
            shape = s.shape.get();
            b.offset = s.local;
        } else if (b.solids.size() > 1) {
            b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
            for (ColliderSlot* s : b.solids)
                b.compound->addChildShape(s->local, s->shape.get());
            shape = b.compound.get();
        }
        b.offsetInverse = b.offset.inverse();
        b.body->setCollisionShape(shape);
        RefreshTag(b);
        b.body->setWorldTransform(Times(objectPose, b.offset));
        b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
        b.appliedOnce = false;
        ApplyFields(b);
        b.shapeDirty = false;
        world.addRigidBody(b.body.get());
        b.inWorld = true;
        ApplyGravity(b);
        b.lastBody = b.body->getWorldTransform();
        b.lastPosition = b.rb->transform().position();
        b.lastRotation = b.rb->transform().rotation();
        b.seen.Take(b.rb->transform());
        PlaceTriggers(b, objectPose);
    }

    // Puts the body's triggers where they sit on it, given the pose of the body's object.
    static void PlaceTriggers(BodySlot& b, const btTransform& objectPose) {
        for (ColliderSlot* s : b.triggers)
            s->object->setWorldTransform(Times(objectPose, s->local));
    }

    void ApplyGravity(BodySlot& b) {
        btRigidBody& body = *b.body;
        if (b.gravity && !b.kinematic) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(Bt(gravity));
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
    }

    // Brings the body in line with its component's fields.
    void ApplyFields(BodySlot& b) {
        const Rigidbody& rb = *b.rb;
        const float mass = rb.mass > 0 && std::isfinite(rb.mass) ? rb.mass : (b.mass > 0 ? b.mass : 1.0f);
        const bool changed = !b.appliedOnce || mass != b.mass || rb.isKinematic != b.kinematic ||
                             rb.useGravity != b.gravity || rb.freezePositionY != b.freezeY ||
                             rb.freezeRotation != b.freezeRotation;
        if (!changed)
            return;
        const bool gravityChanged =
            !b.appliedOnce || rb.useGravity != b.gravity || rb.isKinematic != b.kinematic;
        b.mass = mass;
        b.kinematic = rb.isKinematic;
        b.gravity = rb.useGravity;
        b.freezeY = rb.freezePositionY;
        b.freezeRotation = rb.freezeRotation;
        b.appliedOnce = true;
        btRigidBody& body = *b.body;
        int flags = body.getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (b.solids.empty())
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (b.kinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            body.setMassProps(0, btVector3(0, 0, 0));
        } else {
            btVector3 inertia(0, 0, 0);
            body.getCollisionShape()->calculateLocalInertia(mass, inertia);
            body.setMassProps(mass, inertia);
        }
        body.setCollisionFlags(flags);
        body.updateInertiaTensor();
        body.setLinearFactor(btVector3(1, b.freezeY ? 0 : 1, 1));
        body.setAngularFactor(b.freezeRotation ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
        if (b.freezeRotation)
            body.setFlags(body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        else
            body.setFlags(body.getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        if (b.freezeY) {
            btVector3 v = body.getLinearVelocity();
            v.setY(0);
            body.setLinearVelocity(v);
        }
        if (b.freezeRotation)
            body.setAngularVelocity(btVector3(0, 0, 0));
        body.setActivationState(DISABLE_DEACTIVATION);
        if (gravityChanged && b.inWorld)
            ApplyGravity(b);
    }

    void Add(Rigidbody& rb) {
        if (rb.slot_)
            return;
        auto slot = std::make_unique<BodySlot>();
        BodySlot& b = *slot;
        b.rb = &rb;
        b.world = this;
        b.placeholder = std::make_unique<btSphereShape>(0.01f);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.placeholder.get());
        info.m_friction = 0.5f;
        info.m_restitution = 0.0f;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b.tag);
        b.body->setDamping(0, 0); // drag is applied by the world, to the velocity only
        b.body->setLinearVelocity(Bt(rb.pendingVelocity_));
        b.body->setAngularVelocity(Bt(rb.pendingAngularVelocity_));
        RefreshTag(b);
        b.seen.Reserve(kUsualDepth);
        b.solids.reserve(4);
        b.triggers.reserve(4);
        rb.slot_ = &b;
        bodyByObject[&rb.gameObject()] = &b;
        bodies.push_back(std::move(slot));
        attachmentsDirty = true;
    }

    void Remove(Rigidbody& rb) {
        auto* b = static_cast<BodySlot*>(rb.slot_);
        if (!b)
            return;
        rb.pendingVelocity_ = V(b->body->getLinearVelocity());
        rb.pendingAngularVelocity_ = V(b->body->getAngularVelocity());
        for (ColliderSlot* s : std::vector<ColliderSlot*>(b->solids))
            Unplace(*s);
        for (ColliderSlot* s : std::vector<ColliderSlot*>(b->triggers))
            Unplace(*s);
        if (b->inWorld)
            world.removeRigidBody(b->body.get());
        rb.slot_ = nullptr;
        bodyByObject.erase(&rb.gameObject());
        std::erase_if(bodies, [b](const auto& p) { return p.get() == b; });
        attachmentsDirty = true;
    }

    // ---- keeping up with the scene ----------------------------------------------------------
    // Places new colliders and those whose body or hierarchy changed (hierarchy changes are only
    // looked for when `checkHierarchy`: once per step), and rebuilds bodies whose shapes changed.
    void Flush(bool checkHierarchy) {
        if (!checkHierarchy && !placementsPending && !attachmentsDirty) {
            for (auto& b : bodies)
                if (b->shapeDirty)
                    RebuildBody(*b);
            return;
        }
        for (auto& c : colliders) {
            ColliderSlot& s = *c;
            if (!s.needsPlacing && !attachmentsDirty && !(checkHierarchy && ChainChanged(s)))
                continue;
            if (!s.needsPlacing && NearestBody(s) == s.body) {
                FillChain(s.chain, s.collider->transform());
                if (s.body)
                    s.local = ShapeLocalPose(s, *s.body);
                continue;
            }
            Unplace(s);
            Place(s);
        }
        attachmentsDirty = false;
        placementsPending = false;
        for (auto& b : bodies)
            if (b->shapeDirty)
                RebuildBody(*b);
    }

    // A collider whose fields, layer or scale changed is placed again; true when it was.
    bool RefreshCollider(ColliderSlot& s) {
        Collider& c = *s.collider;
        const int layer = c.gameObject().layer & (Layers::kCount - 1);
        if (c.isTrigger != s.trigger || layer != s.layer ||
            !(DimsOf(c, c.transform().lossyScale()) == s.dims)) {
            Unplace(s);
            Place(s);
            return true;
        }
        if (!c.center.Identical(s.center)) {
            s.center = c.center;
            if (s.body) {
                s.local = ShapeLocalPose(s, *s.body);
                if (!s.object)
                    UnshapeBody(*s.body);
            }
        }
        return false;
    }

    void SyncFromScene() {
        Flush(true);
        for (auto& c : colliders) {
            ColliderSlot& s = *c;
            // A collider whose fields and hierarchy are as they were when it was last brought
            // in line needs nothing. A body's own collider moves with its body: only the
            // scales of its hierarchy count for it.
            const Transform& ct = s.collider->transform();
            const bool onBodyObject = s.body && &s.collider->gameObject() == &s.body->rb->gameObject();
            // Static geometry, most of the colliders, asks its Transform whether its world values
            // were worked out again since (one number) instead of walking its hierarchy.
            const bool holds = !s.body ? s.seen.WorldHolds(ct)
                                       : (onBodyObject ? s.seen.ScalesHold(ct) : s.seen.PoseHolds(ct));
            if (!s.needsPlacing && holds && ShapeFields::Of(*s.collider).SameAs(s.seenFields))
                continue;
            SyncCollider(s);
            if (!s.needsPlacing) {
                if (!s.body)
                    s.seen.TakeWorld(ct);
                else
                    s.seen.Take(ct);
                s.seenFields = ShapeFields::Of(*s.collider);
            }
        }
        for (auto& b : bodies)
            if (b->shapeDirty)
                RebuildBody(*b);
        SyncBodies();
    }

    // Brings one collider in line with its fields and its Transform.
    void SyncCollider(ColliderSlot& s) {
        if (RefreshCollider(s))
            return;
        if (s.body) {
            if (&s.collider->gameObject() != &s.body->rb->gameObject()) {
                const Transform& ct = s.collider->transform();
                if (ct.parent() == &s.body->rb->transform()) {
                    const Vec3 lp = ct.localPosition(), ls = ct.localScale(),
                               bs = s.body->rb->transform().localScale();
                    const Quat lr = ct.localRotation();
                    if (lp.Identical(s.seenLocalPosition) && ls.Identical(s.seenLocalScale) &&
                        bs.Identical(s.seenBodyScale) && lr.x == s.seenLocalRotation.x &&
                        lr.y == s.seenLocalRotation.y && lr.z == s.seenLocalRotation.z &&
                        lr.w == s.seenLocalRotation.w)
                        return;
                    s.seenLocalPosition = lp;
                    s.seenLocalScale = ls;
                    s.seenBodyScale = bs;
                    s.seenLocalRotation = lr;
                }
                const btTransform local = ShapeLocalPose(s, *s.body);
                if (!SameTransform(local, s.local)) {
                    s.local = local;
                    if (!s.object)
                        UnshapeBody(*s.body);
                }
            }
            return;
        }
        if (s.needsPlacing)
            return;
        const btTransform pose = ShapeWorldPose(s);
        if (!Finite(pose.getOrigin()) || SameTransform(pose, s.object->getWorldTransform()))
            return;
        s.object->setWorldTransform(pose);
        world.updateSingleAabb(s.object.get());
    }

    // Bodies follow their fields, and their Transforms where game code moved them.
    void SyncBodies() {
        for (auto& bp : bodies) {
            BodySlot& b = *bp;
            ApplyFields(b);
            const Transform& t = b.rb->transform();
            // Unchanged local values up the hierarchy give the pose last read from it.
            if (!b.kinematic && b.seen.PoseHolds(t))
                continue;
            const Vec3 p = t.position();
            const Quat q = t.rotation();
            if (b.kinematic || !p.Identical(b.lastPosition) ||
                !(q.x == b.lastRotation.x && q.y == b.lastRotation.y && q.z == b.lastRotation.z &&
                  q.w == b.lastRotation.w)) {
                if (!p.IsFinite() || !Finite(q)) {
                    // Game code gave a broken pose: the body keeps its own and puts it back.
                    const btTransform pose = BodyObjectPose(b);
                    b.rb->transform().SetPosition(V(pose.getOrigin()));
                    b.rb->transform().SetRotation(Q(pose.getRotation()));
                    b.lastPosition = b.rb->transform().position();
                    b.lastRotation = b.rb->transform().rotation();
                } else {
                    btTransform x;
                    x.setOrigin(Bt(p));
                    x.setRotation(Bt(q));
                    b.body->setWorldTransform(Times(x, b.offset));
                    if (!b.kinematic)
                        b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
                    b.lastPosition = p;
                    b.lastRotation = q;
                }
            }
            b.seen.Take(t);
        }
    }

    void ApplyRequests(float dt) {
        for (auto& bp : bodies) {
            BodySlot& b = *bp;
            btRigidBody& body = *b.body;
            // A request to stay exactly where the object is changes nothing (and so costs no
            // rounding either).
            if (b.hasMove && !b.hasTurn && b.moveTarget.Identical(b.lastPosition))
                b.hasMove = false;
            b.movedThisStep = b.hasMove || b.hasTurn;
            b.turnedThisStep = b.hasTurn;
            if (b.hasMove || b.hasTurn) {
                btTransform pose = BodyObjectPose(b);
                if (b.hasMove) {
                    btVector3 target = Bt(b.moveTarget);
                    if (b.freezeY)
                        target.setY(pose.getOrigin().y());
                    pose.setOrigin(target);
                }
                if (b.hasTurn)
                    pose.setRotation(Bt(b.turnTarget));
                body.setWorldTransform(Times(pose, b.offset));
                if (!b.kinematic)
                    body.setInterpolationWorldTransform(body.getWorldTransform());
                b.hasMove = b.hasTurn = false;
            }
            if (!b.kinematic) {
                const float rb = b.rb->drag, ra = b.rb->angularDrag;
                if (rb > 0 && std::isfinite(rb))
                    body.setLinearVelocity(body.getLinearVelocity() * std::max(0.0f, 1.0f - rb * dt));
                if (ra > 0 && std::isfinite(ra))
                    body.setAngularVelocity(body.getAngularVelocity() * std::max(0.0f, 1.0f - ra * dt));
            }
            if (!b.triggers.empty())
                PlaceTriggers(b, BodyObjectPose(b));
        }
    }

    void WriteBack() {
        for (auto& bp : bodies) {
            BodySlot& b = *bp;
            btRigidBody& body = *b.body;
            if (!b.kinematic && (!Finite(body.getWorldTransform().getOrigin()) ||
                                 !Finite(body.getLinearVelocity()) || !Finite(body.getAngularVelocity()))) {
                // Never let a broken body spread NaN: back to its last good pose, at rest.
                body.setWorldTransform(b.lastBody);
                body.setInterpolationWorldTransform(b.lastBody);
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
            }
            Transform& t = b.rb->transform();
            if ((!b.kinematic || b.movedThisStep) && !SameTransform(body.getWorldTransform(), b.lastBody)) {
                const btTransform pose = BodyObjectPose(b);
                t.SetPosition(V(pose.getOrigin()));
                if (!b.freezeRotation || b.turnedThisStep)
                    t.SetRotation(Q(pose.getRotation()));
                b.lastPosition = t.position();
                b.lastRotation = t.rotation();
                b.seen.Take(t);
            }
            b.lastBody = body.getWorldTransform();
            b.boundsStale = !b.kinematic &&
                            (!body.getLinearVelocity().fuzzyZero() || !body.getAngularVelocity().fuzzyZero());
            if (!b.triggers.empty())
                PlaceTriggers(b, BodyObjectPose(b));
        }
    }

    // ---- events -----------------------------------------------------------------------------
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

    static GameObject* BodyObjectOf(const ColliderSlot& s) {
        if (!s.body)
            return nullptr;
        GameObject* o = &s.body->rb->gameObject();
        return o == &s.collider->gameObject() ? nullptr : o;
    }

    void CollectPairs() {
        current.clear();
        touches.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int points = m->getNumContacts();
            if (points == 0)
                continue;
            const ObjectTag* ta = TagOf(m->getBody0());
            const ObjectTag* tb = TagOf(m->getBody1());
            const bool compound =
                (ta && ta->body && ta->body->compound) || (tb && tb->body && tb->body->compound);
            for (int k = 0; k < points; ++k) {
                const btManifoldPoint& p = m->getContactPoint(k);
                if (p.getDistance() > kTouchDistance)
                    continue;
                ColliderSlot* ca = ColliderOf(ta, p.m_index0);
                ColliderSlot* cb = ColliderOf(tb, p.m_index1);
                if (!ca || !cb || ca == cb || !Meets(ca->layer, cb->layer))
                    continue;
                Vec3 normalOnA = V(p.m_normalWorldOnB);
                const Vec3 point = V(p.getPositionWorldOnB());
                if (ca->serial > cb->serial) {
                    std::swap(ca, cb);
                    normalOnA = -normalOnA;
                }
                touches.push_back(
                    {(static_cast<std::uint64_t>(ca->serial) << 32) | cb->serial, ca, cb, point, normalOnA});
                if (!compound)
                    break;
            }
        }
        // The first of several touches of one pair (in the order the sort leaves them) stands
        // for the pair.
        std::sort(touches.begin(), touches.end(),
                  [](const Touch& a, const Touch& b) { return a.key < b.key; });
        touches.erase(std::unique(touches.begin(), touches.end(),
                                  [](const Touch& a, const Touch& b) { return a.key == b.key; }),
                      touches.end());
        current.resize(touches.size());
        for (std::size_t i = 0; i < touches.size(); ++i) {
            const Touch& t = touches[i];
            Pair& pair = current[i];
            pair.key = t.key;
            pair.sa = t.sa;
            pair.sb = t.sb;
            pair.trigger = t.sa->trigger || t.sb->trigger;
            pair.point = t.point;
            pair.normalOnA = t.normalOnA;
        }
    }

    void MakeEvents() {
        events.clear();
        // Fill in the references of new pairs; carry them over for continuing ones.
        std::size_t j = 0;
        for (Pair& p : current) {
            while (j < previous.size() && previous[j].key < p.key) {
                if (previous[j].trigger)
                    events.push_back({EventKind::Exit, &previous[j]});
                ++j;
            }
            const bool continuing = j < previous.size() && previous[j].key == p.key;
            if (continuing) {
                p.a = std::move(previous[j].a);
                p.b = std::move(previous[j].b);
            } else {
                p.a = p.sa->collider;
                p.b = p.sb->collider;
            }
            // Owners carry over too while they are the same objects (without touching their
            // reference counts), except from a pair that still reports its own exit.
            const bool carry = continuing && p.trigger == previous[j].trigger;
            GameObject* ownerA = BodyObjectOf(*p.sa);
            GameObject* ownerB = BodyObjectOf(*p.sb);
            if (carry && previous[j].ownerA.Get() == ownerA)
                p.ownerA = std::move(previous[j].ownerA);
            else
                p.ownerA = ownerA;
            if (carry && previous[j].ownerB.Get() == ownerB)
                p.ownerB = std::move(previous[j].ownerB);
            else
                p.ownerB = ownerB;
            if (continuing && p.trigger != previous[j].trigger) {
                // A collider turned into (or out of) a trigger: the old pair ends, a new one begins.
                if (previous[j].trigger) {
                    previous[j].a = p.a;
                    previous[j].b = p.b;
                    events.push_back({EventKind::Exit, &previous[j]});
                }
                events.push_back({p.trigger ? EventKind::Enter : EventKind::Collision, &p});
            } else if (continuing) {
                if (p.trigger)
                    events.push_back({EventKind::Stay, &p});
            } else {
                events.push_back({p.trigger ? EventKind::Enter : EventKind::Collision, &p});
            }
            if (continuing)
                ++j;
        }
        for (; j < previous.size(); ++j)
            if (previous[j].trigger)
                events.push_back({EventKind::Exit, &previous[j]});
        for (Pair& p : current)
            p.sa = p.sb = nullptr;
    }

    template <class Fn> static void CallComponents(GameObject& o, Fn&& fn) {
        const auto& list = o.components();
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n && i < list.size(); ++i) {
            Component* c = list[i].get();
            if (c->isActiveAndEnabled())
                fn(*c);
        }
    }

    static Rigidbody* BodyOf(const Collider& c) { return c.attachedRigidbody(); }

    static Vec3 VelocityOf(const Collider& c) {
        const Rigidbody* rb = c.attachedRigidbody();
        return rb ? rb->velocity() : Vec3{};
    }

    void DeliverTrigger(EventKind kind, Collider& self, GameObject* selfOwner, Collider& other) {
        auto call = [&](Component& k) {
            if (kind == EventKind::Enter)
                k.OnTriggerEnter(other);
            else if (kind == EventKind::Stay)
                k.OnTriggerStay(other);
            else
                k.OnTriggerExit(other);
        };
        CallComponents(self.gameObject(), call);
        if (selfOwner && selfOwner != &self.gameObject())
            CallComponents(*selfOwner, call);
    }

    void DeliverCollision(Collider& self, GameObject* selfOwner, Collider& other, Vec3 point, Vec3 normal) {
        Collision info;
        info.collider = &other;
        info.gameObject = &other.gameObject();
        info.transform = &other.transform();
        info.rigidbody = BodyOf(other);
        info.point = point;
        info.normal = normal;
        info.relativeVelocity = VelocityOf(self) - VelocityOf(other);
        auto call = [&](Component& k) { k.OnCollisionEnter(info); };
        CallComponents(self.gameObject(), call);
        if (selfOwner && selfOwner != &self.gameObject())
            CallComponents(*selfOwner, call);
    }

    void Dispatch() {
        // The pairs seen now become the previous ones before any game code runs, so that code
        // may enable, disable, create or destroy colliders freely; events keep their own copies.
        dispatching.clear();
        dispatching.reserve(events.size());
        for (const Event& e : events) {
            dispatching.push_back(*e.pair);
            dispatching.back().event = static_cast<int>(e.kind);
        }
        previous.swap(current);
        current.clear();
        for (std::size_t i = 0; i < dispatching.size(); ++i) {
            Pair& p = dispatching[i];
            Collider* a = p.a.Get();
            Collider* b = p.b.Get();
            if (!a || !b)
                continue; // a side was destroyed: the pair is dropped
            const auto kind = static_cast<EventKind>(p.event);
            if (kind == EventKind::Collision) {
                DeliverCollision(*a, p.ownerA.Get(), *b, p.point, p.normalOnA);
                if (p.a.Get() && p.b.Get())
                    DeliverCollision(*b, p.ownerB.Get(), *a, p.point, -p.normalOnA);
            } else {
                DeliverTrigger(kind, *a, p.ownerA.Get(), *b);
                if (p.a.Get() && p.b.Get())
                    DeliverTrigger(kind, *b, p.ownerB.Get(), *a);
            }
        }
        dispatching.clear();
    }

    void Step(float dt) {
        SyncFromScene();
        ApplyRequests(dt);
        const auto started = std::chrono::steady_clock::now();
        world.stepSimulation(dt, 0, dt);
        bulletSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        WriteBack();
        aabbsStale = true;
        CollectPairs();
        MakeEvents();
        Dispatch();
    }

    // ---- queries ----------------------------------------------------------------------------
    void PrepareQuery() {
        Flush(false);
        // Bounds were taken before the step's integration. Bodies moved by requests only were
        // already where they end up (pushes stay within the broadphase's slack); those with a
        // velocity moved on, so theirs are taken again before the first query after a step.
        if (aabbsStale) {
            for (auto& b : bodies) {
                if (!b->boundsStale)
                    continue;
                if (b->inWorld)
                    world.updateSingleAabb(b->body.get());
                for (ColliderSlot* s : b->triggers)
                    world.updateSingleAabb(s->object.get());
                b->boundsStale = false;
            }
            aabbsStale = false;
        }
    }

    bool QueryAccepts(const ColliderSlot& s, std::uint32_t mask) const {
        return ((mask >> s.layer) & 1u) && (queriesHitTriggers || !s.trigger);
    }
};

// ---- component hooks ------------------------------------------------------------------------

Rigidbody* Collider::attachedRigidbody() const {
    auto* s = static_cast<const ColliderSlot*>(slot_);
    return s && s->body ? s->body->rb : nullptr;
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->AddCollider(*this);
}

void Collider::OnDisable() {
    if (auto* s = static_cast<ColliderSlot*>(slot_))
        s->world->owner->RemoveCollider(*this);
}

Collider::~Collider() {
    if (auto* s = static_cast<ColliderSlot*>(slot_))
        s->world->owner->RemoveCollider(*this);
}

namespace {
BodySlot* SlotOf(const void* slot) {
    return static_cast<BodySlot*>(const_cast<void*>(slot));
}
} // namespace

Vec3 Rigidbody::velocity() const {
    const BodySlot* b = SlotOf(slot_);
    return b ? V(b->body->getLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::SetVelocity(Vec3 v) {
    if (!v.IsFinite())
        return;
    if (freezePositionY)
        v.y = 0;
    if (BodySlot* b = SlotOf(slot_))
        b->body->setLinearVelocity(Bt(v));
    else
        pendingVelocity_ = v;
}

Vec3 Rigidbody::angularVelocity() const {
    const BodySlot* b = SlotOf(slot_);
    return b ? V(b->body->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 v) {
    if (!v.IsFinite())
        return;
    if (BodySlot* b = SlotOf(slot_))
        b->body->setAngularVelocity(Bt(v));
    else
        pendingAngularVelocity_ = v;
}

// Dynamic bodies write their pose to the Transform after every step, and game code's changes to
// the Transform win, so the Transform is the body's pose.
Vec3 Rigidbody::position() const {
    return transform().position();
}

Quat Rigidbody::rotation() const {
    return transform().rotation();
}

void Rigidbody::MovePosition(Vec3 target) {
    BodySlot* b = SlotOf(slot_);
    if (!b || !target.IsFinite())
        return;
    b->hasMove = true;
    b->moveTarget = target;
}

void Rigidbody::MoveRotation(Quat q) {
    BodySlot* b = SlotOf(slot_);
    if (!b || !Finite(q))
        return;
    b->hasTurn = true;
    b->turnTarget = q.Normalized();
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (BodySlot* b = SlotOf(slot_))
        b->world->owner->RemoveBody(*this);
}

Rigidbody::~Rigidbody() {
    if (BodySlot* b = SlotOf(slot_))
        b->world->owner->RemoveBody(*this);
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

void PhysicsWorld::AddCollider(Collider& c) {
    impl_->Add(c);
}
void PhysicsWorld::RemoveCollider(Collider& c) {
    impl_->Remove(c);
}
void PhysicsWorld::AddBody(Rigidbody& rb) {
    impl_->Add(rb);
}
void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    impl_->Remove(rb);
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

// ---- queries --------------------------------------------------------------------------------

namespace {

// Keeps the nearest hits in the caller's buffer, nearest first.
struct RayCollector : btCollisionWorld::RayResultCallback {
    PhysicsWorld::Impl* impl;
    RaycastHit* hits;
    int capacity;
    int count = 0;
    std::uint32_t mask;
    btVector3 from, to;
    float length;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjectTag* tag = TagOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!tag || !(tag->layers & mask))
            return false;
        if (tag->collider)
            return impl->QueryAccepts(*tag->collider, mask);
        return true;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const ObjectTag* tag = TagOf(r.m_collisionObject);
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderSlot* s = impl->ColliderOf(tag, child);
        if (!s || !impl->QueryAccepts(*s, mask))
            return m_closestHitFraction;
        const float distance = r.m_hitFraction * length;
        int at = count;
        while (at > 0) {
            const RaycastHit& h = hits[at - 1];
            if (h.distance < distance || (h.distance == distance && h.collider->serial() < s->serial))
                break;
            --at;
        }
        if (at >= capacity)
            return m_closestHitFraction;
        const int last = std::min(count, capacity - 1);
        for (int i = last; i > at; --i)
            hits[i] = hits[i - 1];
        if (count < capacity)
            ++count;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0)
            n.normalize();
        RaycastHit& h = hits[at];
        h.collider = s->collider;
        h.distance = distance;
        h.point = V(from.lerp(to, r.m_hitFraction));
        h.normal = V(n);
        m_collisionObject = r.m_collisionObject;
        // Once the buffer is full nothing farther than its last entry can be kept.
        if (count == capacity)
            m_closestHitFraction = hits[count - 1].distance / length;
        return m_closestHitFraction;
    }
};

bool SphereTouches(const ColliderSlot& s, const btTransform& pose, const btVector3& c, float r) {
    const btVector3 local = pose.invXform(c);
    switch (s.dims.kind) {
    case Collider::Kind::Sphere:
        return local.length2() <= (r + s.dims.radius) * (r + s.dims.radius);
    case Collider::Kind::Box: {
        const btVector3& h = s.dims.half;
        const btVector3 q(std::clamp(local.x(), -h.x(), h.x()), std::clamp(local.y(), -h.y(), h.y()),
                          std::clamp(local.z(), -h.z(), h.z()));
        return (local - q).length2() <= r * r;
    }
    case Collider::Kind::Capsule: {
        btVector3 q = local;
        const float a = std::clamp(local[s.dims.axis], -s.dims.halfSegment, s.dims.halfSegment);
        q = btVector3(0, 0, 0);
        q[s.dims.axis] = a;
        return (local - q).length2() <= (r + s.dims.radius) * (r + s.dims.radius);
    }
    }
    return false;
}

struct OverlapCollector : btDbvt::ICollide {
    PhysicsWorld::Impl* impl;
    Collider** results;
    int capacity;
    int count = 0;
    std::uint32_t mask;
    btVector3 c;
    float r;

    void Offer(const ColliderSlot& s, const btTransform& pose) {
        if (!impl->QueryAccepts(s, mask) || !SphereTouches(s, pose, c, r))
            return;
        // Creation order; when full, only earlier colliders get in.
        int at = count;
        while (at > 0 && results[at - 1]->serial() > s.serial)
            --at;
        if (at >= capacity)
            return;
        const int last = std::min(count, capacity - 1);
        for (int i = last; i > at; --i)
            results[i] = results[i - 1];
        if (count < capacity)
            ++count;
        results[at] = s.collider;
    }

    void Process(const btDbvtNode* leaf) override {
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        const ObjectTag* tag = TagOf(object);
        if (!tag || !(tag->layers & mask))
            return;
        if (tag->collider) {
            Offer(*tag->collider, object->getWorldTransform());
            return;
        }
        if (!tag->body)
            return;
        const btTransform bodyPose = Times(object->getWorldTransform(), tag->body->offsetInverse);
        for (const ColliderSlot* s : tag->body->solids)
            Offer(*s, Times(bodyPose, s->local));
    }
};

} // namespace

int PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hits, int capacity,
                          std::uint32_t layerMask) {
    if (!hits || capacity < 1 || !origin.IsFinite() || !direction.IsFinite() || !std::isfinite(maxDistance) ||
        maxDistance <= 0.0f)
        return 0;
    const float len = direction.Magnitude();
    if (!(len > 0.0f) || !std::isfinite(len))
        return 0;
    impl_->PrepareQuery();
    RayCollector cb;
    cb.impl = impl_.get();
    cb.hits = hits;
    cb.capacity = capacity;
    cb.mask = layerMask;
    cb.from = Bt(origin);
    cb.to = Bt(origin + direction * (maxDistance / len));
    cb.length = maxDistance;
    impl_->world.rayTest(cb.from, cb.to, cb);
    return cb.count;
}

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, Collider** results, int capacity,
                                std::uint32_t layerMask) {
    if (!results || capacity < 1 || !center.IsFinite() || !std::isfinite(radius) || radius < 0.0f)
        return 0;
    impl_->PrepareQuery();
    OverlapCollector cb;
    cb.impl = impl_.get();
    cb.results = results;
    cb.capacity = capacity;
    cb.mask = layerMask;
    cb.c = Bt(center);
    cb.r = radius;
    const btVector3 e(radius, radius, radius);
    const btDbvtVolume volume = btDbvtVolume::FromMM(cb.c - e, cb.c + e);
    for (btDbvt& tree : impl_->broadphase.m_sets)
        if (tree.m_root)
            tree.collideTVNoStackAlloc(tree.m_root, volume, impl_->queryStack, cb);
    return cb.count;
}

// ---- debug lines ----------------------------------------------------------------------------

void PhysicsWorld::CollectDebugLines(std::vector<DebugLine>& out) const {
    impl_->Flush(false);
    const Rgba8 staticColour{150, 150, 150, 255}, bodyColour{80, 220, 80, 255},
        triggerColour{240, 200, 40, 255};
    auto line = [&](const btTransform& x, btVector3 a, btVector3 b, Rgba8 colour) {
        out.push_back({V(x * a), V(x * b), colour});
    };
    auto circle = [&](const btTransform& x, btVector3 centre, int axis, float r, Rgba8 colour) {
        constexpr int kSegments = 16;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        btVector3 prev = centre;
        prev[u] += r;
        for (int i = 1; i <= kSegments; ++i) {
            const float t = static_cast<float>(i) / kSegments * 6.2831853f;
            btVector3 p = centre;
            p[u] += r * std::cos(t);
            p[v] += r * std::sin(t);
            line(x, prev, p, colour);
            prev = p;
        }
    };
    for (const auto& c : impl_->colliders) {
        const ColliderSlot& s = *c;
        if (s.needsPlacing || !s.shape)
            continue;
        const btTransform x = impl_->ShapeWorld(s);
        const Rgba8 colour = s.trigger ? triggerColour : (s.body ? bodyColour : staticColour);
        switch (s.dims.kind) {
        case Collider::Kind::Box: {
            const btVector3 h = s.dims.half;
            for (int i = 0; i < 4; ++i) {
                const float sx = (i & 1) ? 1.f : -1.f, sy = (i & 2) ? 1.f : -1.f;
                line(x, {-h.x(), sx * h.y(), sy * h.z()}, {h.x(), sx * h.y(), sy * h.z()}, colour);
                line(x, {sx * h.x(), -h.y(), sy * h.z()}, {sx * h.x(), h.y(), sy * h.z()}, colour);
                line(x, {sx * h.x(), sy * h.y(), -h.z()}, {sx * h.x(), sy * h.y(), h.z()}, colour);
            }
            break;
        }
        case Collider::Kind::Sphere:
            for (int axis = 0; axis < 3; ++axis)
                circle(x, {0, 0, 0}, axis, s.dims.radius, colour);
            break;
        case Collider::Kind::Capsule: {
            const int a = s.dims.axis;
            btVector3 top(0, 0, 0), bottom(0, 0, 0);
            top[a] = s.dims.halfSegment;
            bottom[a] = -s.dims.halfSegment;
            circle(x, top, a, s.dims.radius, colour);
            circle(x, bottom, a, s.dims.radius, colour);
            for (int k = 0; k < 2; ++k) {
                btVector3 off(0, 0, 0);
                off[(a + 1 + k) % 3] = s.dims.radius;
                line(x, top + off, bottom + off, colour);
                line(x, top - off, bottom - off, colour);
            }
            break;
        }
        }
    }
}

namespace {
std::unique_ptr<EngineModule> MakePhysicsWorld(const ModuleOptions&) {
    return std::make_unique<PhysicsWorld>();
}
} // namespace

TT_SCENE_SETTINGS(PhysicsWorld, "gravity", "ignoreCollisions", "queriesHitTriggers");
TT_ENGINE_MODULE(PhysicsWorld, 10, &MakePhysicsWorld);

} // namespace Platform
