#pragma once
// The settings card: one row per on/off setting of the settings store, plus the nickname. Rows
// come from scene data (`toggles`, each copied from `toggleRowTemplate` into `rows` when the card
// is created) or from code with AddToggle, so a new setting is one entry or one call. The card is
// opened from the start card (MenuLink) or the pause card (PauseMenu) and closed by its own
// button or the back control.
#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

#include <string>
#include <vector>

namespace Platform {

class InputField;
class SettingToggle;

// One on/off row: an int in the settings store under `key`, 1 on and 0 off, `defaultValue` when absent.
struct SettingsToggleEntry {
    std::string key;
    std::string label;
    int defaultValue = 1;
};

class SettingsCard final : public Component {
public:
    // Shown while the card is open.
    Ref<GameObject> card;
    // Parent of the toggle rows (usually a VerticalLayout).
    Ref<GameObject> rows;
    // The row copied for each toggle; it carries a SettingToggle.
    Ref<GameObject> toggleRowTemplate;
    std::vector<SettingsToggleEntry> toggles;
    // The nickname entry (optional): its placeholder shows the stored name, a non-empty entry is stored.
    Ref<InputField> nameField;
    std::string nameKey = "playerName";
    std::string nameDefault = "You";
    // The placeholder while the stored name is the default one.
    std::string namePlaceholderForDefault = "Player";

    // The card of the current scene (the last one created); null when there is none.
    static SettingsCard* Current();
    // Raised when a card closes (a setting may have changed), for displays that show one.
    static Callback<>& Closed();

    void Awake() override;
    void OnDestroy() override;

    // Adds a row for an int setting; null without a row template or rows parent.
    SettingToggle* AddToggle(const std::string& label, const std::string& key, int defaultValue = 1);
    void Open();
    void Close();
    bool IsOpen() const;
    // Bound to the nickname entry's end of edit.
    void OnNameEntered();
    void RefreshName();
};

} // namespace Platform

TT_RECORD(Platform::SettingsToggleEntry) {
    using Platform::SettingsToggleEntry;
    type.Field("key", &SettingsToggleEntry::key);
    type.Field("label", &SettingsToggleEntry::label);
    type.Field("defaultValue", &SettingsToggleEntry::defaultValue, 0, 1);
}
