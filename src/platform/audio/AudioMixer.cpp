/*
 * Turns queued play and stop requests into sounding voices and sums them into stereo buffers. Play
 * and StopClip check a request and pass it to Push; at the start of the next Mix, ApplyCommands
 * drains the queue in order, and StartVoice picks a slot in voices_ for each new sound. The voice
 * table is touched only on the mixing side, which is why it needs no atomics, while everything
 * both sides use is either atomic or published by a release store.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {
float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}
} // namespace

AudioMixer::AudioMixer(int voiceLimit)
    : voiceLimit_(std::clamp(voiceLimit, 1, kVoiceCapacity)), clips_(new Clip[kClipCapacity]) {
    for (auto& g : busGain_)
        g.store(1.0f, std::memory_order_relaxed);
}

int AudioMixer::AddClip(std::vector<float> samples, int maxVoices, AudioBus bus) {
    // Relaxed is enough, since only the adding thread writes the count.
    const int id = clipCount_.load(std::memory_order_relaxed);
    if (id >= kClipCapacity || samples.empty())
        return -1;
    Clip& clip = clips_[static_cast<std::size_t>(id)];
    clip.samples = std::move(samples);
    clip.maxVoices = std::clamp(maxVoices, 1, voiceLimit_);
    clip.bus = bus;
    // Publishes the slot: the mixing thread reads it only after seeing the new count.
    clipCount_.store(id + 1, std::memory_order_release);
    return id;
}

bool AudioMixer::Push(const Command& command) {
    const std::uint32_t head = queueHead_.load(std::memory_order_relaxed);
    const std::uint32_t tail = queueTail_.load(std::memory_order_acquire);
    // Head and tail run freely and wrap at 2^32; unsigned subtraction still gives the fill level
    // (head 2, tail 4294967294: 4 waiting). The capacity must divide 2^32, or the slot index would
    // jump at the wrap.
    if (head - tail >= kQueueCapacity)
        return false;
    queue_[head % kQueueCapacity] = command;
    queueHead_.store(head + 1, std::memory_order_release);
    return true;
}

bool AudioMixer::Play(int clip, float volume, float pitch, float pan, bool loop) {
    if (clip < 0 || clip >= ClipCount())
        return false;
    Command c;
    c.kind = CommandKind::Play;
    c.clip = clip;
    c.loop = loop;
    // Finite comes first because clamp lets NaN through, and a NaN would spread into the summed
    // output.
    c.volume = std::clamp(Finite(volume, 1.0f), 0.0f, 4.0f);
    c.pitch = std::clamp(Finite(pitch, 1.0f), 1.0f / 16.0f, 16.0f);
    c.pan = std::clamp(Finite(pan, 0.0f), -1.0f, 1.0f);
    return Push(c);
}

bool AudioMixer::StopClip(int clip) {
    if (clip < 0 || clip >= ClipCount())
        return false;
    Command c;
    c.kind = CommandKind::Stop;
    c.clip = clip;
    return Push(c);
}

void AudioMixer::SetBusGain(AudioBus bus, float gain) {
    busGain_[static_cast<std::size_t>(bus)].store(std::max(0.0f, Finite(gain, 0.0f)),
                                                  std::memory_order_relaxed);
}

int AudioMixer::ActiveVoices() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

int AudioMixer::OldestVoice(int clip, bool nonLoopingOnly) const {
    int best = -1;
    for (int i = 0; i < kVoiceCapacity; ++i) {
        const Voice& v = voices_[static_cast<std::size_t>(i)];
        if (!v.active || (clip >= 0 && v.clip != clip) || (nonLoopingOnly && v.loop))
            continue;
        if (best < 0 || v.order < voices_[static_cast<std::size_t>(best)].order)
            best = i;
    }
    return best;
}

// Takes the first free slot while both limits allow it. One is sure to exist then, because
// voiceLimit_ never exceeds the table's size.
void AudioMixer::StartVoice(const Command& command) {
    const Clip& clip = clips_[static_cast<std::size_t>(command.clip)];
    int ofClip = 0;
    int active = 0;
    int freeSlot = -1;
    for (int i = 0; i < kVoiceCapacity; ++i) {
        const Voice& v = voices_[static_cast<std::size_t>(i)];
        if (v.active) {
            ++active;
            ofClip += v.clip == command.clip ? 1 : 0;
        } else if (freeSlot < 0) {
            freeSlot = i;
        }
    }
    int slot = freeSlot;
    if (ofClip >= clip.maxVoices || active >= voiceLimit_) {
        // A clip with voices playing gives up its own oldest, even a looping one, so a full mixer
        // takes from other clips only when this one is silent.
        slot = ofClip > 0 ? OldestVoice(command.clip, false) : OldestVoice(-1, true);
        if (slot < 0)
            return; // only loops play and the mixer is full
        dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    Voice& v = voices_[static_cast<std::size_t>(slot)];
    v.active = true;
    v.loop = command.loop;
    v.clip = command.clip;
    v.order = nextOrder_++;
    v.position = 0;
    v.pitch = command.pitch;
    // The pan lowers only the far side: volume 0.8 at pan 0.5 gives left 0.4 and right 0.8.
    v.left = command.volume * std::min(1.0f, 1.0f - command.pan);
    v.right = command.volume * std::min(1.0f, 1.0f + command.pan);
}

void AudioMixer::ApplyCommands() {
    // Head is read once, so commands pushed during the drain wait for the next Mix.
    const std::uint32_t head = queueHead_.load(std::memory_order_acquire);
    std::uint32_t tail = queueTail_.load(std::memory_order_relaxed);
    for (; tail != head; ++tail) {
        const Command& c = queue_[tail % kQueueCapacity];
        if (c.kind == CommandKind::Play) {
            StartVoice(c);
        } else {
            // Ends voices started earlier in this same drain too; a Play queued after the Stop
            // survives.
            for (Voice& v : voices_)
                if (v.active && v.clip == c.clip)
                    v.active = false;
        }
    }
    // Stored only after the commands were used, as it frees their slots for Push to overwrite.
    queueTail_.store(tail, std::memory_order_release);
}

void AudioMixer::Mix(float* out, int frames) {
    if (!out || frames <= 0)
        return;
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
    ApplyCommands();
    mixedFrames_.fetch_add(frames, std::memory_order_relaxed);
    // Sits after the drain and the frame count: while held, the queue still empties and new voices
    // take slots, but no position moves.
    if (held_.load(std::memory_order_relaxed))
        return;
    const float gains[2] = {busGain_[0].load(std::memory_order_relaxed),
                            busGain_[1].load(std::memory_order_relaxed)};
    for (Voice& v : voices_) {
        if (!v.active)
            continue;
        const Clip& clip = clips_[static_cast<std::size_t>(v.clip)];
        const float* s = clip.samples.data();
        const double length = static_cast<double>(clip.samples.size());
        const std::size_t last = clip.samples.size() - 1;
        const float gain = gains[static_cast<std::size_t>(clip.bus)];
        const float left = v.left * gain;
        const float right = v.right * gain;
        for (int f = 0; f < frames; ++f) {
            if (v.position >= length) {
                if (!v.loop) {
                    v.active = false;
                    break;
                }
                // Keeps the overshoot so the loop stays in time: position 100.5 in a 100-sample
                // clip goes on at 0.5. fmod also covers a step longer than the whole clip.
                v.position = std::fmod(v.position, length);
            }
            // Linear interpolation between neighbouring samples; a loop reads on from its start.
            const auto i = static_cast<std::size_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(i));
            // Past its last sample a one-shot slides towards silence.
            const float next = i < last ? s[i + 1] : (v.loop ? s[0] : 0.0f);
            const float sample = frac == 0.0f ? s[i] : s[i] + (next - s[i]) * frac;
            out[2 * f] += sample * left;
            out[2 * f + 1] += sample * right;
            v.position += static_cast<double>(v.pitch);
        }
        // Frees a voice that ended exactly with the buffer, so it does not count against the
        // limits at the next Mix.
        if (v.active && !v.loop && v.position >= length)
            v.active = false;
    }
    for (int i = 0; i < frames * 2; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

} // namespace Platform
