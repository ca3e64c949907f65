// Contacts between capsules and boxes, worked out exactly in the box's frame.
//
// Bullet sees a box as a core box (its half extents less its collision margin) swollen by the
// margin, and a capsule as its core segment swollen by its radius (a capsule's margin is its
// radius). Its general convex test (GJK, and EPA when the cores overlap) measures between the
// cores and takes both swellings off; this test measures the same thing directly:
//   - The squared distance from a point A + t (B - A) of the core segment to the core box is a
//     sum of one term per axis: zero while that coordinate lies between the box's two faces
//     across the axis, the square of its distance past the face otherwise. Along the segment it
//     is convex and quadratic between the values of t where a coordinate crosses a face, so its
//     least value is the least of the minima of those (at most seven) pieces.
//   - When the segment reaches into the core box, the capsule is pushed out along the direction
//     that needs the shortest push among the box's face normals and the directions across both
//     the segment and a box edge. The box swept along the segment has its faces among those
//     directions, so the shortest of these pushes is the shortest of all.
// Characters are upright capsules resting on box-shaped ground and floors and walking along
// box-shaped walls, so this pair is the game's most frequent one.
#include "platform/physics/CapsuleBoxCollision.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace Platform::PhysicsDetail {

namespace {

// Below this distance between the cores the segment counts as reaching into the core box: the
// direction between two nearest points so close together is no longer meaningful.
constexpr double kCoresTouch = 1e-4;
// A stretch of the segment over one face shorter than this gives one contact point, not two.
constexpr double kShortestStretch = 1e-3;

struct D3 {
    double v[3];
    double operator[](int i) const { return v[i]; }
    double& operator[](int i) { return v[i]; }
};

D3 At(const D3& a, const D3& d, double t) {
    return {{a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]}};
}
double Dot(const D3& a, const D3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Squared distance from a point to the box of half extents h centred at the origin, and the
// nearest point of the box.
double BoxDistance2(const D3& p, const D3& h, D3& nearest) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        nearest[i] = std::clamp(p[i], -h[i], h[i]);
        const double e = p[i] - nearest[i];
        sum += e * e;
    }
    return sum;
}

// The point of the segment a + t d (t in 0..1) nearest to the box, and the piece of the segment
// it was found on (between two crossings of a face, or an end).
struct Nearest {
    double t = 0, dist2 = std::numeric_limits<double>::infinity();
    double lo = 0, hi = 1;
    int outsideAxes = 4;               // coordinates outside the box along that piece
    double insideLo = 1, insideHi = 0; // the part of the segment inside the box (empty if lo > hi)
};

Nearest NearestToBox(const D3& a, const D3& d, const D3& h) {
    double cuts[8];
    int n = 0;
    cuts[n++] = 0;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0)
            continue;
        for (const double face : {-h[i], h[i]}) {
            const double t = (face - a[i]) / d[i];
            if (t > 0 && t < 1) {
                // Kept in order as they come (at most six).
                int k = n++;
                for (; cuts[k - 1] > t; --k)
                    cuts[k] = cuts[k - 1];
                cuts[k] = t;
            }
        }
    }
    cuts[n++] = 1;
    Nearest best;
    for (int k = 0; k + 1 < n; ++k) {
        const double lo = cuts[k], hi = cuts[k + 1];
        if (hi <= lo && n > 2)
            continue;
        // On this piece every coordinate stays on one side of the box (outside above, outside
        // below, or between its faces), so the squared distance is qa t^2 + 2 qb t + const.
        const double mid = 0.5 * (lo + hi);
        double qa = 0, qb = 0;
        int outside = 0;
        for (int i = 0; i < 3; ++i) {
            const double x = a[i] + mid * d[i];
            const double side = x > h[i] ? 1.0 : (x < -h[i] ? -1.0 : 0.0);
            if (side != 0) {
                const double c = a[i] - side * h[i];
                qa += d[i] * d[i];
                qb += c * d[i];
                ++outside;
            }
        }
        if (outside == 0) {
            best.insideLo = std::min(best.insideLo, lo);
            best.insideHi = std::max(best.insideHi, hi);
        }
        // A piece parallel to every face it lies outside of is equally near all along: its
        // middle stands for it.
        const double t = qa > 0 ? std::clamp(-qb / qa, lo, hi) : mid;
        D3 q;
        const double f = BoxDistance2(At(a, d, t), h, q);
        // Where a piece level with a face meets its neighbour both are equally near; the piece
        // with fewer coordinates outside (the one lying over the face) is kept.
        const double tie = 1e-9 * best.dist2 + 1e-18;
        if (f < best.dist2 - tie || (f <= best.dist2 + tie && outside < best.outsideAxes)) {
            best.t = t;
            best.dist2 = f;
            best.lo = lo;
            best.hi = hi;
            best.outsideAxes = outside;
        }
    }
    return best;
}

