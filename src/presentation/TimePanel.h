#pragma once
// The match timer: the time left as minutes and two-digit seconds ("3:00", "0:05").
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Ui.h"

namespace UI {

class TimePanel : public Platform::Component {
public:
    Platform::Ref<Platform::Text> remainingTimeText;

    // Whole seconds left, 0 or more.
    void ShowTime(int time);
};

} // namespace UI
