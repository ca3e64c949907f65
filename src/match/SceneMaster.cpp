/*
 * Leaves the entry scene in Awake for the scene that DestinationSceneName picks from the stored
 * tutorial flag, which is read anew on each call.
 */
#include "match/SceneMaster.h"

#include "match/TutorialManager.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"

namespace SceneManagement {

void SceneMaster::Awake() {
    Platform::SceneManager::LoadScene(DestinationSceneName());
}

const char* SceneMaster::DestinationSceneName() {
    return Tutorial::TutorialManager::IsTutorialDone() ? mainSceneName : tutorialSceneName;
}

} // namespace SceneManagement

TT_COMPONENT(SceneManagement::SceneMaster) {}
