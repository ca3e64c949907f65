#pragma once
// Plugs the autopilot and the match report into the engine: with --autopilot the driver plays
// every frame in the input step (after the interface has read the pointer, so its joystick value
// is the one this frame's player motor reads); the "match" and "autopilot" sections of the run
// report are registered while the module exists.
#include "autopilot/Driver.h"
#include "platform/core/EngineModule.h"

#include <memory>

namespace Autopilot {

class AutopilotModule : public Platform::EngineModule {
public:
    // Drives the game only when `drive` is set; the report sections are there either way.
    explicit AutopilotModule(bool drive, Driver::Tuning tuning = {});
    ~AutopilotModule() override;
    AutopilotModule(const AutopilotModule&) = delete;
    AutopilotModule& operator=(const AutopilotModule&) = delete;

    const char* ModuleName() const override { return "Autopilot"; }
    void OnInput() override;

    // Null when not driving.
    const Driver* driver() const { return driver_.get(); }

private:
    std::unique_ptr<Driver> driver_;
    int matchSection_ = 0;
    int autopilotSection_ = 0;
};

} // namespace Autopilot
