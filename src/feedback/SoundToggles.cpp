/*
 * Flips the two audio settings and repaints the labels from what the audio layer reports. Neither
 * setting is copied here: a press writes the opposite of the current value, then Refresh reads it
 * back, the same path OnEnable takes.
 */
#include "feedback/SoundToggles.h"

#include "platform/audio/Audio.h"
#include "platform/core/FieldCodec.h"

namespace Feedback {

void SoundToggles::ToggleEffects() {
    Platform::Audio::SetEffectsEnabled(!Platform::Audio::EffectsEnabled());
    Refresh();
}

void SoundToggles::ToggleMusic() {
    Platform::Audio::SetMusicEnabled(!Platform::Audio::MusicEnabled());
    Refresh();
}

void SoundToggles::Refresh() {
    const bool effects = Platform::Audio::EffectsEnabled();
    const bool music = Platform::Audio::MusicEnabled();
    // A label left unset in the scene data is skipped; its switch still flips the setting.
    if (effectsLabel) {
        effectsLabel->text = effects ? effectsOn : effectsOff;
        effectsLabel->color = effects ? onColor : offColor;
    }
    if (musicLabel) {
        musicLabel->text = music ? musicOn : musicOff;
        musicLabel->color = music ? onColor : offColor;
    }
}

} // namespace Feedback

TT_COMPONENT(Feedback::SoundToggles) {
    using Feedback::SoundToggles;
    type.Field("effectsLabel", &SoundToggles::effectsLabel);
    type.Field("musicLabel", &SoundToggles::musicLabel);
    type.Field("effectsOn", &SoundToggles::effectsOn);
    type.Field("effectsOff", &SoundToggles::effectsOff);
    type.Field("musicOn", &SoundToggles::musicOn);
    type.Field("musicOff", &SoundToggles::musicOff);
    type.Field("onColor", &SoundToggles::onColor);
    type.Field("offColor", &SoundToggles::offColor);
    // Buttons find the operations by these strings, so changing one breaks the bindings in
    // existing scene data.
    type.Operation("ToggleEffects", &SoundToggles::ToggleEffects);
    type.Operation("ToggleMusic", &SoundToggles::ToggleMusic);
}
