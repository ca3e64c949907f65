/*
 * Routes the back control, visibility changes, scene loads and static calls into one pause state.
 * That state is Time's own flag, with no copy kept here, so Paused cannot disagree with the clock.
 */
#include "platform/ui/PauseModule.h"

#include "platform/core/AppEvents.h"
#include "platform/core/Input.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Time.h"
#include "platform/ui/SettingsCard.h"
#include "platform/ui/UiModule.h"

namespace Platform {

PauseModule::PauseModule() {
    // The subscription refers to this object, so its id is kept for the destructor to end it.
    subscription_ = AppEvents::VisibilityChanged().Subscribe(this, &PauseModule::OnVisibilityChanged);
}

PauseModule::~PauseModule() {
    AppEvents::VisibilityChanged().Unsubscribe(subscription_);
    // The flag is global and would otherwise stay set after the module is gone.
    Time::SetPaused(false);
}

void PauseModule::Pause() {
    // A repeated pause leaves the focus alone.
    if (Time::paused())
        return;
    Time::SetPaused(true);
    // The card takes the keyboard: a name being typed is finished first.
    if (UiModule* ui = UiModule::Current())
        ui->Focus(nullptr);
}

void PauseModule::Resume() {
    Time::SetPaused(false);
}

void PauseModule::Toggle() {
    if (Time::paused())
        Resume();
    else
        Pause();
}

bool PauseModule::Paused() {
    return Time::paused();
}

void PauseModule::OnInput() {
    if (!Input::BackPressedThisFrame())
        return;
    // Back on the settings card closes it (back to the card it came from).
    if (SettingsCard* settings = SettingsCard::Current(); settings && settings->IsOpen()) {
        settings->Close();
        // The press is used up here; going on to Toggle would also resume the paused game behind
        // the card.
        return;
    }
    Toggle();
}

void PauseModule::OnSceneLoaded() {
    Resume();
}

void PauseModule::OnVisibilityChanged(bool shown) {
    if (!shown)
        Pause();
}

TT_ENGINE_MODULE(Pause, 115, [](const ModuleOptions&) -> std::unique_ptr<EngineModule> {
    return std::make_unique<PauseModule>();
});

} // namespace Platform
