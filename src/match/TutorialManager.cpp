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
    Invoke([this] { EndTutorial(); }, endTutorialDelay);
}

void TutorialManager::OnContinueButton() {
    instance = nullptr;
    Platform::SceneManager::LoadScene(mainSceneName);
}

void TutorialManager::EndTutorial() {
    if (endPanel)
        endPanel->SetActive(true);
    if (ammoCountBubble)
        ammoCountBubble->SetActive(false);
    SetTutorialDone();
}

void TutorialManager::SetTutorialDone() {
    Platform::SettingsStore::Current().SetInt(tutorialDoneKey, 1);
}

} // namespace Tutorial

TT_COMPONENT(Tutorial::TutorialManager) {
    using Tutorial::TutorialManager;
    type.Field("contestantManager", &TutorialManager::contestantManager);
    type.Field("endPanel", &TutorialManager::endPanel);
    type.Field("ammoCountBubble", &TutorialManager::ammoCountBubble);
    type.Operation("StartTutorial", &TutorialManager::StartTutorial);
    type.Operation("OnContinueButton", &TutorialManager::OnContinueButton);
}
