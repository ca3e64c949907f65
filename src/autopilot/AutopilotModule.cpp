/*
 * Watches for the end of a match and builds the two report sections on request. OnInput first
 * looks for a result panel and then lets the driver act, so the snapshot of the standings is taken
 * before the driver's step of that frame. A null atResult_ means that no result has been seen yet,
 * and watchedMatch_ tells which match a snapshot belongs to. The section callbacks capture this
 * module, so the destructor has to unregister both.
 */
#include "autopilot/AutopilotModule.h"

#include "autopilot/MatchReport.h"
#include "match/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/RunReport.h"
#include "platform/core/Time.h"
#include "presentation/LosePanel.h"

#include <nlohmann/json.hpp>

namespace Autopilot {

AutopilotModule::AutopilotModule(bool drive, Driver::Tuning tuning) {
    if (drive)
        driver_ = std::make_unique<Driver>(tuning);
    matchSection_ = Platform::RunReport::AddSection("match", [this] { return MatchSection(); });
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
    WatchForResult();
    if (driver_)
        driver_->Step(Platform::Time::deltaTime());
}

void AutopilotModule::WatchForResult() {
    GameManager* match = GameManager::instance.Get();
    if (watchedMatch_.Get() != match) {
        // A new match (another scene, or the same one reloaded) starts without a result.
        watchedMatch_ = match;
        atResult_ = nullptr;
    }
    // Once filled, atResult_ is not collected again, so later frames behind the panel cannot
    // overwrite the deciding standings.
    if (!match || !atResult_.is_null())
        return;
    const bool shown = (match->winPanel && match->winPanel->activeInHierarchy()) ||
                       (match->losePanel && match->losePanel->gameObject().activeInHierarchy());
    if (shown) {
        atResult_ = MatchReport::Collect();
        resultTime_ = Platform::Time::timeAsDouble();
    }
}

nlohmann::json AutopilotModule::MatchSection() const {
    nlohmann::json now = MatchReport::Collect();
    // The report may be asked for after a match has been replaced but before OnInput has noticed;
    // a snapshot of the old match must not be reported as the new one's result. With no match at
    // all the test is false too, and the live standings are used.
    const bool sameMatch = watchedMatch_ && watchedMatch_.Get() == GameManager::instance.Get();
    if (atResult_.is_null() || !sameMatch) {
        now["standingsAt"] = "exit";
        return now;
    }
    nlohmann::json j = atResult_;
    j["standingsAt"] = "result";
    j["gameTimeAtResult"] = resultTime_;
    // Only these two keys are taken from the live standings; the top level of the section keeps
    // the values of the snapshot.
    j["final"] = {{"contestants", now["contestants"]}, {"playerRank", now["playerRank"]}};
    MatchReport::AddLiveState(j);
    return j;
}

} // namespace Autopilot

// After the interface (110), so the driver's joystick value joins the pointer's.
TT_ENGINE_MODULE(Autopilot, 120,
                 [](const Platform::ModuleOptions&) -> std::unique_ptr<Platform::EngineModule> {
                     return std::make_unique<Autopilot::AutopilotModule>(
                         Platform::LaunchOptions::Current().autopilot);
                 });