// A contact in the box's frame: the normal points from the box towards the capsule, the point
// lies on the box's surface, the depth is negative while the shapes overlap.
struct Contact {
    D3 normal, onBox;
    double depth;
};

// The contact of the capsule at the segment point p, which lies outside the core box.
Contact ContactAt(const D3& p, const D3& h, double boxMargin, double swell) {
    D3 q;
    const double dist = std::sqrt(BoxDistance2(p, h, q));
    Contact c;
    for (int i = 0; i < 3; ++i) {
        c.normal[i] = (p[i] - q[i]) / dist;
        c.onBox[i] = q[i] + c.normal[i] * boxMargin;
    }
    c.depth = dist - swell;
    return c;
}

// The contact of a segment reaching into the core box: the shortest push that frees it.
Contact PushOut(const D3& a, const D3& d, const D3& h, const Nearest& nearest, double boxMargin,
                double swell) {
    D3 best{};
    double least = std::numeric_limits<double>::infinity();
    const auto consider = [&](const D3& u) {
        const double reach = std::fabs(u[0]) * h[0] + std::fabs(u[1]) * h[1] + std::fabs(u[2]) * h[2];
        const double ua = Dot(u, a), ub = ua + Dot(u, d);
        const double along = reach - std::min(ua, ub); // pushing the capsule along u
        const double against = reach + std::max(ua, ub);
        if (along < least) {
            least = along;
            best = u;
        }
        if (against < least) {
            least = against;
            best = {{-u[0], -u[1], -u[2]}};
        }
    };
    for (int i = 0; i < 3; ++i) {
        D3 u{};
        u[i] = 1;
        consider(u);
    }
    const double length2 = Dot(d, d);
    for (int i = 0; i < 3; ++i) {
        // d x e_i
        D3 u{};
        u[(i + 1) % 3] = d[(i + 2) % 3];
        u[(i + 2) % 3] = -d[(i + 1) % 3];
        const double l2 = Dot(u, u);
        if (l2 <= 1e-12 * length2)
            continue;
        const double inv = 1.0 / std::sqrt(l2);
        consider({{u[0] * inv, u[1] * inv, u[2] * inv}});
    }
    // The core point deepest along the push: an end of the segment, or the middle of its part
    // inside the box when it lies level with the push's face.
    const double slope = Dot(best, d);
    double t;
    if (std::fabs(slope) > 1e-9 * std::sqrt(length2))
        t = slope > 0 ? 0.0 : 1.0;
    else
        t = nearest.insideLo <= nearest.insideHi ? 0.5 * (nearest.insideLo + nearest.insideHi) : nearest.t;
    const D3 p = At(a, d, t);
    Contact c;
    c.normal = best;
    for (int i = 0; i < 3; ++i)
        c.onBox[i] = p[i] + best[i] * (least + boxMargin);
    c.depth = -(least + swell);
    return c;
}

class CapsuleBoxAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                        const btCollisionObjectWrapper* w1, bool swapped)
        : btActivatingCollisionAlgorithm(ci, w0, w1), manifold_(ci.m_manifold), swapped_(swapped) {}

    ~CapsuleBoxAlgorithm() override {
        if (own_ && manifold_)
            m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        // The manifold is made on first use and in the pair's order, as Bullet's convex
        // algorithms do (a compound's child pairs may bring a shared one).
        if (!manifold_) {
            manifold_ = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
            own_ = true;
        }
        result->setPersistentManifold(manifold_);

        const btCollisionObjectWrapper* capsuleWrap = swapped_ ? w1 : w0;
        const btCollisionObjectWrapper* boxWrap = swapped_ ? w0 : w1;
        const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
        const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
        const btTransform& boxPose = boxWrap->getWorldTransform();

        // The core segment in the box's frame, and the core box.
        btVector3 up(0, 0, 0);
        up[capsule->getUpAxis()] = capsule->getHalfHeight();
        const btTransform toBox = boxPose.inverseTimes(capsuleWrap->getWorldTransform());
        const btVector3 a = toBox * (-up), b = toBox * up;
        const btVector3 half = box->getHalfExtentsWithoutMargin();
        const D3 A{{a.x(), a.y(), a.z()}};
        const D3 D{{b.x() - a.x(), b.y() - a.y(), b.z() - a.z()}};
        const D3 H{{half.x(), half.y(), half.z()}};
        const double boxMargin = box->getMargin();
        const double swell = capsule->getRadius() + boxMargin;
        const double reach = manifold_->getContactBreakingThreshold();

        const Nearest nearest = NearestToBox(A, D, H);
        if (nearest.dist2 < kCoresTouch * kCoresTouch) {
            Report(PushOut(A, D, H, nearest, boxMargin, swell), boxPose, reach, result);
        } else if (std::sqrt(nearest.dist2) - swell <= reach) {
            const double span = (nearest.hi - nearest.lo) * std::sqrt(Dot(D, D));
            if (nearest.outsideAxes == 1 && span > kShortestStretch) {
                // The nearest piece lies over one face of the box: both its ends are contacts
                // (one of them is the nearest point, or both when it lies level with the face),
                // so a capsule lying on the face rests on two points from the first step.
                Contact lo = ContactAt(At(A, D, nearest.lo), H, boxMargin, swell);
                Contact hi = ContactAt(At(A, D, nearest.hi), H, boxMargin, swell);
                if (hi.depth < lo.depth)
                    std::swap(lo, hi);
                Report(lo, boxPose, reach, result);
                Report(hi, boxPose, reach, result);
            } else {
                Report(ContactAt(At(A, D, nearest.t), H, boxMargin, swell), boxPose, reach, result);
            }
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
    // Hands a contact to the manifold in Bullet's terms for the pair's order: the normal on the
    // second shape points towards the first, the point lies on the second shape.
    void Report(const Contact& c, const btTransform& boxPose, double reach, btManifoldResult* result) const {
        if (c.depth > reach)
            return;
        const btVector3 normal = boxPose.getBasis() * btVector3(static_cast<btScalar>(c.normal[0]),
                                                                static_cast<btScalar>(c.normal[1]),
                                                                static_cast<btScalar>(c.normal[2]));
        const btVector3 onBox =
            boxPose * btVector3(static_cast<btScalar>(c.onBox[0]), static_cast<btScalar>(c.onBox[1]),
                                static_cast<btScalar>(c.onBox[2]));
        const auto depth = static_cast<btScalar>(c.depth);
        if (swapped_)
            result->addContactPoint(-normal, onBox + normal * depth, depth);
        else
            result->addContactPoint(normal, onBox, depth);
    }

    btPersistentManifold* manifold_;
    bool own_ = false;
    bool swapped_;
};

} // namespace

void RegisterCapsuleBoxCollision(btCollisionDispatcher& dispatcher) {
    static CapsuleBoxAlgorithm::CreateFunc straight;
    static CapsuleBoxAlgorithm::CreateFunc swapped;
    swapped.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &straight);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &swapped);
}

} // namespace Platform::PhysicsDetail
