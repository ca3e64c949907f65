#pragma once
// Makes the game's sounds from short recipes (assets/audio/sounds.json) instead of recorded
// samples. A sound is a sum of layers; a layer is a waveform played as one tone or as a list of
// notes, each note shaped by a linear attack and release, its frequency gliding exponentially from
// `from` to `to` over the note. Noise comes from a fixed generator, so a sound is the same on
// every run and machine.
//
//   "hit": { "maxVoices": 6, "length": 0.25,
//            "layers": [ { "wave": "noise", "gain": 0.4, "duration": 0.12, "attack": 0.002,
//                          "release": 0.1, "from": 1, "to": 1 },
//                        { "wave": "sine", "gain": 0.5, "from": 520, "to": 180, "duration": 0.16 } ] }
//
// A layer with "notes" plays [start beat, MIDI note, length in beats] triples at "beat" seconds a
// beat (its from/to are then ignored; "glide" bends every note by that many semitones). "start"
// delays a layer (seconds). "length" fixes the sound's length (a loop's period); without it the
// sound ends with its last layer. Waves: sine, triangle, square, saw, noise (for noise, "from" is
// the sample-and-hold rate in Hz; 0 or less: white noise).
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace Platform {

struct SynthNote {
    float startBeat = 0;
    float midi = 69;
    float lengthBeats = 1;
};

struct SynthLayer {
    enum class Wave { Sine, Triangle, Square, Saw, Noise };
    Wave wave = Wave::Sine;
    float gain = 0.5f;
    float start = 0;       // seconds
    float duration = 0.2f; // seconds, for a single tone
    float attack = 0.005f;
    float release = 0.05f;
    float from = 440;
    float to = 440;
    float beat = 0.25f;
    float glide = 0;
    std::vector<SynthNote> notes;
};

struct SynthRecipe {
    std::vector<SynthLayer> layers;
    float length = 0; // 0: up to the end of the last layer
    float gain = 1;
    int maxVoices = 4;
    bool music = false;
};

class SoundSynth {
public:
    // Reads one recipe; false with a message naming the bad value (relative to `where`).
    static bool Parse(const nlohmann::json& j, const std::string& where, SynthRecipe& out,
                      std::string& error);
    // Renders a recipe at `sampleRate` samples a second (mono, at most 30 s).
    static std::vector<float> Render(const SynthRecipe& recipe, int sampleRate);
};

} // namespace Platform
