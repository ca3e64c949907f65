// When the game's sounds are made from their recipes: never without an output, in the
// background once asked to, and at once for a sound played before its turn, with the same
// samples wherever they are made.
#include "DummyAudioDriver.h"
#include "platform/audio/Audio.h"
#include "platform/audio/SoundSynth.h"
#include "platform/core/Assets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

void LoadGameSounds(Platform::Audio& audio) {
    std::string error;
    ASSERT_TRUE(audio.LoadSounds(Platform::Assets::Path("audio/sounds.json"), error)) << error;
}

int GameSoundCount() {
    std::ifstream in(Platform::Assets::Path("audio/sounds.json"));
    return static_cast<int>(nlohmann::json::parse(in).at("sounds").size());
}

// The mixer's output of one voice of `clip` at full volume, centre, for `frames` frames.
std::vector<float> MixOf(Platform::AudioMixer& mixer, int clip, int frames) {
    mixer.Play(clip, 1.0f, 1.0f, 0.0f);
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(SoundMaking, WithoutAnOutputNothingIsMadeAndEveryStartIsStillCounted) {
    Platform::Audio audio;
    LoadGameSounds(audio);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(audio.Play("hit"));
        EXPECT_TRUE(audio.StartLoop("music"));
        audio.StopLoop("music");
    }
    audio.HandOverRendered();
    EXPECT_EQ(audio.RenderedCount(), 0);
    EXPECT_EQ(audio.mixer().ClipCount(), 0);
    EXPECT_EQ(audio.StartedCount("hit"), 3);
    EXPECT_EQ(audio.StartedCount("music"), 3);
    EXPECT_FALSE(audio.LoopPlaying("music"));
}

TEST(SoundMaking, ASoundPlayedBeforeItsTurnIsMadeAtOnceAndTheRestInTheBackground) {
    DummyAudioDriver driver;
    Platform::Audio audio;
    LoadGameSounds(audio);
    ASSERT_TRUE(audio.OpenOutput());
    EXPECT_EQ(audio.RenderedCount(), 0) << "loading makes no samples";
    // Played before anything was made: its voice is queued in the same call.
    EXPECT_TRUE(audio.Play("tap"));
    EXPECT_EQ(audio.RenderedCount(), 1);
    EXPECT_EQ(audio.mixer().ClipCount(), 1);
    audio.StartBackgroundRendering();
    audio.StartBackgroundRendering(); // a second call changes nothing
    // The rest arrive while the game goes on (bounded only so that a fault fails, not hangs).
    const int all = GameSoundCount();
    for (int wait = 0; wait < 60000 && audio.RenderedCount() < all; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(audio.RenderedCount(), all);
    audio.HandOverRendered();
    EXPECT_EQ(audio.mixer().ClipCount(), all);
    EXPECT_TRUE(audio.StartLoop("music"));
    EXPECT_TRUE(audio.LoopPlaying("music"));
    audio.StopLoop("music");
    EXPECT_FALSE(audio.LoopPlaying("music"));
    EXPECT_EQ(audio.StartedCount("tap"), 1);
}

TEST(SoundMaking, SamplesMadeInTheBackgroundAreThoseOfTheRecipe) {
    // Each sound once through the background renderer, against the recipe made here; the mixer
    // plays both the same.
    const char* recipe = R"({"layers":[{"wave":"noise","gain":0.4,"duration":0.05,"from":0},
                                       {"wave":"saw","from":300,"to":90,"duration":0.05}]})";
    Platform::Audio audio;
    std::string error;
    ASSERT_TRUE(audio.AddSound("buzz", nlohmann::json::parse(recipe), error)) << error;
    audio.StartBackgroundRendering();
    for (int wait = 0; wait < 60000 && audio.RenderedCount() < 1; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(audio.RenderedCount(), 1);
    audio.HandOverRendered();
    ASSERT_EQ(audio.mixer().ClipCount(), 1);

    Platform::SynthRecipe r;
    ASSERT_TRUE(Platform::SoundSynth::Parse(nlohmann::json::parse(recipe), "/sounds/buzz", r, error));
    Platform::AudioMixer reference;
    const int clip = reference.AddClip(Platform::SoundSynth::Render(r, Platform::Audio::kSampleRate), 4,
                                       Platform::AudioBus::Effects);
    constexpr int kFrames = 3000;
    EXPECT_EQ(MixOf(audio.mixer(), 0, kFrames), MixOf(reference, clip, kFrames));
}

} // namespace
