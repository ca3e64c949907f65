#pragma once
// Runs the tutorial scene. For now the part the buildings reach: a captured building ends the
// tutorial two seconds of game time later, showing the end panel, hiding the paint counter and
// remembering in the settings store that the tutorial is done.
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

    static constexpr const char* tutorialDoneKey = "tutorialDone";
    static constexpr const char* mainSceneName = "Main";
    static constexpr float endTutorialDelay = 2.0f;

    void Awake() override;
    // Each capture, by anyone, arranges its own end call (two captures end it twice, harmlessly).
    void OnBuildingCaptured();

private:
    void EndTutorial();
    void SetTutorialDone();
};

} // namespace Tutorial
