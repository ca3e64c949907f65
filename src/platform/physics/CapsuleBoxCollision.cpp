// Contacts between capsules and boxes, worked out directly: the point of the capsule's core
// segment nearest to the box, and from it the contact point, normal and depth. Characters are
// capsules standing on box-shaped ground and floors, so this pair is the most frequent one; the
// general convex test spends many iterations on it when the box is large (a ground plane).
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace Platform::PhysicsDetail {

namespace {

// Squared distance from a point to an axis-aligned box centred at the origin, and the nearest
// point of the box.
btScalar PointBoxDistance2(const btVector3& p, const btVector3& half, btVector3& nearest) {
    nearest.setValue(std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
                     std::clamp(p.z(), -half.z(), half.z()));
    return (p - nearest).length2();
}

// The parameter t in [0, 1] of the point of segment a-b nearest to the box.
btScalar NearestOnSegment(const btVector3& a, const btVector3& b, const btVector3& half) {
    // When both ends lie on the same side of each pair of faces (the usual case: a capsule
    // standing on the ground or against a wall), the squared distance is a quadratic in t.
    btScalar qa = 0, qb = 0;
    bool sameSides = true, outside = false;
    for (int i = 0; i < 3; ++i) {
        const int sa = a[i] > half[i] ? 1 : (a[i] < -half[i] ? -1 : 0);
        const int sb = b[i] > half[i] ? 1 : (b[i] < -half[i] ? -1 : 0);
        if (sa != sb) {
            sameSides = false;
            break;
        }
        if (sa != 0) {
            outside = true;
            const btScalar c = a[i] - static_cast<btScalar>(sa) * half[i], d = b[i] - a[i];
            qa += d * d;
            qb += 2 * c * d;
        }
    }
    if (sameSides && outside)
        return qa > SIMD_EPSILON ? std::clamp(-qb / (2 * qa), btScalar(0), btScalar(1)) : btScalar(0);
    // Otherwise the distance is still convex along the segment: narrow down the nearest point
    // by golden-section search.
    auto dist2 = [&](btScalar t) {
        btVector3 q;
        return PointBoxDistance2(a.lerp(b, t), half, q);
    };
    btScalar lo = 0, hi = 1;
    const btScalar g = btScalar(0.6180339887);
    btScalar x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    btScalar f1 = dist2(x1), f2 = dist2(x2);
    for (int i = 0; i < 24 && hi - lo > btScalar(1e-5); ++i) {
        if (f1 <= f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = dist2(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = dist2(x2);
        }
    }
    btScalar t = (lo + hi) * btScalar(0.5);
    // The ends can be nearer than the search's interior.
    btScalar best = dist2(t);
    for (btScalar end : {btScalar(0), btScalar(1)}) {
        const btScalar d = dist2(end);
        if (d < best) {
            best = d;
            t = end;
        }
    }
    return t;
}

class CapsuleBoxAlgorithm : public btActivatingCollisionAlgorithm {
public:
    CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                        const btCollisionObjectWrapper* w1, bool swapped)
        : btActivatingCollisionAlgorithm(ci, w0, w1), swapped_(swapped) {
        const btCollisionObjectWrapper* capsule = swapped ? w1 : w0;
        const btCollisionObjectWrapper* box = swapped ? w0 : w1;
        if (m_dispatcher->needsCollision(capsule->getCollisionObject(), box->getCollisionObject())) {
            manifold_ =
                m_dispatcher->getNewManifold(capsule->getCollisionObject(), box->getCollisionObject());
            own_ = true;
        }
    }
    ~CapsuleBoxAlgorithm() override {
        if (own_ && manifold_)
            m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        if (!manifold_)
            return;
        const btCollisionObjectWrapper* capsuleWrap = swapped_ ? w1 : w0;
        const btCollisionObjectWrapper* boxWrap = swapped_ ? w0 : w1;
        const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
        const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
        result->setPersistentManifold(manifold_);

        const btTransform& boxPose = boxWrap->getWorldTransform();
        const btTransform& capsulePose = capsuleWrap->getWorldTransform();
        const int axis = capsule->getUpAxis();
        const btScalar radius = capsule->getRadius();
        const btVector3 half = box->getHalfExtentsWithMargin();
        btVector3 up(0, 0, 0);
        up[axis] = capsule->getHalfHeight();
        // The core segment in the box's frame.
        const btTransform toBox = boxPose.inverseTimes(capsulePose);
        const btVector3 a = toBox * (-up), b = toBox * up;

        const btScalar t = NearestOnSegment(a, b, half);
        const btVector3 p = a.lerp(b, t);
        btVector3 onBox;
        const btScalar d2 = PointBoxDistance2(p, half, onBox);
        btVector3 normal; // from the box towards the capsule, in the box's frame
        btScalar depth;   // negative when the shapes overlap
        if (d2 > SIMD_EPSILON * SIMD_EPSILON) {
            const btScalar d = std::sqrt(d2);
            normal = (p - onBox) / d;
            depth = d - radius;
        } else {
            // The core segment is inside the box: push out through the nearest face.
            int face = 0;
            btScalar least = half[0] - std::fabs(p[0]);
            for (int i = 1; i < 3; ++i)
                if (half[i] - std::fabs(p[i]) < least) {
                    least = half[i] - std::fabs(p[i]);
                    face = i;
                }
            normal.setValue(0, 0, 0);
            normal[face] = p[face] < 0 ? btScalar(-1) : btScalar(1);
            onBox = p;
            onBox[face] = normal[face] * half[face];
            depth = -least - radius;
        }
        if (depth < manifold_->getContactBreakingThreshold()) {
            const btVector3 worldNormal = boxPose.getBasis() * normal;
            result->addContactPoint(worldNormal, boxPose * onBox, depth);
        }
        if (own_)
            result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return btScalar(1);
    }

    void getAllContactManifolds(btManifoldArray& out) override {
        if (manifold_ && own_)
            out.push_back(manifold_);
    }

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* w0,
                                                       const btCollisionObjectWrapper* w1) override {
            void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
            return new (mem) CapsuleBoxAlgorithm(ci, w0, w1, m_swapped);
        }
    };

private:
    btPersistentManifold* manifold_ = nullptr;
    bool own_ = false;
    bool swapped_;
};

} // namespace

// Makes the dispatcher use the direct capsule-box test for both orders of the pair.
void RegisterCapsuleBoxCollision(btCollisionDispatcher& dispatcher) {
    static CapsuleBoxAlgorithm::CreateFunc straight;
    static CapsuleBoxAlgorithm::CreateFunc swapped;
    swapped.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &straight);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &swapped);
}

} // namespace Platform::PhysicsDetail
