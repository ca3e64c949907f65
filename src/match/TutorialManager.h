#pragma once
// Runs the tutorial scene: the start control wakes the contestants and shows the paint counter;
// a captured building ends the tutorial two seconds of game time later, showing the end panel,
// hiding the paint counter and remembering in the settings store that the tutorial is done; the
// continue control leaves for the main scene.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace Gameplay::ContestantBase {
class ContestantManager;
}

namespace Tutorial {

class TutorialManager : public Platform::Component {
public:
    static inline Platform::Ref<TutorialManager> instance;

    Platform::Ref<Gameplay::ContestantBase::ContestantManager> contestantManager;
    Platform::Ref<Platform::GameObject> endPanel;
    Platform::Ref<Platform::GameObject> ammoCountBubble;
    // The hint banner over the tower ("Walk into the circle ..."), optional: hidden once a tower
    // has been captured, so it never shows under the end panel.
    Platform::Ref<Platform::GameObject> hint;

    static constexpr const char* tutorialDoneKey = "tutorialDone";
    static constexpr const char* mainSceneName = "Main";
    static constexpr float endTutorialDelay = 2.0f;

    void Awake() override;
    // Only a stored 1 counts as done; no key, or any other value, means not yet.
    static bool IsTutorialDone();
    // Wakes every contestant, then shows the paint counter.
    void StartTutorial();
    // Each capture, by anyone, arranges its own end call (two captures end it twice, harmlessly).
    void OnBuildingCaptured();
    // Bound to the continue control: no tutorial manager is published any more, and the main
    // scene is loaded (also before the tutorial has ended).
    void OnContinueButton();

private:
    void EndTutorial();
    void SetTutorialDone();
};

} // namespace Tutorial
