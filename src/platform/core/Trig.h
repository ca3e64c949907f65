#pragma once
// Sines, cosines and their inverses for everything the simulation computes (rotations, animation
// blends, steering, pickup scattering), giving the same bits on every platform.
//
// The C library's float routines are not the same everywhere: the desktop's and the browser's
// sinf, cosf, asinf, acosf, atan2f and hypotf disagree in the last bit for a few percent of
// arguments, and one such bit in a bone's rotation is enough for a seeded match to play out
// differently. These are evaluated in double precision with +, -, *, /, sqrt and integer
// conversions only (which IEEE 754 defines exactly, so every platform rounds them alike), then
// rounded once to float: the result is the correctly rounded value but in the rarest near-ties,
// and always the same one. (Sines and cosines of angles beyond 1.6e6 radians, which the game
// never turns by, come from the C library's double routines rounded to float: equal everywhere
// but in near-ties.)
//
// Build note: the bit-for-bit promise holds while the compiler does not fuse a multiply and an
// add into one instruction (x86-64 and WebAssembly have none by default; an arm64 build would
// need -ffp-contract=off).
namespace Platform {

class Trig {
public:
    // Radians in, as std::sin / std::cos; non-finite arguments give NaN.
    static float Sin(float radians);
    static float Cos(float radians);
    // Both at once (one range reduction).
    static void SinCos(float radians, float& sine, float& cosine);
    // Radians out: Asin in [-pi/2, pi/2], Acos in [0, pi]; NaN outside [-1, 1].
    static float Asin(float x);
    static float Acos(float x);
    // The angle of (x, y) in (-pi, pi], with the C library's rules for zeros, signs and
    // infinities.
    static float Atan2(float y, float x);
    // sqrt(x * x + y * y) without overflow.
    static float Hypot(float x, float y);
};

} // namespace Platform
