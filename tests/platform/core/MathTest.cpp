// Vectors, colours and rotations with the game's own thresholds.
#include "platform/core/Quat.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Vec3.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Platform;

namespace {
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(CoreMath, NormalisingAtAndBelowTheThresholdGivesZero) {
    struct Case {
        Vec3 v;
        bool zero;
    } cases[] = {
        {{1e-5f, 0, 0}, true},    // exactly the threshold
        {{0, 0, 9e-6f}, true},    // below
        {{0, 1.2e-5f, 0}, false}, // above
        {{3, 4, 0}, false},       {{0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        const Vec3 n = c.v.Normalized();
        // Identical is used because == has a tolerance: {0, 0, 9e-6} left as it was would also
        // equal zero, its squared length 8.1e-11 being below the equality threshold.
        if (c.zero)
            EXPECT_TRUE(n.Identical(Vec3::Zero())) << c.v.x << "," << c.v.y << "," << c.v.z;
        else
            EXPECT_NEAR(n.Magnitude(), 1.0f, 1e-6f);
    }
    ExpectNear(Vec3(3, 4, 0).Normalized(), {0.6f, 0.8f, 0});
}

TEST(CoreMath, EqualityUsesSquaredDistanceBelowTheThreshold) {
    // The root of this is about 1e-5. The factors 1.01 and 0.99 below give squared distances of
    // about 1.02 and 0.98 times the threshold, far enough away that float rounding cannot tip the
    // result.
    const float t = 9.99999944e-11f;
    struct Case {
        Vec3 a, b;
        bool equal;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, true},
        {{1, 2, 3}, {1, 2, 3.000005f}, true},             // squared distance 2.5e-11
        {{0, 0, 0}, {std::sqrt(t) * 1.01f, 0, 0}, false}, // just above
        {{0, 0, 0}, {std::sqrt(t) * 0.99f, 0, 0}, true},  // just below
        {{0, 0, 0}, {1e-5f, 0, 0}, false},                // exactly 1e-5 apart: squared not below
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.b.x << " " << c.b.z;
    EXPECT_EQ(Vec3::kEqualSqrEpsilon, t);
}

TEST(CoreMath, ColourConversionDividesAndMultipliesBy255) {
    const Rgba8 c{255, 128, 0, 51};
    const RgbaF f = c.ToFloat();
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(f.b, 0.0f);
    EXPECT_FLOAT_EQ(f.a, 0.2f);
    EXPECT_EQ(f.ToBytes(), c);
    // Values outside 0 to 1 are clamped, and the rest are rounded: 0.5 * 255 = 127.5 becomes 128,
    // where cutting off the fraction would give 127.
    EXPECT_EQ((RgbaF{2.0f, -1.0f, 0.5f, 1.0f}).ToBytes(), (Rgba8{255, 0, 128, 255}));
}

TEST(CoreMath, YawTurnsPlusZTowardsPlusX) {
    struct Case {
        Vec3 in;
        float deg;
        Vec3 out;
    } cases[] = {
        {{0, 0, 1}, 90, {1, 0, 0}},  {{0, 0, 1}, -90, {-1, 0, 0}},
        {{1, 0, 0}, 90, {0, 0, -1}}, {{0, 5, 1}, 180, {0, 5, -1}},
        {{1, 2, 3}, 0, {1, 2, 3}},   {{0, 0, 1}, 45, {std::sqrt(0.5f), 0, std::sqrt(0.5f)}},
    };
    for (const auto& c : cases) {
        // The table follows x' = x cos a + z sin a and z' = z cos a - x sin a with y untouched, so
        // {1, 0, 0} turned by 90 degrees gives {0, 0, -1}.
        ExpectNear(RotateYaw(c.in, c.deg), c.out);
        // The quaternion yaw agrees with the formula.
        ExpectNear(Quat::Euler(0, c.deg, 0) * c.in, c.out);
    }
}

TEST(CoreMath, LookRotationTurnsPlusZOntoTheDirectionWithYUp) {
    // Most of these are not of unit length, so the length of the direction must not affect the
    // rotation.
    const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 0, 1}, {0.3f, 0.5f, -0.8f}, {-2, -1, 0.5f}};
    for (Vec3 d : dirs) {
        const Quat q = Quat::LookRotation(d);
        ExpectNear(q * Vec3::Forward(), d.Normalized());
        // Right stays horizontal: y up is kept as far as possible.
        EXPECT_NEAR((q * Vec3::Right()).y, 0.0f, 1e-5f);
        // A level right axis alone would also fit a view rolled upside down; this rules that out.
        EXPECT_GT((q * Vec3::Up()).y, 0.0f);
    }
    // Zero direction: identity; straight up: still turns forward onto it.
    EXPECT_TRUE(Quat::LookRotation(Vec3::Zero()) == Quat::Identity());
    // Here the direction is parallel to the up axis, so no right axis follows from the two, and
    // only the forward axis is checked.
    ExpectNear(Quat::LookRotation({0, 1, 0}) * Vec3::Forward(), {0, 1, 0});
}

TEST(CoreMath, LerpTakesTheShorterArcAndClampsItsFactor) {
    const Quat a = Quat::Euler(0, 10, 0);
    const Quat b = Quat::Euler(0, 350, 0); // 20 degrees away the short way
    // A quaternion and its negation describe the same rotation, so Lerp must give the same result
    // for either sign.
    const Quat bNeg{-b.x, -b.y, -b.z, -b.w};
    struct Case {
        float t;
        // Yaw 350 is the same as -10, so halfway from 10 is 0, where the long way round would give
        // 180. Factors -3 and 7 act as 0 and 1.
        float yaw;
    } cases[] = {{0, 10}, {0.5f, 0}, {1, -10}, {-3, 10}, {7, -10}};
    for (const auto& c : cases) {
        for (Quat target : {b, bNeg}) {
            const Vec3 f = Quat::Lerp(a, target, c.t) * Vec3::Forward();
            // Yaw turns +z towards +x, so atan2(x, z) recovers it, in the range -180 to 180; that
            // is why the table says -10 and not 350.
            EXPECT_NEAR(std::atan2(f.x, f.z) * 180.0f / 3.14159265f, c.yaw, 1e-3f) << c.t;
        }
    }
    // Blending the components alone shortens the quaternion: here the squared length would be
    // about 0.994, so the result has to be normalised again.
    const Quat m = Quat::Lerp(a, b, 0.3f);
    EXPECT_NEAR(m.x * m.x + m.y * m.y + m.z * m.z + m.w * m.w, 1.0f, 1e-6f);
}

TEST(CoreMath, EulerAnglesRoundTrip) {
    const Vec3 angles[] = {{0, 0, 0}, {30, 45, 60}, {-20, 170, 5}, {0, 270, 0}, {80, 10, -30}};
    for (Vec3 e : angles) {
        const Quat q = Quat::Euler(e);
        // Rotations are compared instead of angles, since different triples can stand for the same
        // rotation, such as a yaw of 270 and one of -90.
        EXPECT_TRUE(Quat::Euler(q.EulerAngles()) == q) << e.x << " " << e.y << " " << e.z;
    }
    ExpectNear(Quat::Euler(0, 90, 0).EulerAngles(), {0, 90, 0}, 1e-3f);
}
