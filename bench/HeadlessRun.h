#pragma once
// A seeded headless run of a scene, set up as the program's headless runs are (modules from the
// registry, bones written only where game code reads them), with the physics module wrapped in
// `Physics` (a WrappedModule that measures around the step). Global state it sets (settings
// store, launch options, pose mode, input) is put back when it goes.
#include "match/GameManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/EngineModule.h"
#include "platform/core/Input.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "platform/core/SettingsStore.h"
#include "platform/physics/PhysicsWorld.h"
#include "presentation/LosePanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

template <class Physics> struct HeadlessRun {
    Platform::SettingsStore store{{}};
    Platform::Engine engine;
    std::vector<std::unique_ptr<Platform::EngineModule>> modules;
    std::unique_ptr<Physics> physics;
    bool loaded = false;

    HeadlessRun(const std::string& scene, bool autopilot, std::uint64_t seed) {
        Platform::SettingsStore::SetCurrent(&store);
        Platform::LaunchOptions options;
        options.autopilot = autopilot;
        Platform::LaunchOptions::Set(options);
        Platform::LaunchOptions::ClearExitRequest();
        Platform::Random::InitState(seed);
        // As the program's headless runs: bones are written only where game code reads them.
        Platform::Animator::SetPoseMode(Platform::Animator::PoseMode::WhenRead);
        modules = Platform::ModuleRegistry::CreateAll({.headless = true});
        for (auto& m : modules) {
            if (dynamic_cast<Platform::PhysicsWorld*>(m.get())) {
                physics = std::make_unique<Physics>(*m);
                engine.AddModule(*physics);
            } else {
                engine.AddModule(*m);
            }
        }
        loaded = engine.LoadSceneNow(scene);
    }
    ~HeadlessRun() {
        engine.scene().DestroyEverything();
        for (auto& m : modules)
            engine.RemoveModule(*m);
        if (physics)
            engine.RemoveModule(*physics);
        Platform::LaunchOptions::Set({});
        Platform::LaunchOptions::ClearExitRequest();
        Platform::Input::Reset();
        Platform::SettingsStore::SetCurrent(nullptr);
        Platform::Animator::SetPoseMode(Platform::Animator::PoseMode::EveryFrame);
    }
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    bool ResultShown() const {
        const GameManager* g = GameManager::instance.Get();
        return g && ((g->winPanel && g->winPanel->activeSelf()) ||
                     (g->losePanel && g->losePanel->gameObject().activeSelf()));
    }
};
