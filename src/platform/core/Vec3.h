#pragma once
// Three floats, y up. The thresholds are the game's own: normalising a vector of length 1e-5
// or less gives zero; two vectors are equal when their squared distance is below 1e-5 squared
// in single precision (9.99999944e-11).
#include <cmath>

namespace Platform {

struct Vec3 {
    float x = 0, y = 0, z = 0;

    static constexpr float kNormalizeEpsilon = 1e-5f;
    static constexpr float kEqualSqrEpsilon = 9.99999944e-11f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr Vec3& operator*=(float s) { return *this = *this * s; }
    friend constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

    // Approximate equality with the squared threshold above.
    constexpr bool operator==(Vec3 o) const { return (*this - o).SqrMagnitude() < kEqualSqrEpsilon; }
    constexpr bool operator!=(Vec3 o) const { return !(*this == o); }
    // Exact, channel by channel.
    constexpr bool Identical(Vec3 o) const { return x == o.x && y == o.y && z == o.z; }

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vec3 Normalized() const {
        const float m = Magnitude();
        return m > kNormalizeEpsilon ? *this / m : Zero();
    }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Magnitude(); }
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Unclamped linear blend.
    static constexpr Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    // Linear blend with t clamped to [0, 1].
    static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) {
        return LerpUnclamped(a, b, t < 0 ? 0 : (t > 1 ? 1 : t));
    }
    // Moves from current towards target by at most maxDelta, never past it.
    static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
        const Vec3 d = target - current;
        const float m = d.Magnitude();
        if (m <= maxDelta || m == 0.0f)
            return target;
        return current + d / m * maxDelta;
    }
};

} // namespace Platform
