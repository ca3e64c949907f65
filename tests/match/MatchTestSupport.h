#pragma once
// Stand-ins for the match-flow tests: a fresh in-memory settings store, analytics and
// social-network clients that record what the game asks of them, and a guard that puts the time
// scale back to 1. Each installs itself for its own lifetime only.
#include "platform/core/SettingsStore.h"
#include "platform/core/Time.h"
#include "platform/services/Analytics.h"
#include "platform/services/SocialClient.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace MatchTest {

struct SettingsScope {
    Platform::SettingsStore store{{}};
    SettingsScope() { Platform::SettingsStore::SetCurrent(&store); }
    ~SettingsScope() { Platform::SettingsStore::SetCurrent(nullptr); }
};

class RecordingAnalytics : public Platform::AnalyticsClient {
public:
    RecordingAnalytics() { SetCurrent(this); }
    ~RecordingAnalytics() override { SetCurrent(nullptr); }

    void Initialize() override { ++initializeCalls; }
    bool IsInitialized() const override { return initializeCalls > 0; }
    void ProgressionEvent(Platform::ProgressionStatus status, std::string_view name) override {
        progressions.emplace_back(status, std::string(name));
    }

    int initializeCalls = 0;
    std::vector<std::pair<Platform::ProgressionStatus, std::string>> progressions;
};

class RecordingSocial : public Platform::SocialClient {
public:
    RecordingSocial() { SetCurrent(this); }
    ~RecordingSocial() override { SetCurrent(nullptr); }

    bool IsInitialized() const override { return initialized; }
    void Initialize(std::function<void()> onInitComplete, std::function<void(bool)> onHideOrShow) override {
        ++initializeCalls;
        initComplete = std::move(onInitComplete);
        hideOrShow = std::move(onHideOrShow);
    }
    void ActivateApp() override { ++activations; }

    bool initialized = false;
    int initializeCalls = 0;
    int activations = 0;
    std::function<void()> initComplete;
    std::function<void(bool)> hideOrShow;
};

struct TimeScaleGuard {
    ~TimeScaleGuard() { Platform::Time::SetTimeScale(1.0f); }
};

} // namespace MatchTest
