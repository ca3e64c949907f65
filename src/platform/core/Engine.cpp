/*
 * Drives the game frame by frame and swaps scenes between frames. Tick advances the shared Time
 * values first, so the modules, components, routines and delayed calls that run after it see the
 * same clock. A requested scene load waits until the frame's destructions are done, and its data
 * is prepared in full before the old scene is touched.
 */
#include "platform/core/Engine.h"

#include "platform/core/SceneLoader.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace Platform {

Engine::Engine()
    : previous_(current_), settings_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {
    // Made current before the scene is built, so code run by that construction can already reach
    // this engine. The initialiser list has saved the former one.
    current_ = this;
    Time::Reset();
    scene_ = std::make_unique<Scene>(*this);
    routines_.Reserve(1024);
    delayedCalls_.reserve(64);
}

Engine::~Engine() {
    // The engine stays current throughout the teardown, so objects being destroyed can still use
    // it. The former engine comes back only if no other has taken over.
    scene_->DestroyEverything();
    routines_.StopAll();
    scene_.reset();
    if (current_ == this)
        current_ = previous_;
}

const nlohmann::json& Engine::sceneSettings() const {
    return *settings_;
}

void Engine::AddModule(EngineModule& module) {
    if (std::find(modules_.begin(), modules_.end(), &module) == modules_.end())
        modules_.push_back(&module);
}

void Engine::RemoveModule(EngineModule& module) {
    std::erase(modules_, &module);
}

void Engine::Tick(float dt) {
    // Written as a negation so that NaN becomes 0 too, not just negative values.
    if (!(dt >= 0.0f))
        dt = 0.0f;
    const float scaled = dt * Time::effectiveTimeScale();
    Time::unscaledDeltaTime_ = dt;
    Time::deltaTime_ = scaled;
    Time::time_ += scaled;
    ++Time::frameCount_;

    // 1. input
    for (EngineModule* m : modules_)
        m->OnInput();

    // 2. physics steps
    if (Time::effectiveTimeScale() > 0.0f) {
        physicsAccumulator_ += scaled;
        const double step = Time::fixedDeltaTime_;
        int steps = 0;
        // With a step of 0.02, a 0.05 frame runs two steps and carries 0.01 over, a fraction of
        // 0.5. The tolerance lets a step run when rounding left the sum just short, which is why
        // the remainder may dip below zero and is clamped later.
        while (physicsAccumulator_ + 1e-9 >= step && steps < maxPhysicsSteps_) {
            physicsAccumulator_ -= step;
            ++steps;
            ++Time::fixedStepCount_;
            Time::inFixedStep_ = true;
            scene_->RunFixedUpdates();
            for (EngineModule* m : modules_)
                m->OnPhysicsStep(Time::fixedDeltaTime_);
            Time::inFixedStep_ = false;
        }
        if (steps == maxPhysicsSteps_ && physicsAccumulator_ >= step)
            physicsAccumulator_ = 0; // drop what a stall left over
        if (physicsAccumulator_ < 0)
            physicsAccumulator_ = 0;
        Time::fixedStepFraction_ = static_cast<float>(std::min(1.0, physicsAccumulator_ / step));
    }

    // 3. first frames
    scene_->RunStarts();
    // 4. every frame
    scene_->RunUpdates();
    // 5. routines and delayed calls
    routines_.ResumeReady(Time::frameCount_, Time::time_);
    RunDelayedCalls();
    scene_->RunDueDelayedDestroys(Time::time_);
    // 6. late
    scene_->RunLateUpdates();
    // 7. destructions, then a requested scene load
    scene_->ProcessDestructions();
    if (requestedScene_)
        FinishSceneLoad();
    // 8. rendering
    if (rendering_)
        Render();
}

void Engine::Render() {
    for (EngineModule* m : modules_)
        m->OnRender();
}

// Due in scaled time, so a paused game holds the call back. The shared life token can still be
// asked after the owner is gone.
void Engine::InvokeLater(Component& owner, std::function<void()> fn, float seconds) {
    delayedCalls_.push_back({owner.Life(), std::move(fn), Time::time_ + seconds, Time::frameCount_});
}

void Engine::RunDelayedCalls() {
    // Calls made now may arrange more calls; those wait for a later frame.
    const std::size_t n = delayedCalls_.size();
    bool ran = false;
    for (std::size_t i = 0; i < n; ++i) {
        DelayedCall& d = delayedCalls_[i];
        if (!d.fn || !d.owner->alive)
            continue;
        if (Time::frameCount_ > d.frame && Time::time_ + 1e-6 >= d.due) {
            // Moved out before the call, because fn may arrange another call and the growing
            // vector would leave `d` dangling.
            auto fn = std::move(d.fn);
            d.fn = nullptr;
            ran = true;
            fn();
        }
    }
    if (ran || !delayedCalls_.empty())
        std::erase_if(delayedCalls_, [](const DelayedCall& d) { return !d.fn || !d.owner->alive; });
}

bool Engine::LoadSceneNow(const std::string& name) {
    requestedScene_ = name;
    FinishSceneLoad();
    return lastLoadError_.empty();
}

void Engine::FinishSceneLoad() {
    // Copied before the reset destroys it. Resetting first keeps a request made during this load
    // for a later frame.
    const std::string name = *requestedScene_;
    requestedScene_.reset();
    SceneLoader loader(*this);
    lastLoadError_.clear();
    if (!loader.Prepare(name)) {
        lastLoadError_ = loader.error();
        std::fprintf(stderr, "%s\n", lastLoadError_.c_str());
        onLoadFailed.Call(lastLoadError_);
        return;
    }
    scene_->UnloadForSceneChange();
    std::erase_if(delayedCalls_, [](const DelayedCall& d) { return !d.owner->alive; });
    *settings_ = loader.settings();
    sceneName_ = name;
    scene_->name_ = name;
    // Time left from the old scene must not step the new one.
    physicsAccumulator_ = 0;
    loader.ApplySettings();
    for (EngineModule* m : modules_)
        m->OnSceneSettings(*settings_);
    loader.Create();
    for (EngineModule* m : modules_)
        m->OnSceneLoaded();
}

} // namespace Platform
