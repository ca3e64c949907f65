/*
 * Turns named recipes into samples, hands these to the mixer as clips, and starts, loops, counts
 * and mutes sounds by name. AddSound stores a recipe under an id that indexes both sounds_ and
 * renders_. The samples come from the background thread through RenderNext, or from ClipOf when a
 * sound is played first; an atomic state in each slot lets one thread claim it. HandOver then
 * moves them into the mixer. The background thread stays within renders_, renderCount_ and
 * stopRendering_, so sounds_ and handedOver_ need no lock on the game thread.
 */
#include "platform/audio/Audio.h"

#include "platform/audio/SoundSynth.h"
#include "platform/core/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

namespace Platform {

namespace {
Audio* installed = nullptr;
// A recipes file larger than this is not ours.
constexpr std::uintmax_t kMaxRecipesBytes = 1 << 20;
} // namespace

// The background renderer's thread (none in the browser build, which has one thread).
struct Audio::Renderer {
#ifndef __EMSCRIPTEN__
    std::thread thread;
#endif
};

// The slots are allocated once at full capacity and never move, so the background thread can work
// in one while AddSound fills a later one.
Audio::Audio() : renders_(new Render[AudioMixer::kClipCapacity]) {
    sounds_.reserve(AudioMixer::kClipCapacity);
}

Audio::~Audio() {
    if (installed == this)
        installed = nullptr;
    // RenderNext checks this flag before it claims a slot, so the join below waits for at most the
    // sound being made. The join has to come before the members go, because the thread uses them
    // through this.
    stopRendering_.store(true, std::memory_order_relaxed);
#ifndef __EMSCRIPTEN__
    if (renderer_ && renderer_->thread.joinable())
        renderer_->thread.join();
#endif
    CloseOutput();
}

Audio& Audio::Current() {
    if (installed)
        return *installed;
    static Audio silent;
    return silent;
}

void Audio::SetCurrent(Audio* audio) {
    installed = audio;
}

bool Audio::AddSound(const std::string& name, const nlohmann::json& recipe, std::string& error) {
    SynthRecipe r;
    if (!SoundSynth::Parse(recipe, "/sounds/" + name, r, error))
        return false;
    if (HasSound(name)) {
        error = "/sounds/" + name + ": a second sound of that name";
        return false;
    }
    if (sounds_.size() >= static_cast<std::size_t>(AudioMixer::kClipCapacity)) {
        error = "/sounds/" + name + ": more than " + std::to_string(AudioMixer::kClipCapacity) + " sounds";
        return false;
    }
    // Only the recipe is kept now; the samples are made where they can be heard (see the header).
    const int id = static_cast<int>(sounds_.size());
    sounds_.push_back({name, -1, r.music, false, 0});
    renders_[static_cast<std::size_t>(id)].recipe = std::move(r);
    // The release store publishes the slot: a thread that loads the count with acquire also sees
    // the recipe, so this must stay after the move.
    renderCount_.store(id + 1, std::memory_order_release);
    return true;
}

bool Audio::RenderNext() {
    const int count = renderCount_.load(std::memory_order_acquire);
    for (int i = 0; i < count && !stopRendering_.load(std::memory_order_relaxed); ++i) {
        Render& r = renders_[static_cast<std::size_t>(i)];
        // Set anew for each slot, because a failed exchange overwrites it with the state found.
        // With slots Rendered, Rendering, Waiting the loop passes two and claims the third.
        int expected = Waiting;
        if (!r.state.compare_exchange_strong(expected, Rendering, std::memory_order_acq_rel))
            continue;
        r.samples = SoundSynth::Render(r.recipe, kSampleRate);
        r.state.store(Rendered, std::memory_order_release);
        return true;
    }
    return false;
}

void Audio::StartBackgroundRendering() {
    if (renderer_)
        return;
    renderer_ = std::make_unique<Renderer>();
#ifndef __EMSCRIPTEN__
    // The thread ends once RenderNext finds nothing waiting. A sound added after that is made by
    // ClipOf when first played, or by a direct RenderNext call, since renderer_ stays set and no
    // second thread starts.
    renderer_->thread = std::thread([this] {
        while (RenderNext()) {
        }
    });
#endif
}

// The state must be Rendered on entry, as nothing here checks it. Both callers make sure of that,
// and the move to HandedOver keeps a sound from getting a second clip.
void Audio::HandOver(int id) {
    Render& r = renders_[static_cast<std::size_t>(id)];
    Sound& s = sounds_[static_cast<std::size_t>(id)];
    s.clip = mixer_.AddClip(std::move(r.samples), r.recipe.maxVoices,
                            s.music ? AudioBus::Music : AudioBus::Effects);
    r.samples = {};
    r.state.store(HandedOver, std::memory_order_relaxed);
    ++handedOver_;
}

void Audio::HandOverRendered() {
    if (handedOver_ == static_cast<int>(sounds_.size()))
        return;
    for (std::size_t i = 0; i < sounds_.size(); ++i)
        if (renders_[i].state.load(std::memory_order_acquire) == Rendered)
            HandOver(static_cast<int>(i));
}

int Audio::RenderedCount() const {
    int n = 0;
    // Relies on the order of RenderState: Rendered and HandedOver count, Waiting and Rendering do
    // not.
    for (std::size_t i = 0; i < sounds_.size(); ++i)
        n += renders_[i].state.load(std::memory_order_acquire) >= Rendered ? 1 : 0;
    return n;
}

int Audio::ClipOf(int id) {
    Render& r = renders_[static_cast<std::size_t>(id)];
    int state = r.state.load(std::memory_order_acquire);
    if (state == HandedOver)
        return sounds_[static_cast<std::size_t>(id)].clip;
    // If the renderer claims the slot between the load and this exchange, the exchange fails and
    // the wait below takes over.
    if (state == Waiting && r.state.compare_exchange_strong(state, Rendering, std::memory_order_acq_rel)) {
        r.samples = SoundSynth::Render(r.recipe, kSampleRate);
        r.state.store(Rendered, std::memory_order_release);
    }
    // The background renderer is on this very sound: it is nearly done, and the sound must not
    // be skipped.
#ifndef __EMSCRIPTEN__
    while (r.state.load(std::memory_order_acquire) == Rendering)
        std::this_thread::yield();
#endif
    HandOver(id);
    return sounds_[static_cast<std::size_t>(id)].clip;
}

bool Audio::LoadSounds(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    // On failure file_size returns the largest uintmax_t, so the size comparison refuses that too.
    // Exactly 1,048,576 bytes still passes.
    if (!std::filesystem::is_regular_file(file, ec) ||
        std::filesystem::file_size(file, ec) > kMaxRecipesBytes) {
        error = file.string() + ": expected a sound recipes file of at most 1 MiB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("sounds") || !j.at("sounds").is_object()) {
        error = file.string() + ": expected JSON of the form { \"sounds\": { \"<name>\": recipe, ... } }";
        return false;
    }
    for (const auto& [name, recipe] : j.at("sounds").items()) {
        if (!AddSound(name, recipe, error)) {
            error = file.string() + " " + error;
            return false;
        }
    }
    return true;
}

int Audio::SoundId(std::string_view name) const {
    for (std::size_t i = 0; i < sounds_.size(); ++i)
        if (sounds_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

bool Audio::Play(std::string_view name, const SoundParams& params) {
    const int id = SoundId(name);
    if (id < 0)
        return false;
    Sound& s = sounds_[static_cast<std::size_t>(id)];
    // Counted before the output is looked at. The mixer's answer is dropped below, so true means
    // that the name is known, not that a voice was heard.
    ++s.started;
    // Without an output nothing mixes, so nothing is made or queued either.
    if (device_.IsOpen())
        mixer_.Play(ClipOf(id), params.volume, params.pitch, params.pan);
    return true;
}

bool Audio::StartLoop(std::string_view name, float volume) {
    const int id = SoundId(name);
    if (id < 0)
        return false;
    Sound& s = sounds_[static_cast<std::size_t>(id)];
    if (s.looping)
        return true;
    ++s.started;
    // With no output the loop counts as playing without asking the mixer. With one, a refusal
    // leaves looping false, so the next StartLoop tries again.
    s.looping = !device_.IsOpen() || mixer_.Play(ClipOf(id), volume, 1.0f, 0.0f, true);
    return s.looping;
}

void Audio::StopLoop(std::string_view name) {
    const int id = SoundId(name);
    if (id < 0 || !sounds_[static_cast<std::size_t>(id)].looping)
        return;
    // When StopClip returns false, looping stays set and a later StopLoop asks again.
    Sound& s = sounds_[static_cast<std::size_t>(id)];
    // A loop started while there was no output was never queued: there is nothing to stop.
    if (!device_.IsOpen() || s.clip < 0 || mixer_.StopClip(s.clip))
        s.looping = false;
}

bool Audio::LoopPlaying(std::string_view name) const {
    const int id = SoundId(name);
    return id >= 0 && sounds_[static_cast<std::size_t>(id)].looping;
}

long long Audio::StartedCount(std::string_view name) const {
    const int id = SoundId(name);
    return id >= 0 ? sounds_[static_cast<std::size_t>(id)].started : 0;
}

nlohmann::json Audio::StartedCounts() const {
    nlohmann::json j = nlohmann::json::object();
    for (const Sound& s : sounds_)
        if (s.started > 0)
            j[s.name] = s.started;
    return j;
}

bool Audio::OpenOutput() {
    if (device_.IsOpen())
        return true;
    std::string error;
    if (device_.Open(mixer_, kSampleRate, error))
        return true;
    // Limits the message, not the attempts: a later call tries the device again.
    if (!saidSilent_) {
        saidSilent_ = true;
        std::fprintf(stderr, "towertint: no sound output (%s); playing silently\n",
                     error.empty() ? "no audio device" : error.c_str());
    }
    return false;
}

void Audio::CloseOutput() {
    device_.Close();
}

std::string Audio::OutputName() const {
    return device_.IsOpen() ? device_.DriverName() : std::string("none");
}

void Audio::ApplySettings() {
    // Off is a gain of 0 on the bus, so sounds are still started and counted.
    mixer_.SetBusGain(AudioBus::Effects, EffectsEnabled() ? 1.0f : 0.0f);
    mixer_.SetBusGain(AudioBus::Music, MusicEnabled() ? 1.0f : 0.0f);
}

bool Audio::EffectsEnabled() {
    return SettingsStore::Current().GetInt(kEffectsKey, 1) != 0;
}

void Audio::SetEffectsEnabled(bool enabled) {
    SettingsStore::Current().SetInt(kEffectsKey, enabled ? 1 : 0);
    Current().ApplySettings();
}

bool Audio::MusicEnabled() {
    return SettingsStore::Current().GetInt(kMusicKey, 1) != 0;
}

void Audio::SetMusicEnabled(bool enabled) {
    // The store is written first because ApplySettings reads the value back from it.
    SettingsStore::Current().SetInt(kMusicKey, enabled ? 1 : 0);
    Current().ApplySettings();
}

} // namespace Platform
