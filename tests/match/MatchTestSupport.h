#pragma once
// Stand-ins for the match-flow tests: a fresh in-memory settings store, analytics and
// social-network clients that record what the game asks of them, a temporary assets folder, a
// contestant that counts its activations, and a guard that puts the time scale back to 1. Each installs
// itself for its own lifetime only.
#include "contestants/Contestant.h"
#include "platform/core/Assets.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/Time.h"
#include "platform/services/Analytics.h"
#include "platform/services/SocialClient.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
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

// A temporary assets folder, in use for its lifetime: scene files written by the test, or copied
// from the real assets.
struct TempAssets {
    std::filesystem::path root;
    std::filesystem::path previous = Platform::Assets::Root();
    TempAssets() {
        static int n = 0;
        root = std::filesystem::temp_directory_path() /
               ("towertint-match-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::create_directories(root / "scenes");
        Platform::Assets::SetRoot(root);
    }
    ~TempAssets() {
        Platform::Assets::SetRoot(previous);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void WriteScene(const std::string& name, const std::string& text) const {
        std::ofstream(root / "scenes" / (name + ".json")) << text;
    }
    void CopyRealScene(const std::string& name) const {
        std::filesystem::copy_file(previous / "scenes" / (name + ".json"),
                                   root / "scenes" / (name + ".json"));
    }
};

// A contestant that only counts its activations.
class CountingContestant : public Gameplay::ContestantBase::Contestant {
public:
    int activations = 0;
    void Activate() override { ++activations; }
};

struct TimeScaleGuard {
    ~TimeScaleGuard() { Platform::Time::SetTimeScale(1.0f); }
};

} // namespace MatchTest
