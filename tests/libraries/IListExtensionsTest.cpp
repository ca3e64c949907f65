/*
 * Checks in-place shuffling, shuffling into a copy, and filling a list with one value. Most lists
 * hold 0, 1, 2 and so on, which makes a moved or lost element easy to see. Calls without a seed
 * draw from the shared Platform::Random, so those tests seed it first and read its next value
 * afterwards to learn how many draws were used. Calls with a seed are compared with a hand-run
 * SeededRandom or with each other, and must not touch the shared source.
 */
#include "libraries/IListExtensions.h"

#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <span>
#include <string>
#include <vector>

using Utilities::IListExtensions;

namespace {

// Each value equals its starting index; a count of 0 gives an empty list.
std::vector<int> Iota(int count) {
    std::vector<int> v(static_cast<std::size_t>(count));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// The shared source's next value after seeding it with seed and making `draws` integer draws.
float SharedValueAfterDraws(std::uint64_t seed, int draws) {
    // Reseeds the shared source, so a caller must store the value it wants to compare before
    // calling this.
    Platform::Random::InitState(seed);
    // The range used here is not the one Shuffle uses at each step; the comparison relies on an
    // integer draw advancing the source equally whatever its range.
    for (int i = 0; i < draws; ++i)
        Platform::Random::Range(0, 2);
    return Platform::Random::Value();
}

} // namespace

TEST(IListExtensionsShuffle, DrawsOneNumberPerPositionButTheLast) {
    // count - 1 draws for two or more elements, none for zero or one.
    const struct {
        int count;
        int draws;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {10, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        for (std::uint64_t seed : {1u, 77u, 9001u}) {
            std::vector<int> list = Iota(c.count);
            Platform::Random::InitState(seed);
            IListExtensions::Shuffle(list);
            // Read before the helper below reseeds the source. For ten elements it must equal the
            // value that follows nine draws.
            const float after = Platform::Random::Value();
            EXPECT_EQ(after, SharedValueAfterDraws(seed, c.draws));
        }
    }
}

TEST(IListExtensionsShuffle, TwoElementsSwapExactlyWhenTheDrawIsOne) {
    int swaps = 0;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        Platform::Random::InitState(seed);
        // The upper bound is exclusive, so the draw is 0 or 1. It shows in advance what Shuffle
        // will get for its single step.
        const int draw = Platform::Random::Range(0, 2);
        std::vector<std::string> list{"a", "b"};
        // Rewinds the source, so that Shuffle receives the draw just looked at and not the one
        // after it.
        Platform::Random::InitState(seed);
        IListExtensions::Shuffle(list);
        EXPECT_EQ(list,
                  draw == 0 ? (std::vector<std::string>{"a", "b"}) : (std::vector<std::string>{"b", "a"}));
        // The draw is 1 exactly when a swap is due, so the sum counts the swaps.
        swaps += draw;
    }
    // Both outcomes were exercised.
    EXPECT_GT(swaps, 0);
    EXPECT_LT(swaps, 40);
}

TEST(IListExtensionsShuffle, PositionIPicksFromIToTheEnd) {
    // Replays forward Fisher-Yates by hand from the same seeded draws: a different range per step,
    // or walking backwards, gives a different order.
    for (int seed : {0, 5, -12, 123456}) {
        SCOPED_TRACE(seed);
        std::vector<int> expected = Iota(12);
        // Widening through a signed 64-bit type keeps the sign bits: -12 becomes 2^64 - 12.
        // Shuffle has to turn its int seed into the same state, or the orders differ for negative
        // seeds.
        Platform::SeededRandom draws(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed)));
        // Eleven steps, i from 0 to 10. Step i picks from i to 11, so an element may stay where it
        // is; the last step chooses between positions 10 and 11.
        for (int i = 0; i + 1 < 12; ++i)
            std::swap(expected[static_cast<std::size_t>(i)],
                      expected[static_cast<std::size_t>(draws.Next(i, 12))]);

        std::vector<int> list = Iota(12);
        IListExtensions::Shuffle(list, seed);
        EXPECT_EQ(list, expected);
    }
}

TEST(IListExtensionsShuffle, EveryOrderOfThreeIsEquallyLikely) {
    // Drawing from the whole list at every step, or never letting an element stay put,
    // skews or drops orders.
    Platform::Random::InitState(2024);
    // Keyed by the whole resulting order, so each of the 3! = 6 orders gets its own counter.
    std::map<std::vector<int>, int> seen;
    constexpr int kRounds = 6000;
    for (int r = 0; r < kRounds; ++r) {
        std::vector<int> list = Iota(3);
        IListExtensions::Shuffle(list);
        ++seen[list];
    }
    // An order that never came up has no entry and the loop below would miss it, hence the check
    // on the count first.
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, hits] : seen) {
        // 6000 rounds over six orders give 1000 hits each on average, with a standard deviation of
        // about 29. The limits lie 150 away, roughly five deviations, and the fixed seed makes the
        // result repeatable.
        EXPECT_GT(hits, 850);
        EXPECT_LT(hits, 1150);
    }
}

