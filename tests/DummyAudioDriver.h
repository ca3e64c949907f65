#pragma once
// SDL_AUDIODRIVER=dummy for the life of a test (the test presets set it too), and as it was after:
// sounds are mixed into SDL's silent output, so a test hears what plays without a sound card.
#include <cstdlib>
#include <optional>
#include <string>

struct DummyAudioDriver {
    std::optional<std::string> before;
    DummyAudioDriver() {
        if (const char* v = std::getenv("SDL_AUDIODRIVER"))
            before = v;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~DummyAudioDriver() {
        if (before)
            setenv("SDL_AUDIODRIVER", before->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    DummyAudioDriver(const DummyAudioDriver&) = delete;
    DummyAudioDriver& operator=(const DummyAudioDriver&) = delete;
};
