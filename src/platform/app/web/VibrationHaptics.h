#pragma once
// Haptics in the browser: a short pulse of the phone's vibration motor through the page's
// navigator.vibrate, where the browser has it; nothing where it has not (desktop browsers,
// Safari) or where the page may not vibrate yet (before the player's first touch).
#include "platform/services/Haptics.h"

namespace Platform {

class VibrationHaptics : public HapticsBackend {
public:
    void LightImpact() override;
};

} // namespace Platform
