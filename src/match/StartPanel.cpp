/*
 * Passes one press to the match manager, then to the tutorial manager, skipping whichever has no
 * published instance, and hides its own object last, whether or not either was found.
 */
#include "match/StartPanel.h"

#include "match/GameManager.h"
#include "match/TutorialManager.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"

namespace UI {

void StartPanel::StartGame() {
    if (GameManager* match = GameManager::instance.Get())
        match->StartGame();
    if (Tutorial::TutorialManager* tutorial = Tutorial::TutorialManager::instance.Get())
        tutorial->StartTutorial();
    gameObject().SetActive(false);
}

} // namespace UI

TT_COMPONENT(UI::StartPanel) {
    type.Operation("StartGame", &UI::StartPanel::StartGame);
}
