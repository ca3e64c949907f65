// A whole autopilot match of the main scene with the sound output open on SDL's dummy driver (its
// callback mixes on SDL's audio thread while the match plays): every sound the match starts is
// counted per kind, and the counts agree with what happened (one hit per bullet that met its
// floor, one capture per floor that changed owner, one pickup per collected pickup, one join per
// character that joined a crowd), and the run report shows them.
#include "DummyAudioDriver.h"
#include "autopilot/AutopilotModule.h"
#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "map/Floor.h"
#include "match/GameManager.h"
#include "match/MatchTestSupport.h"
#include "platform/audio/AudioModule.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "platform/core/RunReport.h"
#include "platform/core/Time.h"
#include "presentation/LosePanel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrameLimit = 60 * 200;

TEST(SoundScenario, AWholeMatchStartsOneSoundPerHappeningAndReportsTheCounts) {
    DummyAudioDriver driver;
    MatchTest::SettingsScope settings;
    MatchTest::RecordingAnalytics analytics;
    Platform::LaunchOptions options;
    options.autopilot = true;
    Platform::LaunchOptions::Set(options);
    Platform::LaunchOptions::ClearExitRequest();
    Platform::Random::InitState(7);
    Platform::Engine engine;
    auto modules = Platform::ModuleRegistry::CreateAll({.headless = true});
    Platform::AudioModule* audioModule = nullptr;
    for (auto& m : modules) {
        engine.AddModule(*m);
        if (auto* a = dynamic_cast<Platform::AudioModule*>(m.get()))
            audioModule = a;
    }
    ASSERT_NE(audioModule, nullptr);
    Platform::Audio& audio = audioModule->audio();
    ASSERT_TRUE(audio.OpenOutput());
    EXPECT_EQ(audio.OutputName(), "dummy");

    int hits = 0, captures = 0, pickups = 0;
    const auto floorSub =
        Gameplay::MapBase::Buildings::Floor::onFloorCaptured.Subscribe([&](int old, int now) {
            ++hits;
            captures += old != now ? 1 : 0;
        });
    ASSERT_TRUE(engine.LoadSceneNow("Main")) << engine.lastLoadError();
    engine.Tick(kFrame);
    auto* roster = Gameplay::ContestantBase::ContestantManager::instance.Get();
    ASSERT_NE(roster, nullptr);
    for (const auto& c : roster->contestans)
        c->AmmoCollected.Subscribe([&](Gameplay::ContestantBase::Contestant&) { ++pickups; });

    bool resultShown = false;
    for (int frame = 0; frame < kFrameLimit && !Platform::LaunchOptions::ExitRequested(); ++frame) {
        engine.Tick(kFrame);
        const GameManager* match = GameManager::instance.Get();
        if (match && ((match->winPanel && match->winPanel->activeInHierarchy()) ||
                      (match->losePanel && match->losePanel->gameObject().activeInHierarchy())))
            resultShown = true;
    }
    Gameplay::MapBase::Buildings::Floor::onFloorCaptured.Unsubscribe(floorSub);
    ASSERT_TRUE(resultShown);
    // The output's thread has been mixing meanwhile.
    EXPECT_GT(audio.mixer().MixedFrames(), 0);

    std::size_t joins = 0;
    for (const auto& c : roster->contestans)
        joins += c->JoinedRagdolls().size();
    ASSERT_GT(hits, 50);
    ASSERT_GT(joins, 0u);
    EXPECT_EQ(audio.StartedCount("hit"), hits);
    EXPECT_EQ(audio.StartedCount("capture"), captures);
    EXPECT_EQ(audio.StartedCount("pickup"), pickups);
    EXPECT_EQ(audio.StartedCount("join"), static_cast<long long>(joins));
    // Every hit was thrown; some throws may still fly or have missed at the end.
    EXPECT_GE(audio.StartedCount("throw"), hits);
    EXPECT_GE(audio.StartedCount("flag"), 1);
    EXPECT_EQ(audio.StartedCount("tick"), 5);
    EXPECT_EQ(audio.StartedCount("win") + audio.StartedCount("lose"), 1);
    EXPECT_EQ(audio.StartedCount("music"), 1);
    EXPECT_FALSE(audio.LoopPlaying("music")); // stopped at the result
    EXPECT_GE(audio.StartedCount("tap"), 1);  // the start control

    const nlohmann::json report =
        Platform::RunReport::Build("Main", 1, Platform::Time::timeAsDouble(), false);
    ASSERT_TRUE(report.contains("sounds"));
    EXPECT_EQ(report["sounds"]["output"], "dummy");
    EXPECT_EQ(report["sounds"]["started"], audio.StartedCounts());
    EXPECT_EQ(report["sounds"]["started"]["hit"], hits);

    engine.scene().DestroyEverything();
    for (auto& m : modules)
        engine.RemoveModule(*m);
    Platform::LaunchOptions::Set({});
    Platform::LaunchOptions::ClearExitRequest();
    Platform::Input::Reset();
}

} // namespace
