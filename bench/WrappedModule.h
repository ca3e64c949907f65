#pragma once
// An engine module standing in for another, passing every hook on to it unchanged. A benchmark
// or test derives from it to measure around one hook (the physics step, say): its override does
// the measuring and calls the wrapped module's hook itself.
#include "platform/core/EngineModule.h"

class WrappedModule : public Platform::EngineModule {
public:
    explicit WrappedModule(Platform::EngineModule& inner) : inner_(inner) {}
    const char* ModuleName() const override { return inner_.ModuleName(); }
    void ValidateSettings(const nlohmann::json& s, Platform::SceneErrors& e) override {
        inner_.ValidateSettings(s, e);
    }
    void OnSceneSettings(const nlohmann::json& s) override { inner_.OnSceneSettings(s); }
    void OnSceneLoaded() override { inner_.OnSceneLoaded(); }
    void OnInput() override { inner_.OnInput(); }
    void OnPhysicsStep(float dt) override { inner_.OnPhysicsStep(dt); }
    void OnRender() override { inner_.OnRender(); }

protected:
    Platform::EngineModule& inner_;
};
