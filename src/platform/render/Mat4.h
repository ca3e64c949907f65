/*
 * Builds, combines and inverts the transforms used for drawing. The builders start from the
 * identity or from zero and set single elements through At, which hides the storage order.
 * Products apply right to left: in A * B a point meets B first, so a projection stands left of a
 * view and a view left of a pose. Points and directions share the Vec4 product and differ only in
 * w. Operations return new matrices and leave their operands alone.
 */
#pragma once
// A 4x4 float matrix, column-major (element (row r, column c) at m[c * 4 + r]) as OpenGL reads
// it. Points are columns: p' = M * p. Used for object poses, the camera and projection.
#include "platform/core/Quat.h"
#include "platform/core/Vec3.h"

#include <array>
#include <cmath>

namespace Platform {

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Mat4 {
    // The default is the identity, and most builders rely on it for the elements they don't set.
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 Identity() { return {}; }
    static Mat4 Zero() {
        Mat4 r;
        r.m.fill(0);
        return r;
    }
    // At(0, 3) is m[12], so a translation sits in m[12] to m[14]. Indices are not checked and must
    // be 0 to 3.
    float& At(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
    float At(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }

    static Mat4 Translation(Vec3 t) {
        Mat4 r;
        r.At(0, 3) = t.x;
        r.At(1, 3) = t.y;
        r.At(2, 3) = t.z;
        return r;
    }
    static Mat4 Scale(Vec3 s) {
        Mat4 r;
        r.At(0, 0) = s.x;
        r.At(1, 1) = s.y;
        r.At(2, 2) = s.z;
        return r;
    }
    // The quaternion must have unit length, or the result also stretches. A quarter turn about z
    // has z = w = 0.7071: At(0, 0) = 1 - 2 * 0.5 = 0 and At(1, 0) = 2 * 0.5 = 1, so the x axis
    // turns onto y.
    static Mat4 Rotation(Quat q) {
        Mat4 r;
        const float x = q.x, y = q.y, z = q.z, w = q.w;
        r.At(0, 0) = 1 - 2 * (y * y + z * z);
        r.At(0, 1) = 2 * (x * y - z * w);
        r.At(0, 2) = 2 * (x * z + y * w);
        r.At(1, 0) = 2 * (x * y + z * w);
        r.At(1, 1) = 1 - 2 * (x * x + z * z);
        r.At(1, 2) = 2 * (y * z - x * w);
        r.At(2, 0) = 2 * (x * z - y * w);
        r.At(2, 1) = 2 * (y * z + x * w);
        r.At(2, 2) = 1 - 2 * (x * x + y * y);
        return r;
    }
    // Translation * Rotation * Scale, built directly.
    static Mat4 TRS(Vec3 t, Quat q, Vec3 s) {
        Mat4 r = Rotation(q);
        for (int row = 0; row < 3; ++row) {
            // Scaling the columns of the rotation equals multiplying by the scale on its right, so
            // the scale acts first, along the object's own axes.
            r.At(row, 0) *= s.x;
            r.At(row, 1) *= s.y;
            r.At(row, 2) *= s.z;
        }
        r.At(0, 3) = t.x;
        r.At(1, 3) = t.y;
        r.At(2, 3) = t.z;
        return r;
    }
    // OpenGL-style perspective projection of a right-handed view space looking down -z;
    // depth maps to [-1, 1]. fovY in degrees.
    static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
        // Dividing by 360 rather than 180 gives half the angle in radians. At 90 degrees the
        // tangent of 45 is 1, so f is 1.
        const float f = 1.0f / std::tan(fovYDegrees * 3.14159265358979f / 360.0f);
        Mat4 r = Zero();
        r.At(0, 0) = f / aspect;
        r.At(1, 1) = f;
        // With near 1 and far 3 these two are -2 and -3. A point at z = -1 gets 2 - 3 = -1 over w
        // = 1, depth -1; one at z = -3 gets 6 - 3 = 3 over w = 3, depth 1.
        r.At(2, 2) = (farZ + nearZ) / (nearZ - farZ);
        r.At(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
        // Makes the resulting w equal to -z, the distance in front of the camera, so the later
        // divide shrinks far things.
        r.At(3, 2) = -1;
        return r;
    }
    static Mat4 Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ) {
        // The last row stays that of the identity, so w remains 1 and nothing shrinks with
        // distance. For left 0 and right 800 the scale is 0.0025 and the offset -1, taking x = 800
        // to 1. Passing bottom 600 and top 0 flips y, with 0 at the upper edge. Opposite bounds
        // must differ, since their difference is a divisor.
        Mat4 r;
        r.At(0, 0) = 2 / (right - left);
        r.At(1, 1) = 2 / (top - bottom);
        r.At(2, 2) = -2 / (farZ - nearZ);
        r.At(0, 3) = -(right + left) / (right - left);
        r.At(1, 3) = -(top + bottom) / (top - bottom);
        r.At(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
        return r;
    }

    Mat4 operator*(const Mat4& o) const {
        // The loops add into the result, so it has to start at zero, not at the default identity.
        Mat4 r = Zero();
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) {
                const float b = o.At(k, c);
                for (int row = 0; row < 4; ++row)
                    r.m[static_cast<std::size_t>(c * 4 + row)] += At(row, k) * b;
            }
        return r;
    }
    Vec4 operator*(Vec4 v) const {
        return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z + At(0, 3) * v.w,
                At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z + At(1, 3) * v.w,
                At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z + At(2, 3) * v.w,
                At(3, 0) * v.x + At(3, 1) * v.y + At(3, 2) * v.z + At(3, 3) * v.w};
    }
    // The point with w = 1, divided by the resulting w.
    Vec3 TransformPoint(Vec3 p) const {
        const Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
        // A w of 0 has no finite point; the undivided values are returned instead.
        return r.w != 0 ? Vec3{r.x / r.w, r.y / r.w, r.z / r.w} : Vec3{r.x, r.y, r.z};
    }
    Vec3 TransformVector(Vec3 v) const {
        // With w = 0 the translation drops out, while rotation and scale still apply, so a unit
        // vector may not stay one.
        const Vec4 r = *this * Vec4{v.x, v.y, v.z, 0};
        return {r.x, r.y, r.z};
    }
    Mat4 Transposed() const {
        Mat4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.At(i, j) = At(j, i);
        return r;
    }
    // General inverse (cofactors); the identity for a singular matrix.
    Mat4 Inverse() const;
};

// Fills inv with the cofactors, already transposed, then divides by the determinant. For Scale({2,
// 4, 5}) inv[0] is 4 * 5 * 1 = 20 and the determinant is 40, which gives 0.5, the inverse of 2.
inline Mat4 Mat4::Inverse() const {
    const auto& a = m;
    std::array<float, 16> inv{};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The first row of inv times the first column of the matrix is the determinant, so no further
    // cofactors are needed.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact zero counts as singular, such as a scale with one axis at 0. Callers cannot
    // tell this identity from a real result.
    if (det == 0)
        return Identity();
    Mat4 r;
    for (std::size_t i = 0; i < 16; ++i)
        r.m[i] = inv[i] / det;
    return r;
}

} // namespace Platform
