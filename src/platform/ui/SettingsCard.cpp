/*
 * Manages the settings card: its toggle rows, its visibility and the nickname entry. Awake
 * registers the card as the current one and builds the rows; each row then reads and writes the
 * store by itself. The name goes from the field to the store and comes back as the field's
 * placeholder.
 */
#include "platform/ui/SettingsCard.h"

#include "platform/core/SettingsStore.h"
#include "platform/core/Transform.h"
#include "platform/ui/SettingToggle.h"
#include "platform/ui/Ui.h"

namespace Platform {

namespace {
Ref<SettingsCard> currentCard;
} // namespace

SettingsCard* SettingsCard::Current() {
    return currentCard.Get();
}

Callback<>& SettingsCard::Closed() {
    // One event shared by all cards, so a subscription does not depend on a particular card.
    static Callback<> cb;
    return cb;
}

void SettingsCard::Awake() {
    currentCard.Reset(this);
    for (const SettingsToggleEntry& t : toggles)
        AddToggle(t.label, t.key, t.defaultValue);
    RefreshName();
}

void SettingsCard::OnDestroy() {
    // A newer card may already have taken the place, and it must stay registered.
    if (currentCard.Get() == this)
        currentCard.Reset();
}

SettingToggle* SettingsCard::AddToggle(const std::string& label, const std::string& key, int defaultValue) {
    if (!toggleRowTemplate || !rows || key.empty())
        return nullptr;
    GameObject* row = Instantiate(*toggleRowTemplate, &rows->transform());
    SettingToggle* toggle = row ? row->GetComponent<SettingToggle>() : nullptr;
    if (!toggle)
        return nullptr;
    row->name = "Toggle " + key;
    toggle->key = key;
    toggle->defaultValue = defaultValue;
    if (toggle->label)
        toggle->label->text = label;
    // The copy starts with the template's key and default, so the switch is redrawn once its own
    // are set.
    toggle->Refresh();
    return toggle;
}

void SettingsCard::Open() {
    RefreshName();
    if (card)
        card->SetActive(true);
}

void SettingsCard::Close() {
    // Read before hiding, so that closing a card that is already closed does not raise Closed.
    const bool wasOpen = IsOpen();
    if (card)
        card->SetActive(false);
    if (wasOpen)
        Closed().Call();
}

bool SettingsCard::IsOpen() const {
    return card && card->activeSelf();
}

void SettingsCard::OnNameEntered() {
    InputField* field = nameField.Get();
    // An empty entry leaves the stored name as it is.
    if (!field || field->text.empty())
        return;
    SettingsStore::Current().SetString(nameKey, field->text);
    // Emptying the field lets its placeholder show again, and RefreshName then puts the new name
    // there.
    field->SetText("");
    RefreshName();
}

void SettingsCard::RefreshName() {
    InputField* field = nameField.Get();
    if (!field || !field->placeholder)
        return;
    const std::string stored = SettingsStore::Current().GetString(nameKey, nameDefault);
    // A name equal to the default counts as not chosen: with the default fields, "You" is shown as
    // "Player".
    field->placeholder->text = stored == nameDefault ? namePlaceholderForDefault : stored;
}

} // namespace Platform

TT_COMPONENT(Platform::SettingsCard) {
    using Platform::SettingsCard;
    type.Field("card", &SettingsCard::card);
    type.Field("rows", &SettingsCard::rows);
    type.Field("toggleRowTemplate", &SettingsCard::toggleRowTemplate);
    type.Field("toggles", &SettingsCard::toggles);
    type.Field("nameField", &SettingsCard::nameField);
    type.Field("nameKey", &SettingsCard::nameKey);
    type.Field("nameDefault", &SettingsCard::nameDefault);
    type.Field("namePlaceholderForDefault", &SettingsCard::namePlaceholderForDefault);
    type.Operation("Open", &SettingsCard::Open);
    type.Operation("Close", &SettingsCard::Close);
    type.Operation("OnNameEntered", &SettingsCard::OnNameEntered);
}
