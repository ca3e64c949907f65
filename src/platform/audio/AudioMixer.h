#pragma once
// The game's own mixer: clips of mono float samples played by voices with a volume, a pitch (the
// playback rate: 2 plays an octave higher and twice as fast) and a pan, summed into interleaved
// stereo float frames.
//
// Threads: the game thread adds clips and queues commands (Play, StopClip); the mixing thread (SDL's
// audio callback) calls Mix, which first applies the queued commands and then sums the voices. The
// hand-over is a bounded single-producer single-consumer queue of plain commands, so neither side
// ever waits for the other, and Mix never allocates. Clips live in fixed slots published by an
// atomic count: a clip added while mixing is seen from the next Mix on. Bus gains and the mute
// flag are atomics. Tests call Mix themselves on one thread, into a buffer of their own.
//
// Voice limits: a clip plays at most its own `maxVoices` voices, and the mixer at most
// `voiceLimit`. A new voice over a limit replaces the oldest voice of the same clip; when the mixer
// is full and the clip has no voice playing, the oldest voice that does not loop makes room; with
// only loops playing the new voice is skipped. Every voice so ended counts as dropped.
//
// Pan: -1 is left only, 0 both sides at full volume, 1 right only (left gain min(1, 1 - pan), right
// gain min(1, 1 + pan)). The sum is clamped to [-1, 1].
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {

enum class AudioBus : std::uint8_t { Effects = 0, Music = 1 };

class AudioMixer {
public:
    static constexpr int kVoiceCapacity = 64;
    static constexpr int kClipCapacity = 64;
    static constexpr std::uint32_t kQueueCapacity = 256;

    // voiceLimit is clamped to 1..kVoiceCapacity.
    explicit AudioMixer(int voiceLimit = 24);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Game thread. Adds a clip (samples at the output rate); returns its id, or -1 when every slot
    // is taken or the clip is empty. maxVoices is clamped to 1..voiceLimit.
    int AddClip(std::vector<float> samples, int maxVoices, AudioBus bus);
    int ClipCount() const { return clipCount_.load(std::memory_order_acquire); }

    // Game thread. Queues a voice of `clip`; false when the clip is unknown or the queue is full
    // (the sound is skipped: a burst that large would not be heard apart anyway). Volume is clamped
    // to 0..4, pitch to 1/16..16, pan to -1..1; non-finite values count as 1, 1 and 0.
    bool Play(int clip, float volume, float pitch, float pan, bool loop = false);
    // Game thread. Ends every voice of `clip` (not counted as dropped).
    bool StopClip(int clip);

    // Any thread: the gain of a bus (0 silences it while its voices go on), and the whole output
    // held (silent, voices stand still until released).
    void SetBusGain(AudioBus bus, float gain);
    float BusGain(AudioBus bus) const {
        return busGain_[static_cast<std::size_t>(bus)].load(std::memory_order_relaxed);
    }
    void SetHeld(bool held) { held_.store(held, std::memory_order_relaxed); }
    bool Held() const { return held_.load(std::memory_order_relaxed); }

    // Mixing thread. Overwrites `frames` stereo frames (2 × frames floats) of `out`.
    void Mix(float* out, int frames);

    // Mixing-thread view (tests read them between Mix calls): voices playing, voices dropped by a
    // limit so far.
    int ActiveVoices() const;
    long long DroppedVoices() const { return dropped_.load(std::memory_order_relaxed); }
    // Any thread: frames mixed so far.
    long long MixedFrames() const { return mixedFrames_.load(std::memory_order_relaxed); }

private:
    struct Clip {
        std::vector<float> samples;
        int maxVoices = 1;
        AudioBus bus = AudioBus::Effects;
    };
    enum class CommandKind : std::uint8_t { Play, Stop };
    struct Command {
        CommandKind kind = CommandKind::Play;
        bool loop = false;
        int clip = -1;
        float volume = 1, pitch = 1, pan = 0;
    };
    struct Voice {
        bool active = false;
        bool loop = false;
        int clip = -1;
        std::uint64_t order = 0; // start order: smaller is older
        double position = 0;     // in samples of the clip
        float pitch = 1;
        float left = 1, right = 1;
    };

    bool Push(const Command& command);
    void ApplyCommands();
    void StartVoice(const Command& command);
    // The oldest active voice of `clip` (any clip: -1), or of any non-looping voice when
    // `nonLoopingOnly`; -1 when there is none.
    int OldestVoice(int clip, bool nonLoopingOnly) const;

    int voiceLimit_;
    std::unique_ptr<Clip[]> clips_;
    std::atomic<int> clipCount_{0};
    std::array<Command, kQueueCapacity> queue_{};
    std::atomic<std::uint32_t> queueHead_{0}; // written by the game thread
    std::atomic<std::uint32_t> queueTail_{0}; // written by the mixing thread
    std::array<Voice, kVoiceCapacity> voices_{};
    std::array<std::atomic<float>, 2> busGain_{};
    std::atomic<bool> held_{false};
    std::atomic<long long> dropped_{0};
    std::atomic<long long> mixedFrames_{0};
    std::uint64_t nextOrder_ = 1;
};

} // namespace Platform
