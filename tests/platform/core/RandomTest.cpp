// The shared random source and the seeded generator.
#include "platform/core/Random.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(CoreRandom, IntegerDrawsExcludeTheUpperEndAndFloatDrawsIncludeBoth) {
    SeededRandom r(7);
    bool sawLow = false, sawHighMinusOne = false;
    // The draws can give five integers, -2 to 2, so 5000 rounds make it practically certain that
    // both ends turn up; the fixed seed makes each run draw the same values.
    for (int i = 0; i < 5000; ++i) {
        const int v = r.Next(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        sawLow |= v == -2;
        sawHighMinusOne |= v == 2;
        const float f = r.NextFloat(1.5f, 2.5f);
        ASSERT_GE(f, 1.5f);
        ASSERT_LE(f, 2.5f);
        const float u = r.Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHighMinusOne);
    EXPECT_EQ(r.Next(4, 4), 4) << "an empty range gives its lower end";
    EXPECT_EQ(r.Next(1, 2), 1);
}

TEST(CoreRandom, EqualSeedsGiveEqualSequences) {
    SeededRandom a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const int x = a.Next(0, 1000);
        EXPECT_EQ(x, b.Next(0, 1000));
        // Single draws from two seeds may coincide, so one difference in 100 is enough.
        differs |= x != c.Next(0, 1000);
    }
    EXPECT_TRUE(differs);
    Random::InitState(5);
    // Setting the same state twice must give the same bits, so exact float equality is meant here.
    const float first = Random::Value();
    Random::InitState(5);
    EXPECT_EQ(Random::Value(), first);
}
