#pragma once
// The pause card of a scene: shown while the game is paused (PauseModule) and the settings card
// is not open over it. Its controls are bound in scene data to Continue, Restart, Quit and
// OpenSettings.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace Platform {

class PauseMenu final : public Component {
public:
    // The card ("PAUSED" and its buttons); hidden while the game runs.
    Ref<GameObject> card;

    // Every frame, after the updates: the card follows the pause.
    void LateUpdate() override;

    void Continue();
    // Reloads the current scene, unpaused.
    void Restart();
    // Ends the program after this frame.
    void Quit();
    void OpenSettings();
};

} // namespace Platform
