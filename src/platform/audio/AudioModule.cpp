#include "platform/audio/AudioModule.h"

#include "platform/core/AppEvents.h"
#include "platform/core/Assets.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/RunReport.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/Time.h"

#include <cstdio>
#include <filesystem>

namespace Platform {

AudioModule::AudioModule(bool openOutput) {
    // An assets folder without sounds (a test's) plays none; a bad recipes file is said once.
    std::string error;
    const std::filesystem::path recipes = Assets::Path("audio/sounds.json");
    std::error_code ec;
    if (std::filesystem::exists(recipes, ec) && !audio_.LoadSounds(recipes, error))
        std::fprintf(stderr, "towertint: %s; playing without those sounds\n", error.c_str());
    audio_.ApplySettings();
    settingsSeen_ = SettingsStore::ChangeCount();
    // The output opens on the second frame: nothing sounds before the first one is shown.
    wantOutput_ = openOutput;
    Audio::SetCurrent(&audio_);
    visibility_ = AppEvents::VisibilityChanged().Subscribe([this](bool shown) { shown_ = shown; });
    section_ = RunReport::AddSection("sounds", [this] {
        nlohmann::json j;
        j["output"] = audio_.OutputName();
        j["effects"] = Audio::EffectsEnabled();
        j["music"] = Audio::MusicEnabled();
        j["started"] = audio_.StartedCounts();
        j["dropped"] = audio_.mixer().DroppedVoices();
        return j;
    });
}

AudioModule::~AudioModule() {
    RunReport::RemoveSection(section_);
    AppEvents::VisibilityChanged().Unsubscribe(visibility_);
    Audio::SetCurrent(nullptr);
    audio_.CloseOutput();
}

void AudioModule::OnInput() {
    audio_.SetHeld(!shown_ || Time::effectiveTimeScale() == 0.0f);
    // The switches may have been flipped anywhere (the settings card writes the store); they are
    // read again only when some setting changed.
    if (const std::uint64_t changes = SettingsStore::ChangeCount(); changes != settingsSeen_) {
        settingsSeen_ = changes;
        audio_.ApplySettings();
    }
}

void AudioModule::OnRender() {
    // From the second shown frame on (the first has been shown), sounds are made while there is
    // an output to hear them; those made meanwhile go to the mixer here.
    if (frames_ < 2)
        ++frames_;
    if (frames_ >= 2 && wantOutput_) {
        wantOutput_ = false;
        audio_.OpenOutput();
    }
    if (frames_ >= 2 && audio_.OutputOpen()) {
        audio_.StartBackgroundRendering();
#ifdef __EMSCRIPTEN__
        audio_.RenderNext(); // one thread: one sound a shown frame
#endif
        audio_.HandOverRendered();
    }
}

TT_ENGINE_MODULE(Audio, 25, [](const ModuleOptions& options) -> std::unique_ptr<EngineModule> {
    return std::make_unique<AudioModule>(!options.headless);
});

} // namespace Platform
