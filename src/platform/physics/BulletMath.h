#pragma once
// Small conversions between the engine's vectors and Bullet's, and exact (bit for bit)
// comparisons, used throughout the physics world (internal to the physics folder).
#include "platform/core/Quat.h"
#include "platform/core/Vec3.h"

#include <LinearMath/btTransform.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#if __has_include(<bit>)
#include <bit>
#endif

namespace Platform::PhysicsDetail {

// The bits of a float as an unsigned integer, and back: the one place that reinterprets them
// (std::bit_cast where the standard library has it, the same bytes copied otherwise).
inline std::uint32_t FloatBits(float f) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<std::uint32_t>(f);
#else
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
#endif
}
inline float FloatFromBits(std::uint32_t u) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<float>(u);
#else
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
#endif
}

inline btVector3 Bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 V(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion Bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat Q(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline bool Finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
inline bool Finite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// Whether x does not turn at all (its basis is exactly the identity): a plain shift.
inline bool IsShift(const btTransform& x) {
    const btMatrix3x3& r = x.getBasis();
    return r[0].x() == 1 && r[0].y() == 0 && r[0].z() == 0 && r[1].x() == 0 && r[1].y() == 1 &&
           r[1].z() == 0 && r[2].x() == 0 && r[2].y() == 0 && r[2].z() == 1;
}
// a * b, without the matrix product when b does not turn (a body's offset and a trigger's place
// on its body are mostly plain shifts): the same values as the full product.
inline btTransform Times(const btTransform& a, const btTransform& b) {
    if (IsShift(b))
        return btTransform(a.getBasis(), a(b.getOrigin()));
    return a * b;
}
// A transform that poses are composed with over and over (a body's offset, a collider's place on
// its body), kept with whether it is a plain shift: told once when it is set, instead of looking
// at its nine basis values at every composition (millions of times a match).
class Placing {
public:
    Placing() = default;
    Placing(const btTransform& x) : x_(x), shift_(IsShift(x)) {} // NOLINT: a transform converts
    Placing& operator=(const btTransform& x) {
        x_ = x;
        shift_ = IsShift(x);
        return *this;
    }
    const btTransform& transform() const { return x_; }
    bool shift() const { return shift_; }

private:
    btTransform x_ = btTransform::getIdentity();
    bool shift_ = true;
};
// a * b for a kept placing: the same values as Times on its transform.
inline btTransform Times(const btTransform& a, const Placing& b) {
    if (b.shift())
        return btTransform(a.getBasis(), a(b.transform().getOrigin()));
    return a * b.transform();
}
inline bool SameTransform(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}
inline bool SameBits(float a, float b) {
    return FloatBits(a) == FloatBits(b);
}
inline bool SameBits(Vec3 a, Vec3 b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
inline bool SameBits(Quat a, Quat b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

} // namespace Platform::PhysicsDetail
