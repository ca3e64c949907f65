/*
 * Reads sound recipes from JSON and renders them to mono samples. Parse checks each value's type
 * and range and reports the first bad one by its path; Render relies on those ranges for sensible
 * sizes and pitches. Render fixes the buffer length first, then has AddTone add each layer's
 * single tone or its notes on top of what is already there, and clamps the sum last. One noise
 * generator is passed through all tones of a render, so the same recipe and rate give the same
 * samples, while reordering noise layers changes them.
 */
#include "platform/audio/SoundSynth.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Platform {

namespace {

constexpr float kMaxSeconds = 30.0f;

// A missing key succeeds and leaves `out` alone, so the caller's default stands. The bounds are
// inclusive.
bool ReadNumber(const nlohmann::json& j, const char* key, float lo, float hi, float& out,
                const std::string& where, std::string& error) {
    if (!j.contains(key))
        return true;
    const nlohmann::json& v = j.at(key);
    // The type test must come first: get<double>() throws on a string or an object.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
        error = where + "/" + key + ": expected a number in " + std::to_string(lo) + ".." +
                std::to_string(hi) + ", got " + v.dump();
        return false;
    }
    out = v.get<float>();
    return true;
}

bool ReadWave(const nlohmann::json& j, SynthLayer::Wave& out, const std::string& where, std::string& error) {
    if (!j.contains("wave"))
        return true;
    static const std::pair<const char*, SynthLayer::Wave> kWaves[] = {
        {"sine", SynthLayer::Wave::Sine},
        {"triangle", SynthLayer::Wave::Triangle},
        {"square", SynthLayer::Wave::Square},
        {"saw", SynthLayer::Wave::Saw},
        {"noise", SynthLayer::Wave::Noise}};
    const nlohmann::json& v = j.at("wave");
    if (v.is_string())
        for (const auto& [name, wave] : kWaves)
            if (v.get<std::string>() == name) {
                out = wave;
                return true;
            }
    error =
        where + "/wave: expected \"sine\", \"triangle\", \"square\", \"saw\" or \"noise\", got " + v.dump();
    return false;
}

// A fixed generator (xorshift32) in -1..1.
struct Noise {
    // Must not be zero: xorshift maps zero to itself and would give the same value for good.
    std::uint32_t state = 0x9E3779B9u;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing by 2^31 brings the state to 0..2, and subtracting 1 centres it.
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// Phase counts cycles, not radians, and only its fraction matters. The triangle runs from -1 at 0
// through 0 at 0.25 to 1 at 0.5 and back.
float Oscillator(SynthLayer::Wave wave, double phase) {
    const double p = phase - std::floor(phase);
    switch (wave) {
    case SynthLayer::Wave::Sine:
        return static_cast<float>(std::sin(2.0 * std::numbers::pi * p));
    case SynthLayer::Wave::Triangle:
        return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
    case SynthLayer::Wave::Square:
        return p < 0.5 ? 1.0f : -1.0f;
    case SynthLayer::Wave::Saw:
        return static_cast<float>(2.0 * p - 1.0);
    case SynthLayer::Wave::Noise:
        break;
    }
    return 0.0f;
}

// Equal temperament around note 69 at 440 Hz: twelve semitones double it, so 81 gives 880.
// Fractional notes work too.
float MidiToHz(float midi) {
    return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f);
}

