/*
 * Converts colours between byte and float channels and blends two of them by a clamped weight.
 */
#include "platform/core/RgbaF.h"

#include <cmath>

namespace Platform {

namespace {
std::uint8_t ToByte(float v) {
    // The negated test also sends NaN to 0; 0.5 becomes lround(127.5) = 128.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}
} // namespace

RgbaF Rgba8::ToFloat() const {
    return RgbaF::From(*this);
}

Rgba8 RgbaF::ToBytes() const {
    return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
}

RgbaF RgbaF::Lerp(RgbaF x, RgbaF y, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

} // namespace Platform
