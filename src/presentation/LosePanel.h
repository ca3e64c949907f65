#pragma once
// The panel shown when the player does not finish first; carries the result message label.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Ui.h"

#include <string>

namespace UI {

class LosePanel : public Platform::Component {
public:
    Platform::Ref<Platform::Text> text;

    void SetLoseScreenMessage(const std::string& msg);
};

} // namespace UI
