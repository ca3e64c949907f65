// The mixer's output, sample by sample, for a table of cases: each case adds clips, queues voices
// and mixes a number of frames in one or more buffers; the expected frames are written out by hand
// from what the case should give (the clips' samples times the voice's volume and pan gains).
#include "platform/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using Platform::AudioBus;
using Platform::AudioMixer;

struct ClipSpec {
    std::vector<float> samples;
    int maxVoices = 4;
    AudioBus bus = AudioBus::Effects;
};
struct PlaySpec {
    int clip;
    float volume = 1, pitch = 1, pan = 0;
    bool loop = false;
};
struct MixCase {
    std::string name;
    int voiceLimit;
    std::vector<ClipSpec> clips;
    std::vector<PlaySpec> plays;
    std::vector<int> buffers;    // frames mixed per call, one call each
    std::vector<float> expected; // interleaved L R of all calls
    long long dropped = 0;
    int voicesAfter = 0;
    float musicGain = 1;
};

const std::vector<float> kRamp{0.1f, 0.2f, 0.3f, 0.4f};
const std::vector<float> kPair{0.5f, -0.5f};
const std::vector<float> kOne{0.25f};

std::vector<MixCase> Cases() {
    return {
        {"OneVoiceAtFullVolumeOnBothSidesThenSilence",
         8,
         {{kRamp}},
         {{0}},
         {6},
         {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.4f, 0.4f, 0, 0, 0, 0},
         0,
         0},
        {"VolumeScalesBothSides",
         8,
         {{kRamp}},
         {{0, 0.5f}},
         {4},
         {0.05f, 0.05f, 0.1f, 0.1f, 0.15f, 0.15f, 0.2f, 0.2f},
         0,
         0},
        {"PanLeftSilencesTheRight", 8, {{kRamp}}, {{0, 1, 1, -1}}, {2}, {0.1f, 0, 0.2f, 0}, 0, 1},
        {"HalfRightHalvesTheLeftOnly", 8, {{kRamp}}, {{0, 1, 1, 0.5f}}, {2}, {0.05f, 0.1f, 0.1f, 0.2f}, 0, 1},
        {"OverlappingVoicesAdd",
         8,
         {{kRamp}, {kPair}},
         {{0}, {1, 0.5f}},
         {3},
         {0.35f, 0.35f, -0.05f, -0.05f, 0.3f, 0.3f},
         0,
         1},
        {"TwoVoicesOfOneClipAdd", 8, {{kRamp}}, {{0}, {0, 1, 1, 1}}, {2}, {0.1f, 0.2f, 0.2f, 0.4f}, 0, 2},
        {"AVoiceGoesOnInTheNextBuffer",
         8,
         {{kRamp}},
         {{0}},
         {1, 2, 2},
         {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.4f, 0.4f, 0, 0},
         0,
         0},
        {"PitchTwoReadsEverySecondSample",
         8,
         {{kRamp}},
         {{0, 1, 2}},
         {3},
         {0.1f, 0.1f, 0.3f, 0.3f, 0, 0},
         0,
         0},
        {"PitchHalfInterpolatesBetweenSamples",
         8,
         {{kPair}},
         {{0, 1, 0.5f}},
         {4},
         {0.5f, 0.5f, 0, 0, -0.5f, -0.5f, -0.25f, -0.25f},
         0,
         0},
        {"ALoopStartsOverAtItsEnd",
         8,
         {{kPair}},
         {{0, 1, 1, 0, true}},
         {5},
         {0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f},
         0,
         1},
        {"TheSumIsClamped", 8, {{kPair}}, {{0, 4}, {0, 4}}, {2}, {1, 1, -1, -1}, 0, 0},
        // The clip allows one voice: the second start replaces the first.
        {"AClipsOwnLimitDropsItsOldestVoice",
         8,
         {{kRamp, 1}},
         {{0}, {0, 0.5f}},
         {2},
         {0.05f, 0.05f, 0.1f, 0.1f},
         1,
         1},
        // Full with ramp and pair: a third clip drops the oldest, the ramp.
        {"AFullMixerDropsTheOldestVoice",
         2,
         {{kRamp}, {kPair}, {kOne}},
         {{0}, {1}, {2}},
         {2},
         {0.75f, 0.75f, -0.5f, -0.5f},
         1,
         0},
        // Full with pair (oldest) and ramp: another ramp drops the older ramp, not the pair.
        {"AFullMixerDropsTheOldestOfTheSameSoundFirst",
         2,
         {{kRamp}, {kPair}},
         {{1}, {0}, {0, 0.5f}},
         {2},
         {0.55f, 0.55f, -0.4f, -0.4f},
         1,
         1},
        // Only a loop plays and the mixer is full: the new voice is skipped, the loop goes on.
        {"LoopsAreNotDroppedForANewSound",
         1,
         {{kPair}, {kRamp}},
         {{0, 1, 1, 0, true}, {1}},
         {2},
         {0.5f, 0.5f, -0.5f, -0.5f},
         0,
         1},
        {"TheMusicBusHasItsOwnGain",
         8,
         {{kOne, 1, AudioBus::Music}, {kOne}},
         {{0}, {1}},
         {1},
         {0.25f, 0.25f},
         0,
         0,
         0.0f},
    };
}

