#pragma once
// Keeps the player's crowd in sight when a building between it and the camera turns
// see-through: while any building of the map is faded, every character of the player's
// contestant (those who joined later too) draws in an overlay render queue, after the see-through
// floors, which write no depth. Solid buildings still hide the crowd as before. Outside those
// moments the characters keep their own queue, so they batch with everyone else's and the frame
// has no draw calls more than without this.
//
// Scene data (type "Feedback::CrowdOnTop"): overlayQueue (4000 or more).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/MeshRenderer.h"

#include <cstddef>
#include <vector>

namespace Feedback {

class CrowdOnTop : public Platform::Component {
public:
    int overlayQueue = 4000;

    // Whether the player's characters draw in the overlay queue now.
    bool Raised() const { return raised_; }

    // Takes in characters new in the player's crowd and follows the buildings' fading.
    void Update() override;

private:
    struct Part {
        Platform::Ref<Platform::MeshRenderer> renderer;
        int ownQueue = 0;
    };
    void Apply(const Part& part) const;

    std::vector<Part> parts_;
    std::size_t known_ = 0; // characters of the crowd taken in so far
    bool raised_ = false;
};

} // namespace Feedback
