#pragma once
// The main scene with every module, started headless on a phone-shaped screen (720 x 1280) with
// seed 7 and an in-memory settings store, one frame stepped.
#include "match/MatchTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace MatchTest {

struct MainScene {
    static constexpr float kFrame = 1.0f / 60.0f;

    SettingsScope settings;
    RecordingAnalytics analytics;
    Platform::Engine engine;
    std::vector<std::unique_ptr<Platform::EngineModule>> modules;

    MainScene() {
        Platform::LaunchOptions::Set({});
        Platform::Input::Reset();
        Platform::Input::SetScreenSize({720, 1280});
        Platform::Random::InitState(7);
        modules = Platform::ModuleRegistry::CreateAll({.headless = true});
        for (auto& m : modules)
            engine.AddModule(*m);
        EXPECT_TRUE(engine.LoadSceneNow("Main")) << engine.lastLoadError();
        engine.Tick(kFrame);
    }
    ~MainScene() {
        engine.scene().DestroyEverything();
        for (auto& m : modules)
            engine.RemoveModule(*m);
        Platform::Input::Reset();
    }
    MainScene(const MainScene&) = delete;
    MainScene& operator=(const MainScene&) = delete;

    // `n` frames.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Tick(kFrame);
    }
    // One frame with the pointer held (or not) at `p`, in pixels from the lower-left corner.
    void Pointer(bool held, Platform::Vec2 p) {
        Platform::Input::BeginFrame();
        Platform::Input::SetPointer(held, p);
        engine.Tick(kFrame);
    }
};

} // namespace MatchTest
