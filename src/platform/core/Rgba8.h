#pragma once
// A colour of four 8-bit channels.
#include <cstdint>

namespace Platform {

struct RgbaF;

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr Rgba8() = default;
    constexpr Rgba8(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
        : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Rgba8&) const = default;
    // Each channel divided by 255.
    RgbaF ToFloat() const;
};

} // namespace Platform
