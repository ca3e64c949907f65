/*
 * Drives the tutorial from its start button to the stored flag that lets later launches skip it.
 * StartTutorial sets up the scene, OnBuildingCaptured schedules EndTutorial, and EndTutorial is
 * the one place here that has the flag stored, so a player who continues before it has run leaves
 * the flag as it was.
 */
#include "match/TutorialManager.h"

#include "contestants/ContestantManager.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/SettingsStore.h"

namespace Tutorial {

void TutorialManager::Awake() {
    instance = this;
}

bool TutorialManager::IsTutorialDone() {
    return Platform::SettingsStore::Current().GetInt(tutorialDoneKey, 0) == 1;
}

void TutorialManager::StartTutorial() {
    if (contestantManager)
        contestantManager->ActivateContestants();
    if (ammoCountBubble)
        ammoCountBubble->SetActive(true);
}

void TutorialManager::OnBuildingCaptured() {
    // Its job is done: the tower is painted.
    if (hint)
        hint->SetActive(false);
    Invoke([this] { EndTutorial(); }, endTutorialDelay);
}

void TutorialManager::OnContinueButton() {
    // Cleared before the load, so a StartPanel in the next scene does not find this manager and
    // start the tutorial again.
    instance = nullptr;
    Platform::SceneManager::LoadScene(mainSceneName);
}

void TutorialManager::EndTutorial() {
    if (endPanel)
        endPanel->SetActive(true);
    if (ammoCountBubble)
        ammoCountBubble->SetActive(false);
    if (hint)
        hint->SetActive(false);
    SetTutorialDone();
}

void TutorialManager::SetTutorialDone() {
    // IsTutorialDone compares with exactly this 1, so the two must change together.
    Platform::SettingsStore::Current().SetInt(tutorialDoneKey, 1);
}

} // namespace Tutorial

TT_COMPONENT(Tutorial::TutorialManager) {
    using Tutorial::TutorialManager;
    type.Field("contestantManager", &TutorialManager::contestantManager);
    type.Field("endPanel", &TutorialManager::endPanel);
    type.Field("ammoCountBubble", &TutorialManager::ammoCountBubble);
    type.Field("hint", &TutorialManager::hint);
    type.Operation("StartTutorial", &TutorialManager::StartTutorial);
    type.Operation("OnContinueButton", &TutorialManager::OnContinueButton);
}
