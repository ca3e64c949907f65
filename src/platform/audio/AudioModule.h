#pragma once
// The audio module (order 25): makes the game's sounds from assets/audio/sounds.json, installs
// itself as Audio::Current(), and every frame (step 1) holds the output while the game is hidden
// or its time is stopped (paused). The sound settings are read again in the first frame after any
// setting changed, so a switch flipped on the settings card is heard at once.
// The sound output and the sounds' samples go with the shown frames (step 8, windowed runs
// only), not with the steps of simulation: a frame that runs several steps before it is shown
// opens the output or makes a sound once, and neither is timed as simulation. The output opens on
// the second shown frame, so the first is not kept waiting (headless runs step faster than real
// time and stay silent, but still count what they play). The sounds' samples are made after the
// first frame, in the background (on the browser's one thread, one sound a shown frame), and
// only while there is an output (see Audio.h): the first frame does not wait for them and a
// headless run never makes them. The run report's section:
//
//   "sounds": { "output": "pulseaudio" | "dummy" | "none", "effects": true, "music": true,
//               "started": { "hit": 212, "throw": 230, ... }, "dropped": 3 }
#include "platform/audio/Audio.h"
#include "platform/core/Callback.h"
#include "platform/core/EngineModule.h"

#include <cstdint>

namespace Platform {

class AudioModule : public EngineModule {
public:
    explicit AudioModule(bool openOutput);
    ~AudioModule() override;
    const char* ModuleName() const override { return "Audio"; }
    void OnInput() override;
    void OnRender() override;

    Audio& audio() { return audio_; }

private:
    Audio audio_;
    bool shown_ = true;
    // The settings store's change count when the switches were last applied.
    std::uint64_t settingsSeen_ = 0;
    Callback<bool>::Id visibility_{};
    int frames_ = 0;          // shown frames, counted up to 2
    bool wantOutput_ = false; // a windowed run's output, opened on the second shown frame
    int section_ = 0;
};

} // namespace Platform
