// The audio module opens the sound output and makes the sounds' samples with the shown frames,
// not with the steps of simulation: a browser frame that runs many steps before it is shown, or a
// headless run that shows none, does that work once a shown frame or never.
#include "platform/audio/AudioModule.h"
#include "DummyAudioDriver.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

int GameSoundCount() {
    std::ifstream in(Platform::Assets::Path("audio/sounds.json"));
    return static_cast<int>(nlohmann::json::parse(in).at("sounds").size());
}

TEST(AudioModule, TheOutputOpensOnTheSecondShownFrameHoweverManyStepsRanBefore) {
    DummyAudioDriver driver;
    Platform::Engine engine;
    Platform::AudioModule module(/*openOutput=*/true);
    engine.AddModule(module);
    Platform::Audio& audio = module.audio();

    // Steps alone (a headless run, or the steps before a frame is shown) open nothing and make
    // no samples, however many there are.
    for (int i = 0; i < 240; ++i)
        engine.Tick(kFrame);
    EXPECT_FALSE(audio.OutputOpen());
    EXPECT_EQ(audio.RenderedCount(), 0);

    // The first shown frame is not kept waiting; the second opens the output and starts the
    // sounds' making.
    engine.Render();
    EXPECT_FALSE(audio.OutputOpen());
    for (int i = 0; i < 119; ++i)
        engine.Tick(kFrame);
    EXPECT_FALSE(audio.OutputOpen());
    engine.Render();
    ASSERT_TRUE(audio.OutputOpen());
    EXPECT_EQ(audio.OutputName(), "dummy");

    // The background renderer makes every sound; the shown frames hand them to the mixer.
    const int all = GameSoundCount();
    for (int wait = 0; wait < 60000 && audio.RenderedCount() < all; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(audio.RenderedCount(), all);
    engine.Tick(kFrame);
    EXPECT_EQ(audio.mixer().ClipCount(), 0) << "a step hands nothing over";
    engine.Render();
    EXPECT_EQ(audio.mixer().ClipCount(), all);

    engine.RemoveModule(module);
}

TEST(AudioModule, AHeadlessModuleNeverOpensAnOutputEvenWhenFramesAreShown) {
    DummyAudioDriver driver;
    Platform::Engine engine;
    Platform::AudioModule module(/*openOutput=*/false);
    engine.AddModule(module);
    for (int i = 0; i < 5; ++i) {
        engine.Tick(kFrame);
        engine.Render();
    }
    EXPECT_FALSE(module.audio().OutputOpen());
    EXPECT_EQ(module.audio().RenderedCount(), 0);
    engine.RemoveModule(module);
}

} // namespace
