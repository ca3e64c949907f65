#include "platform/core/Trig.h"

#include <cmath>
#include <limits>

namespace Platform {

namespace {

constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi / 2 in four parts; the first two have their low bits clear, so k * part is exact for
// |k| < 2^20.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2ep-69;
constexpr double kHalfPi4 = 0x1.b839a252049c1p-104;
// Below this the multiples of pi / 2 subtract exactly (2^20 quarter turns).
constexpr double kExactReduction = 1.6e6;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// 1 / n! for the Taylor series below (divisions folded by the compiler, correctly rounded).
constexpr double kInvFact3 = 1.0 / 6, kInvFact5 = kInvFact3 / 20, kInvFact7 = kInvFact5 / 42,
                 kInvFact9 = kInvFact7 / 72, kInvFact11 = kInvFact9 / 110, kInvFact13 = kInvFact11 / 156,
                 kInvFact15 = kInvFact13 / 210;
constexpr double kInvFact2 = 0.5, kInvFact4 = kInvFact2 / 12, kInvFact6 = kInvFact4 / 30,
                 kInvFact8 = kInvFact6 / 56, kInvFact10 = kInvFact8 / 90, kInvFact12 = kInvFact10 / 132,
                 kInvFact14 = kInvFact12 / 182, kInvFact16 = kInvFact14 / 240;

// sin and cos of r, |r| <= pi / 4 (a little over is fine): the series' first dropped terms are
// below 5e-17.
double SinSeries(double r) {
    const double z = r * r;
    return r + r * z *
                   (-kInvFact3 +
                    z * (kInvFact5 +
                         z * (-kInvFact7 +
                              z * (kInvFact9 + z * (-kInvFact11 + z * (kInvFact13 - z * kInvFact15))))));
}

double CosSeries(double r) {
    const double z = r * r;
    return 1.0 +
           z * (-kInvFact2 +
                z * (kInvFact4 +
                     z * (-kInvFact6 +
                          z * (kInvFact8 +
                               z * (-kInvFact10 + z * (kInvFact12 + z * (-kInvFact14 + z * kInvFact16)))))));
}

// sin and cos of a finite angle in double.
void SinCosD(double x, double& sine, double& cosine) {
    if (std::fabs(x) > kExactReduction) {
        // Far beyond any angle the game turns by: the C library's double routines reduce such
        // arguments exactly, and rounded to float they agree everywhere but in near-ties.
        sine = std::sin(x);
        cosine = std::cos(x);
        return;
    }
    // The nearest quarter turn (halves away from zero; an integer conversion, exact everywhere).
    const long long quarter = static_cast<long long>(x * kTwoOverPi + (x < 0 ? -0.5 : 0.5));
    const double k = static_cast<double>(quarter);
    const double r = (((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3) - k * kHalfPi4;
    const double s = SinSeries(r), c = CosSeries(r);
    switch (quarter & 3) {
    case 0:
        sine = s, cosine = c;
        break;
    case 1:
        sine = c, cosine = -s;
        break;
    case 2:
        sine = -s, cosine = -c;
        break;
    default:
        sine = -c, cosine = s;
        break;
    }
}

// atan(k / 8) for k = 0..8, the exact values rounded to double.
constexpr double kAtanEighths[] = {0.0,
                                   0x1.fd5ba9aac2f6ep-4,
                                   0x1.f5b75f92c80ddp-3,
                                   0x1.6f61941e4def1p-2,
                                   0x1.dac670561bb4fp-2,
                                   0x1.1e00babdefeb4p-1,
                                   0x1.4978fa3269ee1p-1,
                                   0x1.700a7c5784634p-1,
                                   0x1.921fb54442d18p-1};

// atan(t) for 0 <= t <= 1: atan(t) = atan(c) + atan((t - c) / (1 + t c)) with c the nearest
// eighth, which leaves |u| <= 1/16, where the series' first dropped term is below 1e-19.
double AtanUnit(double t) {
    const int k = static_cast<int>(t * 8.0 + 0.5);
    const double c = k * 0.125;
    const double u = (t - c) / (1.0 + t * c);
    const double z = u * u;
    const double series =
        u - u * z *
                (1.0 / 3 -
                 z * (1.0 / 5 -
                      z * (1.0 / 7 - z * (1.0 / 9 - z * (1.0 / 11 - z * (1.0 / 13 - z * (1.0 / 15)))))));
    return kAtanEighths[k] + series;
}

// The angle of (ax, ay), both >= 0 and finite, not both 0: in [0, pi / 2].
double AngleOfPositive(double ay, double ax) {
    if (ay <= ax)
        return AtanUnit(ay / ax);
    return kHalfPi - AtanUnit(ax / ay);
}

} // namespace

void Trig::SinCos(float radians, float& sine, float& cosine) {
    if (!std::isfinite(radians)) {
        sine = cosine = kNaN;
        return;
    }
    if (radians == 0) {
        sine = radians; // keeps the sign of zero
        cosine = 1;
        return;
    }
    double s, c;
    SinCosD(radians, s, c);
    sine = static_cast<float>(s);
    cosine = static_cast<float>(c);
}

float Trig::Sin(float radians) {
    float s, c;
    SinCos(radians, s, c);
    return s;
}

float Trig::Cos(float radians) {
    float s, c;
    SinCos(radians, s, c);
    return c;
}

float Trig::Asin(float x) {
    if (!(std::fabs(x) <= 1.0f))
        return kNaN;
    const double d = x;
    // sqrt(1 - x^2) as sqrt((1 - x)(1 + x)): near x = +-1, where 1 - x * x would lose its
    // accuracy, the small factor is exact.
    const double c = std::sqrt((1.0 - d) * (1.0 + d));
    if (d == 0)
        return x; // keeps the sign of zero
    const double a = c == 0 ? kHalfPi : AngleOfPositive(std::fabs(d), c);
    return static_cast<float>(d < 0 ? -a : a);
}

float Trig::Acos(float x) {
    if (!(std::fabs(x) <= 1.0f))
        return kNaN;
    const double d = x;
    const double c = std::sqrt((1.0 - d) * (1.0 + d));
    if (d == 0)
        return static_cast<float>(kHalfPi);
    const double a = AngleOfPositive(c, std::fabs(d));
    return static_cast<float>(d < 0 ? kPi - a : a);
}

float Trig::Atan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    const double ay = std::fabs(static_cast<double>(y)), ax = std::fabs(static_cast<double>(x));
    double a;
    if (std::isinf(ax) && std::isinf(ay))
        a = kQuarterPi;
    else if (std::isinf(ax) || ay == 0)
        a = 0;
    else if (std::isinf(ay) || ax == 0)
        a = kHalfPi;
    else
        a = AngleOfPositive(ay, ax);
    if (std::signbit(x))
        a = kPi - a;
    return std::copysign(static_cast<float>(a), y);
}

float Trig::Hypot(float x, float y) {
    if (std::isinf(x) || std::isinf(y))
        return std::numeric_limits<float>::infinity();
    const double dx = x, dy = y;
    // Products of floats are exact in double and cannot overflow it.
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

} // namespace Platform
