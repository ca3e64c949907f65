/*
 * Derives the pause card's visibility each frame from the pause state and the settings card, so
 * neither has to notify it. The operations change those states, and two of them then call
 * LateUpdate directly to show the result at once.
 */
#include "platform/ui/PauseMenu.h"

#include "platform/core/AppEvents.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/LaunchOptions.h"
#include "platform/ui/PauseModule.h"
#include "platform/ui/SettingsCard.h"

namespace Platform {

void PauseMenu::LateUpdate() {
    GameObject* c = card.Get();
    if (!c)
        return;
    const SettingsCard* settings = SettingsCard::Current();
    const bool shown = PauseModule::Paused() && !(settings && settings->IsOpen());
    // Touches the object only on a change, not every frame.
    if (c->activeSelf() != shown)
        c->SetActive(shown);
}

void PauseMenu::Continue() {
    PauseModule::Resume();
    LateUpdate();
}

void PauseMenu::Restart() {
    // Resuming first means the reload does not rely on a pause module to clear the pause.
    PauseModule::Resume();
    SceneManager::ReloadCurrentScene();
}

void PauseMenu::Quit() {
    // Listeners hear of the quit before the exit is requested.
    AppEvents::QuitRequested().Call();
    LaunchOptions::RequestExit();
}

void PauseMenu::OpenSettings() {
    if (SettingsCard* settings = SettingsCard::Current())
        settings->Open();
    LateUpdate();
}

} // namespace Platform

TT_COMPONENT(Platform::PauseMenu) {
    using Platform::PauseMenu;
    type.Field("card", &PauseMenu::card);
    type.Operation("Continue", &PauseMenu::Continue);
    type.Operation("Restart", &PauseMenu::Restart);
    type.Operation("Quit", &PauseMenu::Quit);
    type.Operation("OpenSettings", &PauseMenu::OpenSettings);
}
