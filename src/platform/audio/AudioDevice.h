#pragma once
// The sound output: an SDL audio device whose callback, on SDL's audio thread, asks a mixer for
// every buffer (interleaved stereo float frames at Audio::kSampleRate; SDL converts to what the
// device takes). In the browser SDL plays it through Web Audio. A device that cannot open leaves
// the game silent; Open reports why.
#include <string>

namespace Platform {

class AudioMixer;

class AudioDevice {
public:
    AudioDevice() = default;
    ~AudioDevice() { Close(); }
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Starts SDL's audio part and the device, mixing `mixer` (which must outlive the device or
    // Close). False with the reason in `error`; nothing stays open then.
    bool Open(AudioMixer& mixer, int sampleRate, std::string& error);
    // Stops the callback (it has returned when this does) and the audio part.
    void Close();
    bool IsOpen() const { return device_ != 0; }
    // SDL's audio driver in use ("pulseaudio", "dummy", ...); empty while closed.
    const std::string& DriverName() const { return driver_; }

private:
    unsigned int device_ = 0;
    std::string driver_;
};

} // namespace Platform
