/*
 * Forwards two scene operations: settings open only if a card currently exists, while pausing goes
 * through PauseModule's static call and needs no menu object.
 */
#include "platform/ui/MenuLink.h"

#include "platform/core/FieldCodec.h"
#include "platform/ui/PauseModule.h"
#include "platform/ui/SettingsCard.h"

namespace Platform {

void MenuLink::OpenSettings() {
    if (SettingsCard* settings = SettingsCard::Current())
        settings->Open();
}

void MenuLink::Pause() {
    PauseModule::Pause();
}

} // namespace Platform

TT_COMPONENT(Platform::MenuLink) {
    using Platform::MenuLink;
    type.Operation("OpenSettings", &MenuLink::OpenSettings);
    type.Operation("Pause", &MenuLink::Pause);
}
