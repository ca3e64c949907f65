/*
 * Steers a crowd by summing two weighted vectors per follower, a pull that grows with the distance
 * to the leader and a push that shrinks with it. Followers join through the add methods, and each
 * update hands the sum to the follower's own movement. Without a leader or followers the update
 * does nothing.
 */
#include "control/FollowersMotor.h"

#include "platform/core/FieldCodec.h"
#include "platform/core/Transform.h"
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

void FollowersMotor::Update() {
    if (followers.empty())
        return;
    const Platform::GameObject* l = leader.Get();
    if (!l)
        return;
    // The length is read again before each element: a follower added while steering is steered.
    for (std::size_t k = 0; k < followers.size(); ++k) {
        // An empty reference is skipped but keeps its place in the list, so the order of the
        // others is unchanged.
        RagdollBase::FollowerRagdoll* follower = followers[k].Get();
        if (!follower)
            continue;
        // With both weights at 1 the two cancel at distance 1. At distance 2 the pull of 2 beats
        // the push of 0.5, leaving 1.5 towards the leader; at 0.5 the same 1.5 points away.
        const Platform::Vec3 m = followLeaderWeight * CalculateFollowLeaderVector(*follower, *l) +
                                 avoidLeaderWeight * CalculateAvoidLeaderVector(*follower, *l);
        follower->MoveRagdoll(m);
    }
}

Platform::Vec3 FollowersMotor::CalculateFollowLeaderVector(const RagdollBase::FollowerRagdoll& follower,
                                                           const Platform::GameObject& leader) {
    return leader.transform().position() - follower.transform().position();
}

Platform::Vec3 FollowersMotor::CalculateAvoidLeaderVector(const RagdollBase::FollowerRagdoll& follower,
                                                          const Platform::GameObject& leader) {
    const Platform::Vec3 away = follower.transform().position() - leader.transform().position();
    const float sqrDistance = away.SqrMagnitude();
    if (away == Platform::Vec3::Zero()) {
        // Standing on the leader: one unit behind it on the ground plane (or -z if it faces
        // straight up or down).
        const Platform::Vec3 f = leader.transform().forward();
        // Height is dropped before normalising, so a tilted leader still gives a full-length push:
        // forward (0.6, 0.8, 0) yields (-1, 0, 0).
        const Platform::Vec3 back = Platform::Vec3{-f.x, 0.0f, -f.z}.Normalized();
        return back == Platform::Vec3::Zero() ? Platform::Vec3{0, 0, -1} : back;
    }
    // Dividing by the squared distance leaves a length of one over the distance: 4 units away
    // gives 0.25. The zero case has already returned.
    return away / sqrDistance;
}

} // namespace Gameplay::Motors

TT_COMPONENT(Gameplay::Motors::FollowersMotor) {
    using Gameplay::Motors::FollowersMotor;
    type.Field("followLeaderWeight", &FollowersMotor::followLeaderWeight, 0, 100);
    type.Field("avoidLeaderWeight", &FollowersMotor::avoidLeaderWeight, 0, 100);
}
