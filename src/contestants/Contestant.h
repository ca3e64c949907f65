#pragma once
// One side of the match: the player or a computer opponent, the hub of its crowd.
// For now only what a captured building needs: the contestant's index, the parent of its crowd
// and the hand-over of a roof's neutral characters.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

#include <vector>

namespace Gameplay::RagdollBase {
class FollowerRagdoll;
}

namespace Gameplay::ContestantBase {

class Contestant : public Platform::Component {
public:
    int contestantIndex = 0;
    Platform::Ref<Platform::GameObject> ragdollsParent;

    // Prepares every character of the list for this contestant in its character colour and takes
    // it into the crowd at once: it is recorded as joined and moved under ragdollsParent, keeping
    // its world position. The full crowd adds the jump: each character is launched from the roof
    // towards the crowd's middle and joins (followers motor, ammo distributor) when it lands.
    // Reads the list during the call only.
    void CaptureBuildingRagdolls(const std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>>& ragdolls);

    // Characters that joined through captured buildings, in order of joining.
    const std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>>& JoinedRagdolls() const { return joined_; }

private:
    std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>> joined_;
};

} // namespace Gameplay::ContestantBase
