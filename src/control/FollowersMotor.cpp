#include "control/FollowersMotor.h"

#include "platform/core/FieldCodec.h"
#include "ragdolls/FollowerRagdoll.h"

namespace Gameplay::Motors {

void FollowersMotor::SetLeader(Platform::GameObject* newLeader) {
    leader = newLeader;
}

void FollowersMotor::AddFollower(RagdollBase::FollowerRagdoll& follower) {
    followers.emplace_back(&follower);
}

void FollowersMotor::AddFollowers(const std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>>& added) {
    for (const auto& follower : added)
        if (follower)
            followers.push_back(follower);
}

} // namespace Gameplay::Motors

TT_COMPONENT(Gameplay::Motors::FollowersMotor) {
    using Gameplay::Motors::FollowersMotor;
    type.Field("followLeaderWeight", &FollowersMotor::followLeaderWeight);
    type.Field("avoidLeaderWeight", &FollowersMotor::avoidLeaderWeight);
}
