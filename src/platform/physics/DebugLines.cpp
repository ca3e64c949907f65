// The debug view's outlines of every placed collider (grey static, green on a body, yellow
// triggers). Collected once a drawn frame while the debug view is on, between steps.
#include "platform/physics/WorldImpl.h"

#include <cmath>

namespace Platform {

void PhysicsWorld::CollectDebugLines(std::vector<DebugLine>& out) const {
    // These two calls come before any slot is read, because the loop below leaves out a collider
    // that still needs placing.
    impl_->Flush(false);
    impl_->PlacePendingTriggers();
    const Rgba8 staticColour{150, 150, 150, 255}, bodyColour{80, 220, 80, 255},
        triggerColour{240, 200, 40, 255};
    // End points are given in the shape's own frame and x takes them to world space, so the code
    // below works with unrotated shapes at the origin.
    auto line = [&](const btTransform& x, btVector3 a, btVector3 b, Rgba8 colour) {
        out.push_back({V(x * a), V(x * b), colour});
    };
    // The ring lies in the plane of the two axes other than axis: for axis 1, u is 2 and v is 0.
    // It starts at r along u, and step 4 of 16 reaches r along v.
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
        // The trigger test comes first, so a trigger on a body is drawn as a trigger.
        const Rgba8 colour = s.trigger ? triggerColour : (s.body ? bodyColour : staticColour);
        switch (s.dims.kind) {
        case Collider::Kind::Box: {
            const btVector3 h = s.dims.half;
            // The two bits of i choose the signs, and each turn draws one edge along each axis, 12
            // in all. For i = 1 the x edge lies at +h.y, -h.z.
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
            // The rings sit where the straight part ends; the rounded caps beyond them are not
            // drawn.
            top[a] = s.dims.halfSegment;
            bottom[a] = -s.dims.halfSegment;
            circle(x, top, a, s.dims.radius, colour);
            circle(x, bottom, a, s.dims.radius, colour);
            for (int k = 0; k < 2; ++k) {
                btVector3 off(0, 0, 0);
                // With k 0 and 1 this picks the two axes across the capsule, and adding and
                // subtracting off gives four side lines that meet the rings.
                off[(a + 1 + k) % 3] = s.dims.radius;
                line(x, top + off, bottom + off, colour);
                line(x, top - off, bottom - off, colour);
            }
            break;
        }
        }
    }
}

} // namespace Platform
