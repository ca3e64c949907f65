#pragma once
// Two switches of the interface: sound effects and music on or off. Each press flips the setting
// in the settings store (kept across launches) and takes effect at once; the labels say the state.
//
// Scene data (type "Feedback::SoundToggles"): effectsLabel and musicLabel (the switches' texts),
// effectsOn / effectsOff / musicOn / musicOff (what they say), onColor and offColor. Bind the
// switches' buttons to the operations "ToggleEffects" and "ToggleMusic".
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/RgbaF.h"
#include "platform/ui/Ui.h"

#include <string>

namespace Feedback {

class SoundToggles : public Platform::Component {
public:
    Platform::Ref<Platform::Text> effectsLabel;
    Platform::Ref<Platform::Text> musicLabel;
    std::string effectsOn = "SOUND ON";
    std::string effectsOff = "SOUND OFF";
    std::string musicOn = "MUSIC ON";
    std::string musicOff = "MUSIC OFF";
    Platform::RgbaF onColor{0.12f, 0.37f, 0.78f, 1};
    Platform::RgbaF offColor{0.55f, 0.58f, 0.65f, 1};

    void ToggleEffects();
    void ToggleMusic();
    // Shows the stored state.
    void Refresh();

    void OnEnable() override { Refresh(); }
};

} // namespace Feedback