TEST(IListExtensionsShuffle, SeededShuffleIsReproducibleAndLeavesTheSharedSourceAlone) {
    Platform::Random::InitState(99);
    std::vector<int> first = Iota(30);
    std::vector<int> second = Iota(30);
    IListExtensions::Shuffle(first, 7);
    IListExtensions::Shuffle(second, 7);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(std::is_permutation(first.begin(), first.end(), Iota(30).begin()));
    // A shuffle that did nothing would pass both checks above.
    EXPECT_NE(first, Iota(30));
    // Still the first value after seeding with 99, which shows that neither seeded call drew from
    // the shared source.
    const float next = Platform::Random::Value();
    EXPECT_EQ(next, SharedValueAfterDraws(99, 0));

    std::vector<int> other = Iota(30);
    IListExtensions::Shuffle(other, 8);
    EXPECT_NE(other, first);
}

TEST(IListExtensionsShuffle, ShufflesOnlyTheSpannedPart) {
    std::vector<int> list = Iota(20);
    // Covers indices 5 to 14; the five elements on either side must keep their places.
    IListExtensions::Shuffle(std::span<int>(list).subspan(5, 10), 3);

    const std::vector<int> head(list.begin(), list.begin() + 5);
    const std::vector<int> middle(list.begin() + 5, list.begin() + 15);
    const std::vector<int> tail(list.begin() + 15, list.end());
    EXPECT_EQ(head, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tail, (std::vector<int>{15, 16, 17, 18, 19}));
    const std::vector<int> inOrder{5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    EXPECT_TRUE(std::is_permutation(middle.begin(), middle.end(), inOrder.begin()));
    EXPECT_NE(middle, inOrder);
}

TEST(IListExtensionsShuffle, WorksOnBoolVectorsAndArrays) {
    // std::vector<bool> hands out proxy objects instead of bool references, so a swap through
    // plain references would not compile. With only two possible values, an unchanged count of
    // true is enough to prove that no element was lost.
    std::vector<bool> flags{true, true, false, false, false, true, false};
    IListExtensions::Shuffle(flags, 11);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 3);

    std::array<std::string, 4> names{"Ace", "Hex", "Ozzy", "K-9"};
    std::vector<std::string> copy(names.begin(), names.end());
    IListExtensions::Shuffle(names, 11);
    EXPECT_TRUE(std::is_permutation(names.begin(), names.end(), copy.begin()));

    // A raw array has no member functions, so its length must come from its type.
    int raw[5] = {0, 1, 2, 3, 4};
    IListExtensions::Shuffle(raw, 11);
    EXPECT_TRUE(std::is_permutation(std::begin(raw), std::end(raw), Iota(5).begin()));
}

TEST(IListExtensionsShuffled, CopiesThenShufflesLikeShuffleLeavingTheInputAlone) {
    const std::vector<std::string> original{"Houston", "Jigsaw", "K-9", "Roadblock", "Sandbox", "Buckshot"};

    // Seeded.
    std::vector<std::string> inPlace = original;
    IListExtensions::Shuffle(inPlace, 42);
    // The copying form must give the in-place order for the same seed, so the two cannot drift
    // apart.
    EXPECT_EQ(IListExtensions::Shuffled(original, 42), inPlace);

    // Shared source: same draws, same order, and the source moves on as far as Shuffle would.
    inPlace = original;
    Platform::Random::InitState(5);
    IListExtensions::Shuffle(inPlace);
    const float afterShuffle = Platform::Random::Value();
    // Seeding with 5 again puts the copying call at the same starting point as the in-place one.
    Platform::Random::InitState(5);
    const std::vector<std::string> copy = IListExtensions::Shuffled(original);
    EXPECT_EQ(Platform::Random::Value(), afterShuffle);
    EXPECT_EQ(copy, inPlace);
    EXPECT_TRUE(std::is_permutation(copy.begin(), copy.end(), original.begin()));

    EXPECT_EQ(original,
              (std::vector<std::string>{"Houston", "Jigsaw", "K-9", "Roadblock", "Sandbox", "Buckshot"}));
}

TEST(IListExtensionsShuffled, TakesSpansAndEmptyLists) {
    std::vector<int> list = Iota(8);
    // The view is read-only, yet the result is a vector that owns its four values, 0 to 3.
    const std::vector<int> shuffled = IListExtensions::Shuffled(std::span<const int>(list).first(4), 1);
    EXPECT_EQ(shuffled.size(), 4u);
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), list.begin()));
    EXPECT_EQ(list, Iota(8));

    Platform::Random::InitState(3);
    EXPECT_TRUE(IListExtensions::Shuffled(std::vector<int>{}).empty());
    // An empty list must cost no draw, so this is the first value after seeding with 3.
    const float next = Platform::Random::Value();
    EXPECT_EQ(next, SharedValueAfterDraws(3, 0));
}

TEST(IListExtensionsPopulate, SetsEveryElementAndNothingElse) {
    std::vector<std::string> names(5, "Ace");
    // The value is a string literal, not a std::string, so it need not have the element's exact
    // type.
    IListExtensions::Populate(names, "Hex");
    EXPECT_EQ(names, std::vector<std::string>(5, "Hex"));

    std::vector<int> list = Iota(6);
    // Overwrites indices 2 to 4 only; 0, 1 and 5 must survive.
    IListExtensions::Populate(std::span<int>(list).subspan(2, 3), -1);
    EXPECT_EQ(list, (std::vector<int>{0, 1, -1, -1, -1, 5}));

    std::vector<int> empty;
    IListExtensions::Populate(empty, 9);
    EXPECT_TRUE(empty.empty());
}
