// Characters: who may take a pickup, the counts on receiving and throwing paint (the sum
// invariant), the player's start stock, crowns, and the moving flag each class sets.
#include "contestants/CrowdTestScene.h"

#include "platform/animation/Animator.h"
#include "platform/render/Material.h"

#include <gtest/gtest.h>

namespace CrowdTest {
namespace {

using Gameplay::RagdollBase::FollowerRagdoll;
using Gameplay::RagdollBase::Controllers::RagdollAnimationController;

// A contestant (index 1) of a leader and one follower, and a neutral character.
struct Touches {
    CrowdScene scene;
    Contestant* c = nullptr;
    FollowerRagdoll* neutral = nullptr;
    Touches() {
        c = scene.AddContestant<Contestant, FollowerRagdoll>(1, 1);
        // This character is in no contestant's crowd, so there is no contestant whose pickups it
        // could take.
        neutral = scene.Character<FollowerRagdoll>("Neutral", {5, 0, 5});
        scene.Step(1);
    }
    Ragdoll& Leader() { return *c->leaderRagdoll; }
};

// The handler gets only a collider, so it has to work out whether that is a pickup and whose it
// is. The collider's enabled flag serves as the sign of a taken pickup: it goes off when the
// pickup is collected and stays on after a refusal.
TEST(RagdollTouch, OnlyAPreparedCharacterTakesAPickupOfItsOwnContestant) {
    Touches fx;
    PaintAmmo* foreign = fx.scene.Pickup(2);
    fx.Leader().OnTriggerEnter(*foreign->ammoCollider);
    EXPECT_TRUE(foreign->ammoCollider->enabled()) << "the pickup of another colour stays";
    EXPECT_EQ(fx.c->TotalAmmo(), 0);

    // The same pickup is offered twice. The neutral character must leave it untouched, or the
    // leader could not collect it further down.
    PaintAmmo* own = fx.scene.Pickup(1);
    fx.neutral->OnTriggerEnter(*own->ammoCollider);
    EXPECT_TRUE(own->ammoCollider->enabled()) << "a neutral character takes nothing";

    // A collider that is no pickup does nothing either.
    GameObject* rock = fx.scene.engine.scene().CreateObject("Rock");
    fx.Leader().OnTriggerEnter(*rock->AddComponent<SphereCollider>());
    EXPECT_EQ(fx.c->TotalAmmo(), 0);

    fx.Leader().OnTriggerEnter(*own->ammoCollider);
    EXPECT_FALSE(own->ammoCollider->enabled());
    EXPECT_EQ(fx.c->TotalAmmo(), 1);
    // The contestant's total is kept apart from the counts of its characters, so a pickup has to
    // raise both by the same amount.
    EXPECT_EQ(fx.c->TotalAmmo(), CrowdScene::CrowdAmmo(*fx.c));
}

// Disabling the collider on the first touch is not enough, because the second enter still arrives.
// That call must change neither the total nor the number of notices.
TEST(RagdollTouch, APickupTouchedByTwoCharactersInOneStepIsCollectedOnce) {
    Touches fx;
    int notices = 0;
    fx.c->AmmoCollected.Subscribe([&](Contestant&) { ++notices; });
    PaintAmmo* own = fx.scene.Pickup(1);
    Ragdoll& follower = *fx.c->startFollowerRagdolls[0];
    // Both enters were reported by the same physics step, before the first took the pickup.
    fx.Leader().OnTriggerEnter(*own->ammoCollider);
    follower.OnTriggerEnter(*own->ammoCollider);
    EXPECT_EQ(fx.c->TotalAmmo(), 1);
    EXPECT_EQ(notices, 1) << "one replacement pickup for one collected pickup";
    EXPECT_EQ(fx.c->TotalAmmo(), CrowdScene::CrowdAmmo(*fx.c));
}

TEST(RagdollReceive, CountsRiseAtOnceAndTheBackpackFollowsOnArrival) {
    Touches fx;
    Ragdoll& r = fx.Leader();
    PaintAmmo* own = fx.scene.Pickup(1, {3, 0, 0});
    // The Ref turns false once the pickup object is destroyed. The plain pointer `own` cannot show
    // that and must not be used after the wait below.
    Ref<GameObject> pickup = &own->gameObject();
    r.RecieveAmmo(*own);
    EXPECT_EQ(r.Ammo(), 1);
    EXPECT_EQ(fx.c->TotalAmmo(), 1);
    // The pickup hangs on the leader's collect point from the moment it is received, before the
    // bag shows the new count.
    EXPECT_EQ(own->transform().parent(), &r.ammoCollectPoint->transform());
    EXPECT_EQ(r.bag->meshRenderer->material()->color(), r.bag->emptyBagColor) << "still the old count";
    fx.scene.StepSeconds(0.5f);
    fx.scene.Step(1);
    EXPECT_FALSE(pickup);
    EXPECT_EQ(r.bag->meshRenderer->material()->color(), r.bag->filledBagColor);
}

// Starting from 3 units, two prepared throws give 3 held, 2 reserved and 1 available. One release
// makes that 2 held and 1 reserved, and the abort leaves 2 held, none reserved and 2 available.
TEST(RagdollThrow, ReservesPaintUntilTheBulletLeavesAndKeepsTheSumAfterEveryStep) {
    Touches fx;
    Ragdoll& r = fx.Leader();
    for (int k = 0; k < 3; ++k)
        r.RecieveAmmo(*fx.scene.Pickup(1));
    Floor* floor = fx.scene.AddFloor("Target", nullptr);
    floor->transform().SetPosition({0, 0, 10});
    // Called after each stage: reserving and aborting must leave both sides alone, while a release
    // has to lower the character's count and the contestant's total together.
    auto sum = [&] { EXPECT_EQ(fx.c->TotalAmmo(), CrowdScene::CrowdAmmo(*fx.c)); };

    // With nothing reserved the abort must not push the reservation below zero.
    r.AbortThrow();
    EXPECT_EQ(r.ammoToShoot, 0) << "an abort with nothing prepared";
    r.PrepareForThrow(*floor);
    r.PrepareForThrow(*floor);
    EXPECT_EQ(r.ammoToShoot, 2);
    EXPECT_EQ(r.GetAvailableAmmoCount(), 1);
    EXPECT_EQ(r.Ammo(), 3) << "nothing spent before the release";
    // Preparing a throw also turns the character, at once and without a step. The expected
    // direction leaves out the height, so it stays level.
    const Vec3 face = floor->GetClosestFacePositon(r.transform().position());
    const Vec3 p = r.transform().position();
    EXPECT_TRUE(r.transform().forward() == Vec3(face.x - p.x, 0, face.z - p.z).Normalized());
    sum();
    r.OnBulletThrowed();
    EXPECT_EQ(r.Ammo(), 2);
    EXPECT_EQ(r.ammoToShoot, 1);
    sum();
    // The abort drops what is still reserved but does not bring back the unit already thrown, so 2
    // remain rather than 3.
    r.AbortThrow();
    EXPECT_EQ(r.ammoToShoot, 0);
    EXPECT_EQ(r.Ammo(), 2);
    EXPECT_EQ(r.GetAvailableAmmoCount(), 2);
    sum();
}

TEST(RagdollFacing, ALookStraightUpOrDownKeepsTheFacing) {
    Touches fx;
    Ragdoll& r = fx.Leader();
    r.LookRotation({1, 0, 0});
    EXPECT_TRUE(r.transform().forward() == Vec3(1, 0, 0));
    // A zero vector names no direction to turn to, so the facing of +x set just before has to
    // survive.
    r.LookRotation({});
    EXPECT_TRUE(r.transform().forward() == Vec3(1, 0, 0));
}

TEST(RagdollCrown, IsShownAndHiddenOnlyOnRequest) {
    Touches fx;
    EXPECT_FALSE(fx.Leader().crown->activeSelf());
    fx.c->OpenRagdollCrown();
    EXPECT_TRUE(fx.Leader().crown->activeSelf());
    fx.c->CloseRagdollCrown();
    EXPECT_FALSE(fx.Leader().crown->activeSelf());
}

// The stock must show up in the leader's count, the contestant's total and the bubble alike. A
// total of 20 would mean it had been added twice.
TEST(PlayerRagdollStock, StartsWithTenUnitsCountedOnceAndShown) {
    CrowdScene scene;
    auto* player = scene.AddContestant<Player, PlayerRagdoll>(0, 2);
    auto* bubble = scene.engine.scene().CreateObject("Bubble")->AddComponent<AmmoBubble>();
    // Set before the first step, because its count is checked right after it.
    player->ammoBubble = bubble;
    scene.Step(1);
    const Ragdoll& leader = *player->leaderRagdoll;
    EXPECT_EQ(leader.Ammo(), 10);
    EXPECT_EQ(player->TotalAmmo(), 10);
    EXPECT_EQ(bubble->Count(), 10);
    EXPECT_EQ(leader.bag->meshRenderer->material()->color(), RgbaF::From(ColorsOf(0).bagColor));
    // Starts at 1 to pass over the leader, who holds the whole stock.
    for (std::size_t k = 1; k < player->Ragdolls().size(); ++k)
        EXPECT_EQ(player->Ragdolls()[k]->Ammo(), 0);
    scene.StepSeconds(0.3f);
    EXPECT_TRUE(leader.bag->bagTransform->transform().localScale() == Vec3(1, 1, 1));
}

// The moving flag as the animator holds it after each class's MoveRagdoll.
class MovingFlag : public ::testing::Test {
protected:
    template <class R> R* Animated(const char* name) {
        R* r = scene.Character<R>(name, {});
        // A few bones of the rig for the clips to pose.
        Transform* bone = &r->transform();
        // Each bone is created under the one before it, which gives a nested chain below the
        // character and not four siblings.
        for (const char* bname : {"Body", "Hips", "Torso", "ArmUpperR"})
            bone = &scene.engine.scene().CreateObject(bname, bone)->transform();
        // `template` is needed because the type of `r` depends on R; without it the `<` would be
        // read as a less-than sign.
        auto* animator = r->gameObject().template AddComponent<Platform::Animator>();
        animator->SetController("Character");
        auto* anim = r->gameObject().template AddComponent<RagdollAnimationController>();
        anim->animator = animator;
        r->ragdollAnimationController = anim;
        return r;
    }
    static bool Flag(Ragdoll& r) {
        return r.ragdollAnimationController->animator->GetBool(r.ragdollAnimationController->isMovingParam);
    }
    CrowdScene scene;
};

// Leaders count as moving for a vector of any length but zero. Followers need a squared length
// strictly above 0.01, so a length of about 0.1 is still standing still.
TEST_F(MovingFlag, LeadersMoveForAnyNonZeroVectorFollowersAboveTheThreshold) {
    auto* player = Animated<PlayerRagdoll>("Player");
    auto* opponent = Animated<OpponentRagdoll>("Opponent");
    auto* follower = Animated<FollowerRagdoll>("Follower");
    const float justAbove = 0.1001f;
    // In float, 0.1f squared rounds to slightly above 0.01f and would miss the boundary. These two
    // components square to 0.000004 and about 0.009996, whose sum rounds to exactly 0.01f, as the
    // assertion confirms.
    const Vec3 atThreshold{0.002f, 0, 0.0999799967f};
    ASSERT_EQ(atThreshold.SqrMagnitude(), 0.01f);
    const struct {
        const char* name;
        Vec3 v;
        bool leader, follower;
    } cases[] = {
        {"zero", {0, 0, 0}, false, false},
        {"unit", {0, 0, 1}, true, true},
        {"tiny", {1e-4f, 0, 0}, true, false},
        {"squared length exactly 0.01", atThreshold, true, false},
        {"just above", {justAbove, 0, 0}, true, true},
    };
    // The same three characters go through all cases in turn, so the follower's flag must also be
    // cleared again: it is set by "unit" and has to be off after "tiny".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player->MoveRagdoll(c.v);
        opponent->MoveRagdoll(c.v);
        follower->MoveRagdoll(c.v);
        EXPECT_EQ(Flag(*player), c.leader);
        EXPECT_EQ(Flag(*opponent), c.leader);
        EXPECT_EQ(Flag(*follower), c.follower);
    }
}

} // namespace
} // namespace CrowdTest
