#pragma once
// Haptic feedback. Game code calls Haptics::LightImpact(); the backend plays it. The desktop
// backend rumbles a connected game controller briefly and does nothing without one; a phone
// build installs its own backend with SetBackend. The settings key "hapticsEnabled" (int,
// default 1) turns every impact off when 0.
namespace Platform {

class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual void LightImpact() = 0;
};

// Desktop: a short, light rumble on every open game controller (SDL). Controllers are opened on
// first use and closed with the backend; nothing happens unless the game-controller part of SDL
// has been started by the program.
class GamepadHaptics : public HapticsBackend {
public:
    GamepadHaptics();
    ~GamepadHaptics() override;
    GamepadHaptics(const GamepadHaptics&) = delete;
    GamepadHaptics& operator=(const GamepadHaptics&) = delete;
    void LightImpact() override;

private:
    struct Impl;
    Impl* impl_;
};

class Haptics {
public:
    static constexpr const char* kEnabledKey = "hapticsEnabled";

    // One light impact, unless turned off in the settings.
    static void LightImpact();
    static bool Enabled();
    static void SetEnabled(bool enabled);

    // The backend in use (the desktop one unless another was set).
    static HapticsBackend& Current();
    // Installs a backend (none: back to the desktop one). The caller keeps ownership.
    static void SetBackend(HapticsBackend* backend);
};

} // namespace Platform
