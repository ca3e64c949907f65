#pragma once
// One on/off row of the settings card: an int of the settings store (1 on, 0 off), shown as a
// switch whose knob sits right and whose track takes onColor while on. Its button is bound in
// scene data to Toggle.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/RgbaF.h"

#include <string>

namespace Platform {

class Image;
class Text;
class UiRect;

class SettingToggle final : public Component {
public:
    std::string key;
    int defaultValue = 1;
    Ref<Text> label;
    // The switch: its track and its knob (placed at the track's left or right end).
    Ref<Image> track;
    Ref<UiRect> knob;
    RgbaF onColor{0.13f, 0.77f, 0.4f, 1};
    RgbaF offColor{0.75f, 0.78f, 0.85f, 1};

    void OnEnable() override;

    bool IsOn() const;
    void SetOn(bool on);
    void Toggle() { SetOn(!IsOn()); }
    // Shows the stored value.
    void Refresh();
};

} // namespace Platform
