#pragma once
// A colour of four float channels in 0..1.
#include "platform/core/Rgba8.h"

namespace Platform {

struct RgbaF {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr RgbaF() = default;
    constexpr RgbaF(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const RgbaF&) const = default;
    static RgbaF From(Rgba8 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
    // Each channel multiplied by 255, clamped and rounded to the nearest step.
    Rgba8 ToBytes() const;
    static RgbaF Lerp(RgbaF a, RgbaF b, float t);
};

} // namespace Platform
