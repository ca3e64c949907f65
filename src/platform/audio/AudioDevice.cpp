/*
 * Puts an AudioMixer behind SDL's pull model: Open gives SDL a callback and the mixer's address,
 * and SDL then asks MixInto for each buffer. A non-zero device_ stands for both the open device
 * and one reference on SDL's audio subsystem, so Close gives back both or does nothing.
 */
#include "platform/audio/AudioDevice.h"

#include "platform/audio/AudioMixer.h"

#include <SDL.h>

namespace Platform {

namespace {
void SDLCALL MixInto(void* userdata, Uint8* stream, int len) {
    auto* mixer = static_cast<AudioMixer*>(userdata);
    // len counts bytes: 8192 bytes are 1024 frames of two 4-byte floats.
    mixer->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}
} // namespace

bool AudioDevice::Open(AudioMixer& mixer, int sampleRate, std::string& error) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // About 21 ms at 48 kHz: short enough for a tap to feel immediate; a power of two, which the
    // browser's audio needs.
    want.samples = 1024;
    want.callback = MixInto;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        error = SDL_GetError();
        // Close would skip this, as device_ is still 0.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device_ = id;
    const char* driver = SDL_GetCurrentAudioDriver();
    driver_ = driver ? driver : "";
    // SDL opens devices paused; the callback runs from here on.
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void AudioDevice::Close() {
    if (device_ == 0)
        return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
    driver_.clear();
}

} // namespace Platform
