// The simulation's sines, cosines and inverses: correctly rounded floats, the same bits on every
// platform, with the C library's rules for signs, zeros, infinities and NaN.
#include "platform/core/Trig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numbers>

using Platform::Trig;

namespace {

// The distance between two finite floats in units in the last place.
std::int64_t UlpsApart(float a, float b) {
    auto ordered = [](float f) {
        const std::int32_t i = std::bit_cast<std::int32_t>(f);
        return i < 0 ? static_cast<std::int64_t>(INT32_MIN) - i : static_cast<std::int64_t>(i);
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

enum class Fn { Sin, Cos, Asin, Acos, Atan2, Hypot };

float Call(Fn fn, float a, float b) {
    switch (fn) {
    case Fn::Sin:
        return Trig::Sin(a);
    case Fn::Cos:
        return Trig::Cos(a);
    case Fn::Asin:
        return Trig::Asin(a);
    case Fn::Acos:
        return Trig::Acos(a);
    case Fn::Atan2:
        return Trig::Atan2(a, b);
    case Fn::Hypot:
        return Trig::Hypot(a, b);
    }
    return 0;
}

} // namespace

// Arguments for which the desktop's C library (glibc) or the browser's (musl) float routines miss
// the correctly rounded result by one unit in the last place; the expected values are the exact
// results rounded to float (worked out to 200 bits). A seeded match on one of those libraries
// played out differently from the same match on the other.
TEST(Trig, GivesTheCorrectlyRoundedFloatWhereTheCLibrariesDisagree) {
    struct Case {
        Fn fn;
        float a, b;
        float want;
    } cases[] = {
        {Fn::Sin, 0x1.123dap-1f, 0, 0x1.055082p-1f},                 // glibc
        {Fn::Sin, 0x1.48becp+2f, 0, -0x1.d29bfcp-1f},                // both
        {Fn::Cos, 0x1.b4426p+0f, 0, -0x1.10465ap-3f},                // glibc
        {Fn::Cos, -0x1.b9b03cp+1f, 0, -0x1.e7bc46p-1f},              // both
        {Fn::Asin, -0x1.e15078p-1f, 0, -0x1.390b2ep+0f},             // glibc
        {Fn::Asin, -0x1.3d698p-3f, 0, -0x1.3eb262p-3f},              // musl
        {Fn::Acos, 0x1.68047p-2f, 0, 0x1.362766p+0f},                // both
        {Fn::Acos, -0x1.6c59d8p-1f, 0, 0x1.2e69bep+1f},              // both
        {Fn::Atan2, -0x1.77b38p+0f, 0x1.f0463p+1f, -0x1.728a08p-2f}, // both
        {Fn::Atan2, 0x1.3fe5dcp+2f, 0x1.be1054p+2f, 0x1.3e8a3ap-1f}, // both
        {Fn::Hypot, -0x1.4070ep-1f, -0x1.2a09bp+2f, 0x1.2cb7a8p+2f}, // musl
        {Fn::Hypot, -0x1.3bd7dap+2f, 0x1.a6342p-2f, 0x1.3cf18ep+2f}, // musl
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(Call(c.fn, c.a, c.b)), std::bit_cast<std::uint32_t>(c.want))
            << "function " << static_cast<int>(c.fn) << " of " << std::hexfloat << c.a << ", " << c.b
            << " gave " << Call(c.fn, c.a, c.b) << ", want " << c.want;
}

// Across the ranges the game uses (and far beyond them for sines), the results stay within one
// unit of the double-precision routines rounded to float, and sine and cosine come out of one
// reduction consistently.
TEST(Trig, StaysWithinOneUnitOfTheDoubleRoutinesOverWideRanges) {
    std::uint32_t state = 2463534242u;
    auto next = [&state](float lo, float hi) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    };
    const float spans[] = {0.01f, 1.0f, 7.0f, 400.0f, 1.0e5f, 3.0e6f, 1.0e30f};
    std::int64_t worst = 0;
    for (const float span : spans) {
        for (int i = 0; i < 2000; ++i) {
            const float x = next(-span, span), y = next(-span, span), u = next(-1.0f, 1.0f);
            float s, c;
            Trig::SinCos(x, s, c);
            ASSERT_EQ(s, Trig::Sin(x));
            ASSERT_EQ(c, Trig::Cos(x));
            const std::int64_t d[] = {
                UlpsApart(s, static_cast<float>(std::sin(static_cast<double>(x)))),
                UlpsApart(c, static_cast<float>(std::cos(static_cast<double>(x)))),
                UlpsApart(Trig::Asin(u), static_cast<float>(std::asin(static_cast<double>(u)))),
                UlpsApart(Trig::Acos(u), static_cast<float>(std::acos(static_cast<double>(u)))),
                UlpsApart(Trig::Atan2(y, x),
                          static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)))),
                UlpsApart(Trig::Hypot(x, y),
                          static_cast<float>(std::hypot(static_cast<double>(x), static_cast<double>(y)))),
            };
            for (std::size_t k = 0; k < std::size(d); ++k) {
                EXPECT_LE(d[k], 1) << "function " << k << " at " << std::hexfloat << x << ", " << y << ", "
                                   << u;
                worst = std::max(worst, d[k]);
            }
        }
    }
    EXPECT_LE(worst, 1);
}

