#pragma once
// Places a building's neutral crowd on its roof in a fixed pattern that depends on its size.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/core/Vec3.h"

#include <array>
#include <vector>

namespace Gameplay::RagdollBase {
class FollowerRagdoll;
}

namespace Gameplay::MapBase::Buildings {

class RagdollCreator : public Platform::Component {
public:
    int neutralRagdollCount = 0;
    // A 3 x 3 grid at height 1: centre, the four sides, then the corners (crowds of 6 to 9).
    const std::array<Platform::Vec3, 9> ragdollSpawnLocalPositions{{
        {0, 1, 0},
        {1, 1, 0},
        {-1, 1, 0},
        {0, 1, 1},
        {0, 1, -1},
        {1, 1, -1},
        {1, 1, 1},
        {-1, 1, -1},
        {-1, 1, 1},
    }};

    // Copies of the follower template under topFloor, at the pattern's local positions.
    std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>>
    CreateNeutralRagdolls(Platform::Transform& topFloor, int count);

private:
    std::vector<Platform::Vec3> GetCreationPositions(int count) const;
};

} // namespace Gameplay::MapBase::Buildings
