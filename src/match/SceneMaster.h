#pragma once
// The router of the entry scene: the first launch goes to the tutorial, every launch after the
// tutorial has been finished goes straight to the main scene.
#include "platform/core/Component.h"

namespace SceneManagement {

class SceneMaster : public Platform::Component {
public:
    static constexpr const char* tutorialSceneName = "Tutorial";
    static constexpr const char* mainSceneName = "Main";

    // Routes as soon as the router exists.
    void Awake() override;
    // The scene the router sends the player to, from the stored tutorial state.
    static const char* DestinationSceneName();
};

} // namespace SceneManagement
