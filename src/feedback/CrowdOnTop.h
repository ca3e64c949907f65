#pragma once
// Keeps the player's crowd in sight when a building between it and the camera turns
// see-through: every character of the player's contestant (those who join later too) draws in an
// overlay render queue, after the see-through floors, which write no depth. Solid buildings still
// hide the crowd as before; only faded ones let it show at full strength.
//
// Scene data (type "Feedback::CrowdOnTop"): overlayQueue (4000 or more).
#include "platform/core/Component.h"

#include <cstddef>

namespace Feedback {

class CrowdOnTop : public Platform::Component {
public:
    int overlayQueue = 4000;

    // Characters already moved to the overlay queue.
    std::size_t Raised() const { return raised_; }

    // Moves characters that are new in the player's crowd.
    void Update() override;

private:
    std::size_t raised_ = 0;
};

} // namespace Feedback