TEST(Trig, FollowsTheCLibraryAtSpecialValues) {
    constexpr float pi = std::numbers::pi_v<float>, inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float threeQuarters = static_cast<float>(-0.75 * std::numbers::pi);
    struct Case {
        Fn fn;
        float a, b;
        float want;
    } cases[] = {
        {Fn::Sin, 0.0f, 0, 0.0f},        {Fn::Sin, -0.0f, 0, -0.0f},
        {Fn::Cos, 0.0f, 0, 1.0f},        {Fn::Sin, pi / 2, 0, 1.0f},
        {Fn::Cos, pi, 0, -1.0f},         {Fn::Sin, 1e-30f, 0, 1e-30f},
        {Fn::Asin, 1.0f, 0, pi / 2},     {Fn::Asin, -1.0f, 0, -pi / 2},
        {Fn::Asin, -0.0f, 0, -0.0f},     {Fn::Acos, 1.0f, 0, 0.0f},
        {Fn::Acos, -1.0f, 0, pi},        {Fn::Acos, 0.0f, 0, pi / 2},
        {Fn::Atan2, 0.0f, 0.0f, 0.0f},   {Fn::Atan2, -0.0f, 0.0f, -0.0f},
        {Fn::Atan2, 0.0f, -0.0f, pi},    {Fn::Atan2, -0.0f, -0.0f, -pi},
        {Fn::Atan2, 0.0f, -3.0f, pi},    {Fn::Atan2, -0.0f, -3.0f, -pi},
        {Fn::Atan2, 2.0f, 0.0f, pi / 2}, {Fn::Atan2, -2.0f, -0.0f, -pi / 2},
        {Fn::Atan2, 1.0f, 1.0f, pi / 4}, {Fn::Atan2, -1.0f, -1.0f, threeQuarters},
        {Fn::Atan2, 5.0f, inf, 0.0f},    {Fn::Atan2, 5.0f, -inf, pi},
        {Fn::Atan2, inf, 5.0f, pi / 2},  {Fn::Atan2, -inf, -inf, threeQuarters},
        {Fn::Atan2, inf, inf, pi / 4},   {Fn::Hypot, 3.0f, -4.0f, 5.0f},
        {Fn::Hypot, 3e38f, 3e38f, inf},  {Fn::Hypot, -inf, nan, inf},
        {Fn::Hypot, 0.0f, -0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const float got = Call(c.fn, c.a, c.b);
        EXPECT_EQ(got, c.want) << "function " << static_cast<int>(c.fn) << " of " << c.a << ", " << c.b;
        EXPECT_EQ(std::signbit(got), std::signbit(c.want))
            << "function " << static_cast<int>(c.fn) << " of " << c.a << ", " << c.b;
    }
    // No answer: NaN, never a made-up angle.
    const struct {
        Fn fn;
        float a, b;
    } undefinedCases[] = {{Fn::Sin, inf, 0},      {Fn::Cos, -inf, 0},    {Fn::Sin, nan, 0},
                          {Fn::Asin, 1.0001f, 0}, {Fn::Acos, -2.0f, 0},  {Fn::Acos, nan, 0},
                          {Fn::Atan2, nan, 1.0f}, {Fn::Atan2, 1.0f, nan}};
    for (const auto& c : undefinedCases)
        EXPECT_TRUE(std::isnan(Call(c.fn, c.a, c.b)))
            << "function " << static_cast<int>(c.fn) << " of " << c.a;
}
