#pragma once
// Keeps a contestant's crowd together behind its leader.
//
// For now it holds what the contestant wires into it: the leader and the followers in the order
// they joined. Later work adds the steering step that every frame pulls each follower towards
// the leader when it trails and pushes it away when it crowds the leader.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

#include <vector>

namespace Gameplay::RagdollBase {
class FollowerRagdoll;
}

namespace Gameplay::Motors {

class FollowersMotor : public Platform::Component {
public:
    float followLeaderWeight = 1.0f;
    float avoidLeaderWeight = 1.0f;
    // Only the leader's position is read.
    Platform::Ref<Platform::GameObject> leader;
    // Only ever grows.
    std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>> followers;

    void SetLeader(Platform::GameObject* leader);
    void AddFollower(RagdollBase::FollowerRagdoll& follower);
    void AddFollowers(const std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>>& followers);
};

} // namespace Gameplay::Motors
