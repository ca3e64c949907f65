#pragma once
// The count of characters in the player's crowd (leader included), shown beside the paint
// bubble. It reads the player's contestant every frame and rewrites its text only when the count
// changes.
//
// Scene data (type "Feedback::CrowdCounter"): countText.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Ui.h"

namespace Feedback {

class CrowdCounter : public Platform::Component {
public:
    Platform::Ref<Platform::Text> countText;

    // The count shown last (-1 before the first).
    int Count() const { return count_; }

    void Update() override;

private:
    int count_ = -1;
};

} // namespace Feedback
