#pragma once
// The services module (order 20): see ServicesModule.cpp. Tests add one to their engine.
#include "platform/core/EngineModule.h"

namespace Platform {

class ServicesModule : public EngineModule {
public:
    ServicesModule() = default;
    ~ServicesModule() override;
    const char* ModuleName() const override { return "Services"; }
    void OnInput() override;
};

} // namespace Platform