// Adds one tone of `layer` to `out`: `seconds` long from sample `first`, gliding from f0 to f1 Hz.
void AddTone(const SynthLayer& layer, float f0, float f1, std::size_t first, float seconds, int rate,
             float gain, std::vector<float>& out, Noise& noise) {
    const auto count = static_cast<std::size_t>(std::max(0.0f, seconds) * static_cast<float>(rate));
    // The glide is even in pitch, not in Hz: from 400 to 100 the ratio is 0.25, and halfway the
    // tone is at 400 * 0.25^0.5 = 200. A zero at either end has no usable ratio, so the tone stays
    // at f0.
    const double ratio = f0 > 0 && f1 > 0 ? static_cast<double>(f1) / f0 : 1.0;
    double phase = 0;
    float held = 0;
    for (std::size_t n = 0; n < count && first + n < out.size(); ++n) {
        const float t = static_cast<float>(n) / static_cast<float>(rate);
        // Reaches 1 on the last sample, so the glide lands on f1; a single-sample tone would
        // divide by zero.
        const double u = count > 1 ? static_cast<double>(n) / static_cast<double>(count - 1) : 0.0;
        const double f = f0 * std::pow(ratio, u);
        float env = 1.0f;
        if (layer.attack > 0 && t < layer.attack)
            env = t / layer.attack;
        const float left = seconds - t;
        // The lower ramp wins where attack and release overlap: with both at 0.1 s in a 0.1 s
        // tone, the level peaks at 0.5 in the middle.
        if (layer.release > 0 && left < layer.release)
            env = std::min(env, std::max(0.0f, left / layer.release));
        float s;
        if (layer.wave == SynthLayer::Wave::Noise) {
            // Sample-and-hold at `f` Hz gives a darker noise; white noise at 0.
            const double before = phase;
            phase += f / rate;
            // A new value is drawn when the phase enters a new cycle: 4800 Hz at a rate of 48000
            // holds each for about 10 samples. The first sample draws too, or the tone would open
            // with the initial 0.
            if (f <= 0 || std::floor(phase) != std::floor(before) || n == 0)
                held = noise.Next();
            s = held;
        } else {
            s = Oscillator(layer.wave, phase);
            // Summing the phase step by step keeps the wave continuous while f changes; computing
            // it as f * t would bend the glide.
            phase += f / rate;
        }
        out[first + n] += s * env * gain;
    }
}

} // namespace

// Builds the recipe in a local and moves it to `out` only at the end, so a failed parse leaves the
// caller's recipe as it was.
bool SoundSynth::Parse(const nlohmann::json& j, const std::string& where, SynthRecipe& out,
                       std::string& error) {
    if (!j.is_object()) {
        error = where + ": expected an object, got " + j.dump();
        return false;
    }
    SynthRecipe r;
    float maxVoices = static_cast<float>(r.maxVoices);
    if (!ReadNumber(j, "length", 0, kMaxSeconds, r.length, where, error) ||
        !ReadNumber(j, "gain", 0, 4, r.gain, where, error) ||
        !ReadNumber(j, "maxVoices", 1, 64, maxVoices, where, error))
        return false;
    // Read as a float, so a fraction is cut: 3.7 becomes 3.
    r.maxVoices = static_cast<int>(maxVoices);
    if (j.contains("music")) {
        if (!j.at("music").is_boolean()) {
            error = where + "/music: expected true or false, got " + j.at("music").dump();
            return false;
        }
        r.music = j.at("music").get<bool>();
    }
    if (!j.contains("layers") || !j.at("layers").is_array() || j.at("layers").empty() ||
        j.at("layers").size() > 16) {
        error = where + "/layers: expected a list of 1 to 16 layers";
        return false;
    }
    for (std::size_t i = 0; i < j.at("layers").size(); ++i) {
        const nlohmann::json& lj = j.at("layers")[i];
        const std::string at = where + "/layers/" + std::to_string(i);
        if (!lj.is_object()) {
            error = at + ": expected an object, got " + lj.dump();
            return false;
        }
        SynthLayer l;
        if (!ReadWave(lj, l.wave, at, error) || !ReadNumber(lj, "gain", 0, 4, l.gain, at, error) ||
            !ReadNumber(lj, "start", 0, kMaxSeconds, l.start, at, error) ||
            !ReadNumber(lj, "duration", 0, kMaxSeconds, l.duration, at, error) ||
            !ReadNumber(lj, "attack", 0, kMaxSeconds, l.attack, at, error) ||
            !ReadNumber(lj, "release", 0, kMaxSeconds, l.release, at, error) ||
            !ReadNumber(lj, "from", 0, 24000, l.from, at, error) ||
            !ReadNumber(lj, "to", 0, 24000, l.to, at, error) ||
            !ReadNumber(lj, "beat", 0.01f, 4, l.beat, at, error) ||
            !ReadNumber(lj, "glide", -48, 48, l.glide, at, error))
            return false;
        // Without "to" the tone holds its starting pitch instead of gliding to the field's
        // default.
        if (!lj.contains("to"))
            l.to = l.from;
        if (lj.contains("notes")) {
            const nlohmann::json& nj = lj.at("notes");
            bool ok = nj.is_array() && nj.size() <= 512;
            for (std::size_t k = 0; ok && k < nj.size(); ++k) {
                const nlohmann::json& n = nj[k];
                ok =
                    n.is_array() && n.size() == 3 && n[0].is_number() && n[1].is_number() && n[2].is_number();
                if (ok) {
                    SynthNote note{n[0].get<float>(), n[1].get<float>(), n[2].get<float>()};
                    // A note needs a length above zero, but may start at beat 0.
                    ok = std::isfinite(note.startBeat) && note.startBeat >= 0 && note.startBeat <= 1024 &&
                         std::isfinite(note.midi) && note.midi >= 0 && note.midi <= 127 &&
                         std::isfinite(note.lengthBeats) && note.lengthBeats > 0 && note.lengthBeats <= 64;
                    l.notes.push_back(note);
                }
            }
            // An empty list passes, and Render then plays the layer as a single tone.
            if (!ok) {
                error =
                    at + "/notes: expected up to 512 [start beat, MIDI note 0..127, length in beats] triples";
                return false;
            }
        }
        r.layers.push_back(std::move(l));
    }
    out = std::move(r);
    return true;
}

