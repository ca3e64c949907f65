/*
 * Plays a short rumble on the connected game controllers when haptics are enabled.
 * Haptics::LightImpact checks the setting and passes the call to the installed backend, or to a
 * GamepadHaptics made on first use. That backend brings its map of open controllers up to date at
 * each impact, so plugging and unplugging need no event handling.
 */
#include "platform/services/Haptics.h"

#include "platform/core/SettingsStore.h"

#include <SDL.h>

#include <map>

namespace Platform {

namespace {
HapticsBackend* installedBackend = nullptr;

// A light tap: a weak low-frequency and a slightly stronger high-frequency motor, briefly.
constexpr Uint16 kLowMotor = 0x2800;
constexpr Uint16 kHighMotor = 0x5000;
constexpr Uint32 kDurationMs = 35;
} // namespace

struct GamepadHaptics::Impl {
    std::map<SDL_JoystickID, SDL_GameController*> open;
};

GamepadHaptics::GamepadHaptics() : impl_(new Impl) {}

GamepadHaptics::~GamepadHaptics() {
    // Handles may be closed only while SDL's controller part is still running; after its shutdown
    // they are no longer valid.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (auto& [id, controller] : impl_->open)
            SDL_GameControllerClose(controller);
    delete impl_;
}

void GamepadHaptics::LightImpact() {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        impl_->open.clear(); // SDL was shut down: the handles are gone with it
        return;
    }
    // Forget controllers that were unplugged.
    for (auto it = impl_->open.begin(); it != impl_->open.end();) {
        if (!SDL_GameControllerGetAttached(it->second)) {
            SDL_GameControllerClose(it->second);
            it = impl_->open.erase(it);
        } else {
            ++it;
        }
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i))
            continue;
        // The map is keyed by instance id because device indices shift as controllers come and go.
        // A negative id means the device could not be queried, and a known id is already open.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0 || impl_->open.count(id))
            continue;
        if (SDL_GameController* c = SDL_GameControllerOpen(i))
            impl_->open[id] = c;
    }
    for (auto& [id, controller] : impl_->open)
        SDL_GameControllerRumble(controller, kLowMotor, kHighMotor, kDurationMs);
}

HapticsBackend& Haptics::Current() {
    if (installedBackend)
        return *installedBackend;
    static GamepadHaptics desktop;
    return desktop;
}

void Haptics::SetBackend(HapticsBackend* backend) {
    installedBackend = backend;
}

bool Haptics::Enabled() {
    // A missing key reads as 1, so haptics are on until turned off.
    return SettingsStore::Current().GetInt(kEnabledKey, 1) != 0;
}

void Haptics::SetEnabled(bool enabled) {
    SettingsStore::Current().SetInt(kEnabledKey, enabled ? 1 : 0);
}

void Haptics::LightImpact() {
    if (Enabled())
        Current().LightImpact();
}

} // namespace Platform
