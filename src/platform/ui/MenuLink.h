#pragma once
// Opens the scene's shared menus from a control of another card (the start card's settings
// button, an on-screen pause button): operations OpenSettings and Pause, bound in scene data.
#include "platform/core/Component.h"

namespace Platform {

class MenuLink final : public Component {
public:
    void OpenSettings();
    void Pause();
};

} // namespace Platform
