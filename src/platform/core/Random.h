#pragma once
// The game's one shared random source, and a seeded generator for reproducible sequences.
// The shared source is seeded once per process by the app (from the clock, or --seed N);
// game code never seeds it.
#include <cstdint>
#include <random>

namespace Platform {

// A seeded pseudo-random generator: equal seeds give equal sequences on every platform
// (the distributions are written here, not taken from the standard library, whose results
// differ between implementations).
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed);
    std::uint32_t NextU32();
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Next(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive], both ends included.
    float NextFloat(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1], both ends included.
    float Value();

private:
    std::uint64_t state_[2]{};
};

// The shared source. All game draws go through here.
class Random {
public:
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive) { return Shared().Next(minInclusive, maxExclusive); }
    // Uniform float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive) {
        return Shared().NextFloat(minInclusive, maxInclusive);
    }
    // Uniform float in [0, 1].
    static float Value() { return Shared().Value(); }

    // Called by the app and by tests only.
    static void InitState(std::uint64_t seed) { Shared().Seed(seed); }
    static SeededRandom& Shared();
};

} // namespace Platform
