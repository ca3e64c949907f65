// The note a broadphase pair carries between steps, packed into a pointer-sized word: whole in a
// 64-bit word, and in a 32-bit word (32-bit targets) with a reach that may only grow, so that a
// pair is never passed over as far when it is within reach.
#include "platform/physics/PairNote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Platform::PhysicsDetail::PairNote;

struct NoteCase {
    bool holdsPoints;
    float reach;
};

// Reaches as the pair filter makes them: Bullet's default breaking threshold, a shape's own,
// zero, odd mantissas, and -1 (a compound pair, which takes the usual way at once).
constexpr NoteCase kCases[] = {
    {false, 0.02f},      {true, 0.02f},      {false, 0.0f},
    {true, 0.0f},        {true, 0.0133333f}, {false, 1.0f + 1e-7f},
    {true, 0.07000001f}, {false, -1.0f},     {true, std::numeric_limits<float>::denorm_min()},
};

PairNote Note(const NoteCase& c) {
    PairNote n;
    n.known = true;
    n.holdsPoints = c.holdsPoints;
    n.reach = c.reach;
    return n;
}

TEST(PairNote, SixtyFourBitWordKeepsTheNoteWhole) {
    for (const NoteCase& c : kCases) {
        const PairNote back = PairNote::Unpack(Note(c).Pack<std::uint64_t>());
        EXPECT_TRUE(back.known);
        EXPECT_EQ(back.holdsPoints, c.holdsPoints) << c.reach;
        EXPECT_EQ(Platform::PhysicsDetail::FloatBits(back.reach), Platform::PhysicsDetail::FloatBits(c.reach))
            << c.reach;
    }
}

TEST(PairNote, ThirtyTwoBitWordKeepsTheFlagsAndNeverShrinksTheReach) {
    for (const NoteCase& c : kCases) {
        const std::uint32_t word = Note(c).Pack<std::uint32_t>();
        ASSERT_NE(word, 0u) << c.reach;
        const PairNote back = PairNote::Unpack(word);
        EXPECT_TRUE(back.known);
        EXPECT_EQ(back.holdsPoints, c.holdsPoints) << c.reach;
        EXPECT_GE(back.reach, c.reach);
        // At most three steps of the last mantissa bit away.
        float limit = c.reach;
        for (int i = 0; i < 3; ++i)
            limit = std::nextafter(limit, std::numeric_limits<float>::infinity());
        EXPECT_LE(back.reach, limit) << c.reach;
    }
    EXPECT_EQ(PairNote::Unpack(Note({false, -1.0f}).Pack<std::uint32_t>()).reach, -1.0f);
}

TEST(PairNote, AnUnknownPairIsAZeroWordAndAPairTakesItsNoteAlong) {
    EXPECT_EQ(PairNote{}.Pack<std::uint64_t>(), 0u);
    EXPECT_EQ(PairNote{}.Pack<std::uint32_t>(), 0u);
    EXPECT_FALSE(PairNote::Unpack(std::uint32_t{0}).known);

    btBroadphasePair pair; // Bullet zeroes the spare word when it makes a pair
    EXPECT_FALSE(PairNote::Of(pair).known);
    Note({true, 0.02f}).Store(pair);
    const PairNote back = PairNote::Of(pair);
    EXPECT_TRUE(back.known);
    EXPECT_TRUE(back.holdsPoints);
    EXPECT_EQ(back.reach, 0.02f);
}

} // namespace
