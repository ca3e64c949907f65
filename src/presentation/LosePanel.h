#pragma once
// The panel shown when the player does not finish first; carries the result message label and,
// below it, a line that depends on how far the player finished behind the leader: a close
// finish, a near one or a far one, split at the two margins (percentage points of all floors).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Ui.h"

#include <string>

namespace UI {

class LosePanel : public Platform::Component {
public:
    Platform::Ref<Platform::Text> text;
    // The second line; optional.
    Platform::Ref<Platform::Text> marginText;
    // Behind by less than closeMargin points: closeLine; less than nearMargin: nearLine; else farLine.
    float closeMargin = 5.0f;
    float nearMargin = 20.0f;
    std::string closeLine = "So close! Try again.";
    std::string nearLine = "Not far off. Go again!";
    std::string farLine = "Grab more paint next time!";

    void SetLoseScreenMessage(const std::string& msg);
    // Sets the second line for a finish `pointsBehind` percentage points behind the leader.
    void ShowMargin(float pointsBehind);
    const std::string& LineForMargin(float pointsBehind) const;
};

} // namespace UI
