#pragma once
// The start control's panel: starts whatever the scene holds (a match, a tutorial or both) and
// hides itself.
#include "platform/core/Component.h"

namespace UI {

class StartPanel : public Platform::Component {
public:
    // Bound to the start control in scene data.
    void StartGame();
};

} // namespace UI
