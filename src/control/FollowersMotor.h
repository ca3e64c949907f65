#pragma once
// Keeps a contestant's crowd together behind its leader: every frame each follower gets a
// movement vector that pulls it towards the leader when it trails and pushes it away when it
// crowds the leader. Each follower reacts to the leader alone; the height difference is kept.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Vec3.h"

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

    // The steering step, for every follower in the order they joined.
    void Update() override;

private:
    // Towards the leader, as long as the distance.
    static Platform::Vec3 CalculateFollowLeaderVector(const RagdollBase::FollowerRagdoll& follower,
                                                      const Platform::GameObject& leader);
    // Away from the leader, of length one over the distance. A follower standing on the leader
    // gets a push of length one straight behind the leader instead of an undefined vector.
    static Platform::Vec3 CalculateAvoidLeaderVector(const RagdollBase::FollowerRagdoll& follower,
                                                     const Platform::GameObject& leader);
};

} // namespace Gameplay::Motors
