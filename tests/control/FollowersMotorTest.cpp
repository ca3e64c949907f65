// The followers motor: each follower pulled towards its leader when it trails and pushed away
// when it crowds it, in the order the followers joined, with the height difference kept.
#include "contestants/CrowdTestScene.h"
#include "ragdolls/FollowerRagdollController.h"

#include <gtest/gtest.h>

#include <cmath>

namespace CrowdTest {
namespace {

using Gameplay::RagdollBase::Controllers::FollowerRagdollController;

// Checks the vector a FollowersMotor leaves in each follower's controller after an engine step.
// Crowd builds a scene whose leader object carries the motor; Follower adds characters to it and
// Sent reads the result back. Each test places the characters, calls SetLeader, adds followers and
// then steps, since the vectors are only compared after a step.
struct Crowd {
    CrowdScene scene;
    GameObject* leader = nullptr;
    FollowersMotor* motor = nullptr;
    Crowd() {
        leader = scene.engine.scene().CreateObject("Leader");
        motor = leader->AddComponent<FollowersMotor>();
    }
    // The controller is attached here because Sent dereferences it without a null check.
    FollowerRagdoll* Follower(Vec3 at) {
        auto* f = scene.Character<FollowerRagdoll>("Follower", at);
        f->followerRagdollController = f->gameObject().AddComponent<FollowerRagdollController>();
        return f;
    }
    static Vec3 Sent(const FollowerRagdoll& f) { return f.followerRagdollController->moveVector; }
};

TEST(FollowersMotorSteering, PullsTrailingFollowersAndPushesCrowdingOnes) {
    struct Case {
        const char* label;
        float follow, avoid;
        Vec3 leaderAt, followerAt, sent;
    };
    // The expected vector points at the leader with length follow * d - avoid / d, and a negative
    // length pushes away. At d = 0.5 with both weights 1 that is 0.5 - 2 = -1.5, so the follower
    // at +x is sent 1.5 along +x. With avoid 0 only the pull is left: 0.5 * (3, 0, 4) = (1.5, 0,
    // 2).
    const Case cases[] = {
        {"one unit away: balanced", 1, 1, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
        {"two behind: pulled 2 - 1/2", 1, 1, {0, 0, 2}, {0, 0, 0}, {0, 0, 1.5f}},
        {"half a unit: pushed 2 - 1/2 away", 1, 1, {0, 0, 0}, {0.5f, 0, 0}, {1.5f, 0, 0}},
        {"higher leader: the height is kept", 1, 1, {0, 2, 0}, {0, 0, 0}, {0, 1.5f, 0}},
        {"weights: balance at sqrt(4 / 1) = 2", 1, 4, {0, 0, 0}, {0, 0, -2}, {0, 0, 0}},
        {"pull only", 0.5f, 0, {3, 0, 4}, {0, 0, 0}, {1.5f, 0, 2}},
    };
    for (const Case& k : cases) {
        // A new scene for each case, so no follower or weight carries over.
        Crowd fx;
        fx.motor->followLeaderWeight = k.follow;
        fx.motor->avoidLeaderWeight = k.avoid;
        fx.leader->transform().SetPosition(k.leaderAt);
        FollowerRagdoll* f = fx.Follower(k.followerAt);
        fx.motor->SetLeader(fx.leader);
        fx.motor->AddFollower(*f);
        fx.scene.Step(1);
        const Vec3 m = Crowd::Sent(*f);
        EXPECT_NEAR(m.x, k.sent.x, 1e-5f) << k.label;
        EXPECT_NEAR(m.y, k.sent.y, 1e-5f) << k.label;
        EXPECT_NEAR(m.z, k.sent.z, 1e-5f) << k.label;
    }
}

TEST(FollowersMotorSteering, AFollowerStandingOnItsLeaderGetsAFiniteSmallPush) {
    Crowd fx;
    fx.leader->transform().SetPosition({2, 0, 2});
    // At zero distance no direction joins the two, so the leader's facing decides; the quarter
    // turn makes "behind" -x instead of -z.
    fx.leader->transform().SetRotation(Quat::Euler(0, 90, 0)); // facing +x
    FollowerRagdoll* f = fx.Follower({2, 0, 2});
    fx.motor->SetLeader(fx.leader);
    fx.motor->AddFollower(*f);
    fx.scene.Step(1);
    const Vec3 m = Crowd::Sent(*f);
    ASSERT_TRUE(m.IsFinite());
    EXPECT_NEAR(m.Magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR(m.x, -1.0f, 1e-4f) << "behind the leader";
    EXPECT_EQ(m.y, 0.0f);
}

TEST(FollowersMotorSteering, StepsNothingWithoutFollowersAndSteersLateJoinersAfterTheOthers) {
    Crowd fx;
    fx.scene.Step(2); // no leader, no followers: nothing to do
    fx.leader->transform().SetPosition({0, 0, 0});
    fx.motor->SetLeader(fx.leader);
    FollowerRagdoll* a = fx.Follower({0, 0, -2});
    FollowerRagdoll* b = fx.Follower({0, 0, -3});
    fx.motor->AddFollowers({a, b});
    fx.scene.Step(1);
    EXPECT_NEAR(Crowd::Sent(*a).z, 1.5f, 1e-5f);
    FollowerRagdoll* late = fx.Follower({3, 0, 0});
    fx.motor->AddFollower(*late);
    ASSERT_EQ(fx.motor->followers.back().Get(), late);
    // Joining alone sends nothing; the vector stays zero until the next step.
    EXPECT_TRUE(Crowd::Sent(*late) == Vec3::Zero());
    fx.scene.Step(1);
    // Three units away along +x: 3 - 1/3 towards the leader, about -2.667.
    EXPECT_NEAR(Crowd::Sent(*late).x, -3.0f + 1.0f / 3.0f, 1e-5f);
}

} // namespace
} // namespace CrowdTest
