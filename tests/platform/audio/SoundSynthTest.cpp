// Sounds made from recipes: the samples of simple recipes against the waveform they describe, the
// messages for bad recipes, and the game's own recipes file with every sound the game starts.
#include "platform/audio/SoundSynth.h"
#include "platform/audio/Audio.h"
#include "platform/core/Assets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>

namespace {

using Platform::SoundSynth;
using Platform::SynthRecipe;

// EXPECT instead of ASSERT, because gtest's ASSERT macros return without a value and so do not
// compile in a function with a result. A recipe that fails to parse is reported here, and the test
// goes on with whatever r holds.
SynthRecipe Parsed(const char* text) {
    SynthRecipe r;
    std::string error;
    EXPECT_TRUE(SoundSynth::Parse(nlohmann::json::parse(text), "/sounds/x", r, error)) << error;
    return r;
}

TEST(SoundSynth, ASineToneIsTheSineAtItsGainForItsDuration) {
    const SynthRecipe r = Parsed(
        R"({"layers":[{"wave":"sine","gain":0.5,"from":1000,"duration":0.01,"attack":0,"release":0}]})");
    const std::vector<float> s = SoundSynth::Render(r, 48000);
    // 10 ms at 48000 samples a second is 480 samples, and the render carries one more.
    ASSERT_EQ(s.size(), 481u);
    // A 1000 Hz period is 48 samples, so this compares ten whole periods.
    for (std::size_t n = 0; n < 480; ++n)
        ASSERT_NEAR(s[n], 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(n) / 48000.0),
                    1e-5)
            << n;
    // The extra sample is exactly zero: the sound ends in silence.
    EXPECT_EQ(s[480], 0.0f);
}

