/*
 * Plain value arithmetic on a pair of floats: each operator returns a new vector and leaves its
 * operands unchanged.
 */
#pragma once
// Two floats: screen positions, rectangle offsets, joystick axes.
#include <cmath>

namespace Platform {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    // Exact per component, without Vec3's tolerance; a NaN component makes a vector unequal even
    // to itself.
    constexpr bool operator==(const Vec2&) const = default;
    // (3, 4) gives 25, which Magnitude() roots to 5.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
};

} // namespace Platform
