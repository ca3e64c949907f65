/*
 * Builds, blends, compares and takes apart rotation quaternions, with angles in degrees outside
 * and radians inside. Euler multiplies three AngleAxis turns and RotateTowards is a Slerp with a
 * limited step; the blends and LookRotation normalise what they return. q and -q are the same
 * rotation, which is why the blends flip one input when the dot product is negative, and Angle and
 * == use its absolute value.
 */
#include "platform/core/Quat.h"

#include "platform/core/Trig.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Platform {

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float Clamp01(float t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}
} // namespace

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    const Vec3 n = axis.Normalized();
    if (n.SqrMagnitude() == 0.0f)
        return Identity();
    // A quaternion holds the half angle: 90 degrees about +y gives (0, 0.707, 0, 0.707).
    const float half = degrees * kDegToRad * 0.5f;
    float s, c;
    Trig::SinCos(half, s, c);
    return {n.x * s, n.y * s, n.z * s, c};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) * AngleAxis(zDeg, Vec3::Forward());
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f)
        return Identity();
    Vec3 r = Vec3::Cross(up, f).Normalized();
    if (r.SqrMagnitude() == 0.0f) {
        // Forward parallel to up: pick any right that is perpendicular.
        r = Vec3::Cross(Vec3::Forward(), f).Normalized();
        // Forward lies along z here, so +x is perpendicular to it.
        if (r.SqrMagnitude() == 0.0f)
            r = Vec3::Right();
    }
    const Vec3 u = Vec3::Cross(f, r);
    // Rotation matrix with columns r, u, f to quaternion.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    // Each branch takes the root of a sum that is at least about 1, so the divisor s is not near
    // zero. Facing -z with up +y gives m00 = -1, m11 = 1, m22 = -1: the trace is -1, the m11
    // branch has s = 4, and q = (0, 1, 0, 0).
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quat Quat::Lerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    if (Dot(a, b) < 0)
        b = {-b.x, -b.y, -b.z, -b.w};
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    float d = Dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For near-equal rotations sin(theta) tends to 0, and it divides below.
    if (d > 0.9995f)
        return Lerp(a, b, t);
    const float theta = Trig::Acos(std::clamp(d, -1.0f, 1.0f));
    const float s = Trig::Sin(theta);
    const float wa = Trig::Sin((1 - t) * theta) / s, wb = Trig::Sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

float Quat::Angle(Quat a, Quat b) {
    // The dot product is the cosine of half the angle; rounding can push it past 1, outside the
    // range of Acos.
    const float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return 2.0f * Trig::Acos(d) * kRadToDeg;
}

Quat Quat::RotateTowards(Quat from, Quat to, float maxDegrees) {
    const float angle = Angle(from, to);
    // Avoids dividing by a zero angle. Otherwise, 90 degrees apart with maxDegrees 30 gives t =
    // 1/3.
    if (angle <= 1e-6f)
        return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vec3 Quat::EulerAngles() const {
    // Inverse of R = Ry * Rx * Rz.
    const Quat q = Normalized();
    const float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    float ex, ey, ez;
    // At a pitch of ±90 degrees yaw and roll turn about the same axis, so roll is set to 0 and yaw
    // carries both.
    if (std::fabs(sinX) >= 0.9999f) {
        ex = std::copysign(90.0f, sinX);
        ey = Trig::Atan2(2.0f * (q.w * q.y - q.x * q.z), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * kRadToDeg;
        ez = 0;
    } else {
        ex = Trig::Asin(sinX) * kRadToDeg;
        ey = Trig::Atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kRadToDeg;
        ez = Trig::Atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * kRadToDeg;
    }
    auto wrap = [](float a) {
        a = std::fmod(a, 360.0f);
        if (a < 0)
            a += 360.0f;
        // A tiny negative angle plus 360 can round to exactly 360.
        return a >= 360.0f ? 0.0f : a;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

bool Quat::operator==(Quat o) const {
    return std::fabs(Dot(Normalized(), o.Normalized())) > 1.0f - 1e-6f;
}

Vec3 RotateYaw(Vec3 v, float degrees) {
    const float r = degrees * kDegToRad;
    float s, c;
    Trig::SinCos(r, s, c);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

} // namespace Platform
