#include "autopilot/AutopilotModule.h"

#include "autopilot/MatchReport.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/RunReport.h"
#include "platform/core/Time.h"

#include <nlohmann/json.hpp>

namespace Autopilot {

AutopilotModule::AutopilotModule(bool drive, Driver::Tuning tuning) {
    if (drive)
        driver_ = std::make_unique<Driver>(tuning);
    matchSection_ = Platform::RunReport::AddSection("match", &MatchReport::Collect);
    autopilotSection_ = Platform::RunReport::AddSection("autopilot", [this] {
        if (!driver_)
            return nlohmann::json{{"active", false}};
        nlohmann::json j = driver_->Describe();
        j["active"] = true;
        return j;
    });
}

AutopilotModule::~AutopilotModule() {
    Platform::RunReport::RemoveSection(matchSection_);
    Platform::RunReport::RemoveSection(autopilotSection_);
}

void AutopilotModule::OnInput() {
    if (driver_)
        driver_->Step(Platform::Time::deltaTime());
}

} // namespace Autopilot

// After the interface (110), so the driver's joystick value joins the pointer's.
TT_ENGINE_MODULE(Autopilot, 120,
                 [](const Platform::ModuleOptions&) -> std::unique_ptr<Platform::EngineModule> {
                     return std::make_unique<Autopilot::AutopilotModule>(
                         Platform::LaunchOptions::Current().autopilot);
                 });
