#pragma once
// A facility plugged into the engine (physics, navigation, rendering, input). The engine calls
// these hooks from Engine::Tick and around scene loads; modules are called in the order added.
#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Platform {

class SceneErrors;

class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual const char* ModuleName() const = 0;
    // Checks this module's part of a scene's "settings" before anything of the scene is created.
    virtual void ValidateSettings(const nlohmann::json& /*settings*/, SceneErrors& /*errors*/) {}
    // The old scene's objects are gone; the new scene's are about to be created.
    virtual void OnSceneSettings(const nlohmann::json& /*settings*/) {}
    // After every object of a freshly loaded scene exists and has been woken.
    virtual void OnSceneLoaded() {}
    // Step 1 of the frame.
    virtual void OnInput() {}
    // Step 2, once per physics step, after the components' FixedUpdate calls.
    virtual void OnPhysicsStep(float /*fixedDeltaTime*/) {}
    // Step 8 (windowed runs only; headless runs never call it).
    virtual void OnRender() {}
};

} // namespace Platform
