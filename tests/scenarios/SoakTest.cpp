// The soak: whole autopilot matches of the main scene with different seeds, each checked after
// every frame (see SoakMatch.h). Twenty seeds run with every test run, one test each so ctest
// runs them side by side; the long soak of two hundred more runs under the ctest label "soak",
// which sets TT_SOAK_FIRST and TT_SOAK_COUNT for its share of the seeds.
#include "scenarios/SoakMatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void PlayAndCheck(std::uint64_t seed) {
    Soak::Match match(seed);
    ASSERT_TRUE(match.loaded()) << match.loadError();
    const Soak::Outcome out = match.Play();
    std::string roams;
    for (float seconds : out.longestEmptyRoam)
        roams += (roams.empty() ? "" : " ") + std::to_string(static_cast<int>(seconds));
    std::printf(
        "seed %llu: %d frames, %s, objects %zu at start, at most %zu; at most %zu bullets, %zu capture "
        "animations, %zu flags; %d released, %d stranded; longest empty roam per opponent (s): %s\n",
        static_cast<unsigned long long>(seed), out.frames,
        out.resultShown ? (out.won ? "won" : "lost") : "no result", out.objectsAtStart, out.mostObjects,
        out.mostBullets, out.mostFloorAnimations, out.mostFlags, out.released, out.stranded, roams.c_str());
    EXPECT_TRUE(out.resultShown) << "no result panel within " << Soak::kFrameLimit << " frames";
    for (const std::string& f : out.faults)
        ADD_FAILURE() << f;
    // An opponent without paint finds some within half a minute.
    for (std::size_t k = 0; k < out.longestEmptyRoam.size(); ++k)
        EXPECT_LE(out.longestEmptyRoam[k], Soak::kLongestEmptyRoam)
            << "opponent " << k + 1 << " roamed without paint for " << out.longestEmptyRoam[k] << " s";
}

class Soak20 : public ::testing::TestWithParam<int> {};

TEST_P(Soak20, TheMatchKeepsItsSumsAndBoundsEveryFrameAndEndsInAResult) {
    PlayAndCheck(static_cast<std::uint64_t>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak20, ::testing::Range(1, 21));

// The long soak's seeds: none unless the environment names them, so the regular run lists none.
std::vector<int> LongSeeds() {
    const char* first = std::getenv("TT_SOAK_FIRST");
    const char* count = std::getenv("TT_SOAK_COUNT");
    std::vector<int> seeds;
    if (!first || !count)
        return seeds;
    const int from = std::atoi(first), n = std::atoi(count);
    for (int s = from; s < from + n; ++s)
        seeds.push_back(s);
    return seeds;
}

class LongSoak : public ::testing::TestWithParam<int> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LongSoak);

TEST_P(LongSoak, TheMatchKeepsItsSumsAndBoundsEveryFrameAndEndsInAResult) {
    PlayAndCheck(static_cast<std::uint64_t>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongSoak, ::testing::ValuesIn(LongSeeds()));

} // namespace