std::vector<float> SoundSynth::Render(const SynthRecipe& recipe, int sampleRate) {
    const int rate = std::clamp(sampleRate, 8000, 192000);
    float length = recipe.length;
    // A length of 0 means "as long as the layers need". A layer starting at 1 s with beat 0.5 and
    // a note at beat 2 lasting 2 beats ends at 1 + 4 * 0.5 = 3 s. A set length wins, and AddTone
    // cuts off what runs past it.
    if (length <= 0)
        for (const SynthLayer& l : recipe.layers) {
            // A layer of notes lasts to its last note's end; its single-tone duration is unused.
            float end = l.notes.empty() ? l.start + l.duration : 0.0f;
            for (const SynthNote& n : l.notes)
                end = std::max(end, l.start + (n.startBeat + n.lengthBeats) * l.beat);
            length = std::max(length, end);
        }
    length = std::min(length, kMaxSeconds);
    // The extra sample keeps the result from being empty, which AudioMixer::AddClip would refuse.
    std::vector<float> out(static_cast<std::size_t>(length * static_cast<float>(rate)) + 1, 0.0f);
    Noise noise;
    for (const SynthLayer& l : recipe.layers) {
        const float gain = l.gain * recipe.gain;
        const auto startSample = [&](float seconds) {
            return static_cast<std::size_t>(std::max(0.0f, seconds) * static_cast<float>(rate));
        };
        if (l.notes.empty()) {
            AddTone(l, l.from, l.to, startSample(l.start), l.duration, rate, gain, out, noise);
            continue;
        }
        for (const SynthNote& n : l.notes) {
            const float f = MidiToHz(n.midi);
            // The glide is in semitones from the note's own pitch: note 69 with glide 12 slides
            // from 440 to 880 Hz.
            AddTone(l, f, MidiToHz(n.midi + l.glide), startSample(l.start + n.startBeat * l.beat),
                    n.lengthBeats * l.beat, rate, gain, out, noise);
        }
    }
    // Clamped after all layers are in, so two peaks of 0.8 that meet flatten at 1 instead of 1.6.
    for (float& s : out)
        s = std::clamp(s, -1.0f, 1.0f);
    return out;
}

} // namespace Platform
