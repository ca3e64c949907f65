/*
 * Shows one stored setting as a switch. The store holds the only copy of the value: IsOn reads it
 * each time, SetOn writes it, and Refresh redraws track and knob from it.
 */
#include "platform/ui/SettingToggle.h"

#include "platform/core/FieldCodec.h"
#include "platform/core/SettingsStore.h"
#include "platform/ui/Ui.h"

namespace Platform {

void SettingToggle::OnEnable() {
    Refresh();
}

bool SettingToggle::IsOn() const {
    // Without a key the switch reads off, even if defaultValue is 1.
    return !key.empty() && SettingsStore::Current().GetInt(key, defaultValue) != 0;
}

void SettingToggle::SetOn(bool on) {
    if (key.empty())
        return;
    SettingsStore::Current().SetInt(key, on ? 1 : 0);
    Refresh();
}

void SettingToggle::Refresh() {
    const bool on = IsOn();
    if (Image* t = track.Get())
        t->color = on ? onColor : offColor;
    if (UiRect* k = knob.Get()) {
        // The knob keeps its size and moves to the end of the track that means its state.
        const float width = k->offsetMax.x - k->offsetMin.x;
        // The gap to the end where the knob sits now; at the right end offsetMax is negative,
        // hence the sign.
        const float inset = k->anchorMin.x == 0.0f ? k->offsetMin.x : -k->offsetMax.x;
        const float end = on ? 1.0f : 0.0f;
        k->anchorMin.x = k->anchorMax.x = end;
        // With width 40 and inset 4, off spans 4 to 44 from the left end and on spans -44 to -4
        // from the right.
        k->offsetMin.x = on ? -inset - width : inset;
        k->offsetMax.x = k->offsetMin.x + width;
    }
}

} // namespace Platform

TT_COMPONENT(Platform::SettingToggle) {
    using Platform::SettingToggle;
    type.Field("key", &SettingToggle::key);
    type.Field("defaultValue", &SettingToggle::defaultValue, 0, 1);
    type.Field("label", &SettingToggle::label);
    type.Field("track", &SettingToggle::track);
    type.Field("knob", &SettingToggle::knob);
    type.Field("onColor", &SettingToggle::onColor);
    type.Field("offColor", &SettingToggle::offColor);
    type.Operation("Toggle", &SettingToggle::Toggle);
}
