#pragma once
// Unit quaternions for rotations. Euler angles are in degrees and applied z, then x, then y
// (roll, pitch, yaw), so a pure yaw by θ turns +z towards +x for positive θ.
#include "platform/core/Vec3.h"

#include <cmath>

namespace Platform {

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    // Rotation of `degrees` about `axis` (any length; zero gives identity).
    static Quat AngleAxis(float degrees, Vec3 axis);
    // Euler angles in degrees: z first, then x, then y.
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }
    // Turns +z onto `forward` with y as close to `up` as possible. A zero forward gives identity.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    // Normalised linear blend along the shorter arc; t clamped to [0, 1].
    static Quat Lerp(Quat a, Quat b, float t);
    // Spherical blend along the shorter arc; t clamped to [0, 1].
    static Quat Slerp(Quat a, Quat b, float t);
    // Rotates from `from` towards `to` by at most maxDegrees.
    static Quat RotateTowards(Quat from, Quat to, float maxDegrees);
    // Angle between two rotations in degrees, in [0, 180].
    static float Angle(Quat a, Quat b);
    static constexpr float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    // Unit length (identity for a near-zero quaternion). Inline: bones and bodies normalise
    // thousands of rotations a frame. One division.
    Quat Normalized() const {
        const float m = std::sqrt(x * x + y * y + z * z + w * w);
        if (m < 1e-12f)
            return Identity();
        const float k = 1.0f / m;
        return {x * k, y * k, z * k, w * k};
    }
    constexpr Quat Inverse() const { return {-x, -y, -z, w}; }
    // Euler angles in degrees, each in [0, 360), inverse of Euler() for the same order.
    Vec3 EulerAngles() const;

    constexpr Quat operator*(Quat o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    constexpr Vec3 operator*(Vec3 v) const {
        // v' = v + 2w(q×v) + 2q×(q×v)
        const Vec3 q{x, y, z};
        const Vec3 t = Vec3::Cross(q, v) * 2.0f;
        return v + t * w + Vec3::Cross(q, t);
    }
    // Rotations equal up to sign (q and -q are the same rotation), with a small tolerance.
    bool operator==(Quat o) const;
};

// Yaw by θ degrees about +y: (x·cosθ + z·sinθ, y, −x·sinθ + z·cosθ).
Vec3 RotateYaw(Vec3 v, float degrees);

} // namespace Platform
