#pragma once
// Plugs the autopilot and the match report into the engine: with --autopilot the driver plays
// every frame in the input step (after the interface has read the pointer, so its joystick value
// is the one this frame's player motor reads); the "match" and "autopilot" sections of the run
// report are registered while the module exists.
//
// The match goes on behind its result panel, so the standings at exit may differ from the ones
// that decided the result. The module therefore keeps the standings of the frame in which a
// result panel first showed; the "match" section reports those ("standingsAt": "result") with
// the standings at exit under "final", or the standings at exit alone ("standingsAt": "exit")
// when no result was shown.
#include "autopilot/Driver.h"
#include "platform/core/Component.h"
#include "platform/core/EngineModule.h"
#include "platform/core/Ref.h"

#include <nlohmann/json.hpp>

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

    // The "match" section as the report will hold it.
    nlohmann::json MatchSection() const;

private:
    void WatchForResult();

    std::unique_ptr<Driver> driver_;
    Platform::Ref<Platform::Component> watchedMatch_;
    nlohmann::json atResult_;
    double resultTime_ = 0;
    int matchSection_ = 0;
    int autopilotSection_ = 0;
};

} // namespace Autopilot