class MixerCases : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixerCases, GivesTheExpectedFrames) {
    const MixCase& c = GetParam();
    AudioMixer mixer(c.voiceLimit);
    for (const ClipSpec& clip : c.clips)
        ASSERT_GE(mixer.AddClip(clip.samples, clip.maxVoices, clip.bus), 0);
    mixer.SetBusGain(AudioBus::Music, c.musicGain);
    for (const PlaySpec& p : c.plays)
        ASSERT_TRUE(mixer.Play(p.clip, p.volume, p.pitch, p.pan, p.loop));
    std::vector<float> got;
    for (int frames : c.buffers) {
        std::vector<float> buffer(static_cast<std::size_t>(frames) * 2, 9.0f); // overwritten
        mixer.Mix(buffer.data(), frames);
        got.insert(got.end(), buffer.begin(), buffer.end());
    }
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], c.expected[i], 1e-6f) << (i % 2 ? "right" : "left") << " of frame " << i / 2;
    EXPECT_EQ(mixer.DroppedVoices(), c.dropped);
    EXPECT_EQ(mixer.ActiveVoices(), c.voicesAfter);
}

INSTANTIATE_TEST_SUITE_P(Mix, MixerCases, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<MixCase>& info) { return info.param.name; });

TEST(AudioMixer, HeldOutputIsSilentAndItsVoicesWaitForTheRelease) {
    AudioMixer mixer;
    ASSERT_EQ(mixer.AddClip(kRamp, 1, AudioBus::Effects), 0);
    ASSERT_TRUE(mixer.Play(0, 1, 1, 0));
    float out[4];
    mixer.Mix(out, 1);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
    mixer.SetHeld(true);
    mixer.Mix(out, 2);
    for (float s : out)
        EXPECT_EQ(s, 0.0f);
    mixer.SetHeld(false);
    mixer.Mix(out, 2);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[2], 0.3f);
}

TEST(AudioMixer, StopEndsEveryVoiceOfAClipAndLeavesTheOthers) {
    AudioMixer mixer;
    ASSERT_EQ(mixer.AddClip(kPair, 2, AudioBus::Music), 0);
    ASSERT_EQ(mixer.AddClip(kPair, 2, AudioBus::Effects), 1);
    ASSERT_TRUE(mixer.Play(0, 1, 1, 0, true));
    ASSERT_TRUE(mixer.Play(1, 1, 1, 0, true));
    ASSERT_TRUE(mixer.StopClip(0));
    float out[2];
    mixer.Mix(out, 1);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_EQ(mixer.ActiveVoices(), 1);
    EXPECT_EQ(mixer.DroppedVoices(), 0);
}

TEST(AudioMixer, RefusesUnknownClipsEmptyClipsAndAFullQueue) {
    AudioMixer mixer;
    EXPECT_EQ(mixer.AddClip({}, 1, AudioBus::Effects), -1);
    EXPECT_FALSE(mixer.Play(0, 1, 1, 0));
    ASSERT_EQ(mixer.AddClip(kOne, 1, AudioBus::Effects), 0);
    EXPECT_FALSE(mixer.Play(1, 1, 1, 0));
    // Nothing mixes, so the queue fills: the next start is skipped rather than waited for.
    for (std::uint32_t i = 0; i < AudioMixer::kQueueCapacity; ++i)
        ASSERT_TRUE(mixer.Play(0, 1, 1, 0));
    EXPECT_FALSE(mixer.Play(0, 1, 1, 0));
    float out[2];
    mixer.Mix(out, 1); // drains the queue: all but the last start replace each other
    EXPECT_EQ(mixer.DroppedVoices(), static_cast<long long>(AudioMixer::kQueueCapacity) - 1);
    EXPECT_TRUE(mixer.Play(0, 1, 1, 0));
}

TEST(AudioMixer, NonFiniteVoiceSettingsPlayAtTheDefaults) {
    AudioMixer mixer;
    ASSERT_EQ(mixer.AddClip(kRamp, 1, AudioBus::Effects), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(mixer.Play(0, nan, nan, nan));
    float out[4];
    mixer.Mix(out, 2);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
    EXPECT_FLOAT_EQ(out[1], 0.1f);
    EXPECT_FLOAT_EQ(out[2], 0.2f);
}

} // namespace
