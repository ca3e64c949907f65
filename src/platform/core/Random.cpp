/*
 * Generates pseudo-random numbers from a 128-bit state, repeatable for a given seed. Seed spreads
 * one 64-bit value over the state, NextU32 steps it, and Value, Next and NextFloat turn a draw
 * into the wanted range.
 */
#include "platform/core/Random.h"

#include <chrono>

namespace Platform {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void SeededRandom::Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    state_[0] = SplitMix(x);
    state_[1] = SplitMix(x);
    // An all-zero state would stay zero and yield 0 forever.
    if (state_[0] == 0 && state_[1] == 0)
        state_[1] = 1;
}

// xoroshiro128+ (upper 32 bits are the well-mixed part).
std::uint32_t SeededRandom::NextU32() {
    const std::uint64_t s0 = state_[0];
    std::uint64_t s1 = state_[1];
    const std::uint64_t result = s0 + s1;
    s1 ^= s0;
    state_[0] = ((s0 << 24) | (s0 >> 40)) ^ s1 ^ (s1 << 16);
    state_[1] = (s1 << 37) | (s1 >> 27);
    return static_cast<std::uint32_t>(result >> 32);
}

int SeededRandom::Next(int minInclusive, int maxExclusive) {
    // An empty range uses no draw.
    if (maxExclusive <= minInclusive)
        return minInclusive;
    // Taken in 64 bits, as the full int range would overflow an int. For Next(1, 7) the span is 6:
    // a draw of 2^31 gives r = 3 and returns 4, and the largest draw gives 6, so maxExclusive is
    // not reached.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Multiply-shift range reduction: uniform enough for game draws, no division.
    const std::uint64_t r = (static_cast<std::uint64_t>(NextU32()) * span) >> 32;
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(r));
}

float SeededRandom::Value() {
    // 24 random bits over 2^24 - 1 steps, so both 0 and 1 can come out.
    return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float SeededRandom::NextFloat(float minInclusive, float maxInclusive) {
    const float t = Value();
    const float v = minInclusive + (maxInclusive - minInclusive) * t;
    // Guard against rounding past the upper end.
    if (maxInclusive >= minInclusive)
        return v > maxInclusive ? maxInclusive : v;
    // Limits given in reverse: the end to guard is then the lower one.
    return v < maxInclusive ? maxInclusive : v;
}

SeededRandom& Random::Shared() {
    static SeededRandom shared(
        static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return shared;
}

} // namespace Platform
