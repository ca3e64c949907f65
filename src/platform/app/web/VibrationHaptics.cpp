#include "platform/app/web/VibrationHaptics.h"

#include <emscripten.h>

namespace Platform {

namespace {
// As long as the desktop"s light rumble.
constexpr int kPulseMs = 35;
} // namespace

void VibrationHaptics::LightImpact() {
    EM_ASM(
        {
            if (typeof navigator != "undefined" && typeof navigator.vibrate == "function") {
                try {
                    navigator.vibrate($0);
                } catch (e) {
                }
            }
        },
        kPulseMs);
}

} // namespace Platform