TEST(SoundSynth, NotesPlayAtTheirBeatsAndPitchesWithSilenceBetween) {
    // A4 (440 Hz) on beat 0 and A5 (880 Hz) on beat 2, a beat of 10 ms: a square wave's sign
    // flips every half period (480/440/2 ≈ 54.5 samples, then 27.3).
    const SynthRecipe r = Parsed(
        R"({"layers":[{"wave":"square","gain":0.25,"beat":0.01,"attack":0,"release":0,"notes":[[0,69,1],[2,81,1]]}]})");
    const std::vector<float> s = SoundSynth::Render(r, 48000);
    // The last note starts on beat 2 and lasts one beat, so the sound ends after 3 beats of 480
    // samples, plus the closing sample.
    ASSERT_EQ(s.size(), 1441u);
    // Counts sign changes between neighbours inside [from, to). It starts at from + 1 so that the
    // step into the range is not counted.
    const auto flips = [&](std::size_t from, std::size_t to) {
        int n = 0;
        for (std::size_t i = from + 1; i < to; ++i)
            n += (s[i] > 0) != (s[i - 1] > 0) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(s[0], 0.25f);
    // 480 / 54.5 is 8.8 half periods, of which the 8 completed ones flip the sign; the second note
    // has 480 / 27.3 = 17.6, hence 17.
    EXPECT_EQ(flips(0, 480), 8);     // 4.4 periods in 10 ms
    EXPECT_EQ(flips(960, 1440), 17); // 8.8 periods
    for (std::size_t i = 480; i < 960; ++i)
        ASSERT_EQ(s[i], 0.0f) << i;
}

TEST(SoundSynth, AttackAndReleaseRampTheToneLinearly) {
    const SynthRecipe r = Parsed(
        R"({"layers":[{"wave":"square","gain":1,"from":10,"duration":0.1,"attack":0.05,"release":0.05}]})");
    // At 8000 samples a second the 10 Hz period is 800 samples, the whole sound: the attack covers
    // the positive half and the release the negative one.
    const std::vector<float> s = SoundSynth::Render(r, 1000 * 8);
    EXPECT_NEAR(s[0], 0.0f, 1e-6);
    EXPECT_NEAR(s[200], 0.5f, 1e-3);  // halfway up at 25 ms
    EXPECT_NEAR(s[400], 1.0f, 1e-3);  // top at 50 ms
    EXPECT_NEAR(s[600], -0.5f, 1e-3); // halfway down at 75 ms (the second half-period is negative)
}

TEST(SoundSynth, BadRecipesAreRefusedNamingTheValue) {
    const struct {
        const char* recipe;
        const char* message;
    } cases[] = {
        {R"([])", "/sounds/x: expected an object"},
        {R"({})", "/sounds/x/layers: expected a list of 1 to 16 layers"},
        {R"({"layers":[{"wave":"organ"}]})", "/sounds/x/layers/0/wave: expected \"sine\""},
        {R"({"layers":[{"gain":9}]})", "/sounds/x/layers/0/gain: expected a number in"},
        {R"({"layers":[{"notes":[[0,200,1]]}]})", "/sounds/x/layers/0/notes: expected up to 512"},
        {R"({"layers":[{"notes":[[0,60]]}]})", "/sounds/x/layers/0/notes: expected up to 512"},
        {R"({"length":100,"layers":[{}]})", "/sounds/x/length: expected a number in"},
        {R"({"music":1,"layers":[{}]})", "/sounds/x/music: expected true or false"},
    };
    for (const auto& c : cases) {
        SynthRecipe r;
        std::string error;
        EXPECT_FALSE(SoundSynth::Parse(nlohmann::json::parse(c.recipe), "/sounds/x", r, error)) << c.recipe;
        // rfind from position 0 matches only at the start, so a row may leave off the end of a
        // message but not its beginning.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST(GameSoundsFile, MakesEverySoundTheGameStarts) {
    Platform::Audio audio;
    std::string error;
    ASSERT_TRUE(audio.LoadSounds(Platform::Assets::Path("audio/sounds.json"), error)) << error;
    for (const char* name :
         {"pickup", "throw", "hit", "capture", "flag", "join", "tick", "win", "lose", "tap", "music"})
        EXPECT_TRUE(audio.HasSound(name)) << name;
}

TEST(Audio, CountsEveryStartOfAKnownSoundAlsoWithoutAnOutput) {
    Platform::Audio audio;
    std::string error;
    ASSERT_TRUE(audio.AddSound("beep", nlohmann::json::parse(R"({"layers":[{}]})"), error)) << error;
    ASSERT_TRUE(audio.AddSound("tune", nlohmann::json::parse(R"({"music":true,"layers":[{}]})"), error));
    // A name already taken is refused.
    EXPECT_FALSE(audio.AddSound("beep", nlohmann::json::parse(R"({"layers":[{}]})"), error));
    EXPECT_FALSE(audio.OutputOpen());
    EXPECT_TRUE(audio.Play("beep"));
    EXPECT_TRUE(audio.Play("beep", {0.5f, 2.0f, -1.0f}));
    EXPECT_FALSE(audio.Play("nothing"));
    // A loop starts once until it is stopped.
    EXPECT_TRUE(audio.StartLoop("tune"));
    // Starting a playing loop succeeds but is not a new start, which is why "tune" counts 1 below.
    EXPECT_TRUE(audio.StartLoop("tune"));
    EXPECT_TRUE(audio.LoopPlaying("tune"));
    audio.StopLoop("tune");
    EXPECT_FALSE(audio.LoopPlaying("tune"));
    EXPECT_EQ(audio.StartedCounts(), nlohmann::json::parse(R"({"beep":2,"tune":1})"));
    EXPECT_EQ(audio.StartedCount("nothing"), 0);
}

TEST(Audio, ABadRecipesFileIsRefusedWithOneMessage) {
    Platform::Audio audio;
    std::string error;
    EXPECT_FALSE(audio.LoadSounds(Platform::Assets::Path("audio/none-such.json"), error));
    // Searched for instead of compared whole, because the path before the file name depends on the
    // assets root.
    EXPECT_NE(error.find("none-such.json: expected a sound recipes file"), std::string::npos) << error;
    // On Linux a stream can open a folder and fails only when read, so this is a different case
    // from the missing file.
    EXPECT_FALSE(audio.LoadSounds(Platform::Assets::Path("audio"), error)); // a folder
}

} // namespace
