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
// Samples are made from the recipes only where they can be heard: never while there is no output
// (headless runs count their sounds without making any), otherwise by a background renderer that
// the audio module starts after the first frame (StartBackgroundRendering), and a sound played
// before its turn is made at once on the playing thread, so it is never late. Rendering repeats
// exactly (the noise generator is fixed), so where and when a sound is made changes nothing.
//
// With no Audio set (tests that build their own engine), Current() is a silent, empty instance.
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/SoundSynth.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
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

    // Makes the samples of every sound not made yet, one after another, off the game thread (in
    // the browser, which runs one thread, RenderNext does it a sound at a time instead). Call once
    // the output is open; a second call does nothing.
    void StartBackgroundRendering();
    // Makes the next sound not made yet on the calling thread; false when none is left.
    bool RenderNext();
    // Game thread, once a frame: hands the sounds made meanwhile to the mixer.
    void HandOverRendered();
    // Sounds whose samples exist (made, being handed over or handed over).
    int RenderedCount() const;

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
    // Game thread: the mixer's clip of sound `id`, making its samples now if they are not made
    // yet (or waiting for the background renderer that is making them); -1 if the mixer is full.
    int ClipOf(int id);
    void HandOver(int id);

    struct Sound {
        std::string name;
        int clip = -1; // the mixer's clip, once the samples are made and handed over
        bool music = false;
        bool looping = false;
        long long started = 0;
    };
    // A sound's recipe and, once made, its samples. The state moves Waiting -> Rendering (claimed
    // by one thread) -> Rendered -> HandedOver (game thread, the samples moved to the mixer).
    enum RenderState : int { Waiting, Rendering, Rendered, HandedOver };
    struct Render {
        SynthRecipe recipe;
        std::vector<float> samples;
        std::atomic<int> state{Waiting};
    };
    AudioMixer mixer_;
    AudioDevice device_;
    std::vector<Sound> sounds_;
    // One slot a sound (same index), published to the renderer by renderCount_.
    std::unique_ptr<Render[]> renders_;
    std::atomic<int> renderCount_{0};
    std::atomic<bool> stopRendering_{false};
    struct Renderer;
    std::unique_ptr<Renderer> renderer_;
    int handedOver_ = 0;
    bool saidSilent_ = false;
};

} // namespace Platform
