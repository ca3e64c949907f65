#pragma once
// The game's sound: named sounds made from the recipes in assets/audio/sounds.json (SoundSynth),
// played by the mixer (AudioMixer) through the sound output (AudioDevice).
//
// Game code calls Audio::Current().Play("hit", {volume, pitch, pan}) on the main thread; a sound
// that does not exist plays nothing. Every start is counted per sound, also while the output is
// silent (headless runs, no device, effects turned off), so a run report shows which sounds a
// match asked for. Music is a looped sound on the music bus, started and stopped by name.
//
// Settings keys (int, default 1; 0 turns it off): "soundEffectsEnabled" and "musicEnabled". Held
// (SetHeld) the whole output is silent and stands still; the audio module holds it while the game
// is hidden or its time is stopped (paused).
//
// With no Audio set (tests that build their own engine), Current() is a silent, empty instance.
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioMixer.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct SoundParams {
    float volume = 1;
    float pitch = 1;
    float pan = 0; // -1 left .. 1 right
};

class Audio {
public:
    static constexpr const char* kEffectsKey = "soundEffectsEnabled";
    static constexpr const char* kMusicKey = "musicEnabled";
    static constexpr int kSampleRate = 48000;

    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Makes every sound of a recipes file ({ "sounds": { "<name>": recipe, ... } }). False with one
    // message naming the file and the bad value; the sounds made before stay.
    bool LoadSounds(const std::filesystem::path& file, std::string& error);
    bool AddSound(const std::string& name, const nlohmann::json& recipe, std::string& error);
    bool HasSound(std::string_view name) const { return SoundId(name) >= 0; }

    // Starts one voice of an effect (or of a music sound, once). False when the sound is unknown.
    bool Play(std::string_view name, const SoundParams& params = {});
    // Starts a looped sound unless it already plays; StopLoop ends it.
    bool StartLoop(std::string_view name, float volume = 1);
    void StopLoop(std::string_view name);
    bool LoopPlaying(std::string_view name) const;

    // Times each sound has been started (0 for unknown names).
    long long StartedCount(std::string_view name) const;
    // { "<name>": count, ... } of every sound started at least once.
    nlohmann::json StartedCounts() const;

    // The output. Open says once on stderr when there is none (the game stays silent).
    bool OpenOutput();
    void CloseOutput();
    bool OutputOpen() const { return device_.IsOpen(); }
    // The audio driver, or "none".
    std::string OutputName() const;

    void SetHeld(bool held) { mixer_.SetHeld(held); }
    bool Held() const { return mixer_.Held(); }
    // Reads both settings keys and sets the buses' gains (call after the settings change).
    void ApplySettings();

    static bool EffectsEnabled();
    static void SetEffectsEnabled(bool enabled);
    static bool MusicEnabled();
    static void SetMusicEnabled(bool enabled);

    AudioMixer& mixer() { return mixer_; }

    static Audio& Current();
    // The app's instance (none: back to the silent one). The caller keeps ownership.
    static void SetCurrent(Audio* audio);

private:
    int SoundId(std::string_view name) const;

    struct Sound {
        std::string name;
        int clip = -1;
        bool music = false;
        bool looping = false;
        long long started = 0;
    };
    AudioMixer mixer_;
    AudioDevice device_;
    std::vector<Sound> sounds_;
    bool saidSilent_ = false;
};

} // namespace Platform
