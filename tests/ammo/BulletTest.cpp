// The bullet thrower and the paint bullet: arming a hidden, tinted bullet in the hand, the
// release, aborts before and after it, the hit on exactly the target floor once (on entering or
// on leaving its volume), the player's haptic impact, the splash, and lost bullets.
#include "contestants/ShootingTestScene.h"
#include "platform/services/Haptics.h"

#include <gtest/gtest.h>

namespace ShootingTest {
namespace {

struct CountingHaptics : Platform::HapticsBackend {
    int impacts = 0;
    void LightImpact() override { ++impacts; }
};

// One armed character of contestant `index` in front of a two-floor building.
struct Range {
    ShootingScene scene;
    Contestant* c = nullptr;
    BuildingParts b;
    CountingHaptics haptics;

    explicit Range(int index = 1) {
        Platform::Haptics::SetBackend(&haptics);
        c = scene.AddContestant<Contestant, FollowerRagdoll>(index, 0, {0, 0, -8});
        ShootingScene::ArmCrowd(*c);
        b = scene.AddBuilding(2);
        b.building->Initialize();
        scene.Step(1);
        // Every test starts from three units of ammo, the number the later ammo checks count down
        // from.
        scene.Give(Leader(), 3);
    }
    // Members are destroyed in reverse order, so haptics goes before the scene. Clearing the
    // backend first keeps anything in the scene's teardown from calling a counter that no longer
    // exists.
    ~Range() { Platform::Haptics::SetBackend(nullptr); }
    Ragdoll& Leader() { return *c->leaderRagdoll; }
    BulletThrower& Thrower() { return *Leader().bulletThrower; }
    Floor& F(std::size_t k) { return *b.building->Floors()[k]; }
    // The box on the floor's own object. Tests pass it straight to the bullet's trigger callbacks,
    // so a hit can be checked without waiting for a flight.
    static Collider& VolumeOf(Floor& f) { return *f.gameObject().GetComponent<BoxCollider>(); }
    // The shooting sequence's share of a throw at floor k.
    PaintBullet& Prepare(std::size_t k) {
        // Claims the floor before the throw is prepared. The claim is contestantIndex; the shown
        // owner, coloredContestanIndex, stays as it was until paint hits the floor.
        F(k).CaptureFloor(c->contestantIndex);
        Leader().PrepareForThrow(F(k));
        return *Thrower().bullet;
    }
};

TEST(BulletThrowerPrepare, ArmsAHiddenBulletInTheHandInTheContestantsColourAndStartsTheThrow) {
    Range fx(2);
    PaintBullet& bullet = fx.Prepare(1);
    EXPECT_EQ(bullet.transform().parent(), &fx.Thrower().bulletHolder->transform());
    EXPECT_TRUE(bullet.transform().localPosition().Identical({0, 0, 0}));
    // Scale 0 is what hides the bullet: it already exists, sits in the hand and has its colour,
    // and the release sets the scale to 1.
    EXPECT_TRUE(bullet.transform().localScale().Identical({0, 0, 0}));
    EXPECT_EQ(bullet.meshRenderer->material()->color(), RgbaF::From(ColorsOf(2).bulletColor));
    EXPECT_EQ(bullet.ContestantIndex(), 2);
    EXPECT_EQ(bullet.Target(), &fx.F(1));
    // Being armed with a target is not enough to hit; CanHit turns true only with the release.
    EXPECT_FALSE(bullet.CanHit());
    EXPECT_TRUE(fx.Thrower().goingToShoot);
    EXPECT_FALSE(fx.Thrower().aborted);
    EXPECT_EQ(fx.Thrower().targetFloor.Get(), &fx.F(1));
    EXPECT_TRUE(fx.Thrower().targetPos == fx.F(1).GetClosestFacePositon(fx.Leader().transform().position()));
    // SetShooting(true) sets this target at once, whereas the layer's weight itself would need
    // frames to follow, so the check works without a step.
    EXPECT_EQ(fx.Leader().ragdollAnimationController->targetShootingLayerWeight, 1.0f) << "the throw started";
}

TEST(BulletThrowerShoot, ReleasesOnlyAPendingThrowStraightAtTheAimPointAndSpendsItsPaint) {
    Range fx;
    // Before any throw is prepared a release does nothing.
    fx.Thrower().Shoot();
    EXPECT_EQ(fx.Leader().Ammo(), 3);
    EXPECT_TRUE(fx.scene.FlyingBullets().empty());

    PaintBullet& bullet = fx.Prepare(0);
    // Copied before the release so that the direction is checked against the point the throw was
    // prepared with.
    const Vec3 aim = fx.Thrower().targetPos;
    fx.Thrower().Shoot();
    EXPECT_EQ(bullet.transform().parent(), nullptr);
    EXPECT_TRUE(bullet.transform().localScale().Identical({1, 1, 1}));
    EXPECT_TRUE(bullet.CanHit());
    const Vec3 v = bullet.rb->velocity();
    EXPECT_NEAR(v.Magnitude(), 15.0f, 1e-3f);
    // The dot product of two unit vectors is 1 when they point the same way. No step has run since
    // the release, so the bullet is still where it started.
    EXPECT_NEAR(Vec3::Dot(v.Normalized(), (aim - bullet.transform().position()).Normalized()), 1.0f, 1e-5f);
    EXPECT_FALSE(fx.Thrower().goingToShoot);
    EXPECT_EQ(fx.Thrower().targetFloor.Get(), nullptr);
    // The paint is spent at the release and not at the hit: the leader's count, the contestant's
    // total and the available count all go from 3 to 2.
    EXPECT_EQ(fx.Leader().Ammo(), 2);
    EXPECT_EQ(fx.c->TotalAmmo(), 2);
    EXPECT_EQ(fx.Leader().GetAvailableAmmoCount(), 2);

    // A second release of the same throw spends nothing and leaves the bullet on its way.
    const Vec3 at = bullet.transform().position();
    fx.Thrower().Shoot();
    EXPECT_EQ(fx.Leader().Ammo(), 2);
    EXPECT_TRUE(bullet.transform().position() == at);
}

TEST(BulletThrowerAbort, BeforeTheReleaseCancelsTheThrowAfterItChangesNothing) {
    Range fx(1);
    // The hit sets both the claim and the shown owner to 3. Prepare then moves only the claim to
    // 1, so giving it back is visible as a change from 1 to 3.
    fx.F(0).OnAmmoHit(3); // shown as contestant 3's
    fx.scene.Step(1);
    // A Ref tests false once its object is destroyed, so it can be asked about the bullet after
    // the removal, where a plain reference would dangle.
    Ref<PaintBullet> held = &fx.Prepare(0);
    fx.Leader().AbortThrow();
    EXPECT_EQ(fx.F(0).contestantIndex, 3) << "the claim goes back to the shown owner";
    EXPECT_TRUE(fx.Thrower().aborted);
    // A release arriving after the abort must find no pending throw: no paint is spent and no
    // bullet flies.
    fx.Thrower().Shoot();
    EXPECT_EQ(fx.Leader().Ammo(), 3);
    EXPECT_EQ(fx.Leader().GetAvailableAmmoCount(), 3);
    EXPECT_TRUE(fx.scene.FlyingBullets().empty());
    fx.scene.Step(1);
    EXPECT_FALSE(held) << "the bullet that will never be thrown is removed";

    // Released first, aborted after: the bullet flies on and captures its floor.
    PaintBullet& bullet = fx.Prepare(1);
    fx.Thrower().Shoot();
    fx.Leader().AbortThrow();
    // The claim stays with contestant 1, because the paint is already on its way to this floor.
    EXPECT_EQ(fx.F(1).contestantIndex, 1);
    EXPECT_TRUE(bullet.CanHit());
    fx.scene.Frames(90);
    EXPECT_EQ(fx.F(1).coloredContestanIndex, 1);
}

TEST(PaintBulletHit, OnlyItsThrownBulletHitsOnlyItsTargetFloorAndOnlyOnce) {
    Range fx;
    FloorNotices notices;
    PaintBullet& bullet = fx.Prepare(1);
    Ref<PaintBullet> ref = &bullet;
    // An object with a collider but no floor, to show that the bullet copes with whatever it
    // passes through.
    GameObject* rock = fx.scene.engine.scene().CreateObject("Rock");
    Collider& notAFloor = *rock->AddComponent<SphereCollider>();

    // Not thrown yet: even the target floor is not hit.
    bullet.OnTriggerEnter(Range::VolumeOf(fx.F(1)));
    bullet.OnTriggerExit(Range::VolumeOf(fx.F(1)));
    // From here the bullet is able to hit, so the refusals that follow depend on the collider
    // alone.
    fx.Thrower().Shoot();
    // Other floors and other objects, entering or leaving, do nothing.
    for (Collider* other : {&Range::VolumeOf(fx.F(0)), &notAFloor}) {
        bullet.OnTriggerEnter(*other);
        bullet.OnTriggerExit(*other);
    }
    EXPECT_TRUE(notices.heard.empty());
    EXPECT_FALSE(bullet.Hit());

    bullet.OnTriggerEnter(Range::VolumeOf(fx.F(1)));
    EXPECT_TRUE(bullet.Hit());
    // The object is only marked here and goes with the next step, so trigger calls can still reach
    // it in between. The bullet has to turn them away itself.
    EXPECT_TRUE(bullet.gameObject().IsPendingDestroy());
    // The same floor again before the destruction takes effect: no second hit.
    bullet.OnTriggerExit(Range::VolumeOf(fx.F(1)));
    bullet.OnTriggerEnter(Range::VolumeOf(fx.F(1)));
    // Exactly one notice, although the target's volume was reported three times after the release:
    // enter, exit, enter.
    EXPECT_EQ(notices.heard, (std::vector<std::pair<int, int>>{{-1, 1}}));
    EXPECT_EQ(fx.F(1).coloredContestanIndex, 1);
    fx.scene.Step(1);
    EXPECT_FALSE(ref);
}

TEST(PaintBulletHit, LeavingTheTargetsVolumeHitsABulletThatStartedInsideIt) {
    Range fx;
    FloorNotices notices;
    PaintBullet& bullet = fx.Prepare(0);
    fx.Thrower().Shoot();
    // The exit comes with no enter before it, as for a bullet released inside the volume. It has
    // to count as the hit, or such a bullet would pass through its own target.
    bullet.OnTriggerExit(Range::VolumeOf(fx.F(0)));
    EXPECT_TRUE(bullet.Hit());
    EXPECT_EQ(notices.heard.size(), 1u);
}

TEST(PaintBulletHit, CapturesForItsOwnContestantWhoeverTookTheFloorMeanwhile) {
    Range fx;
    PaintBullet& bullet = fx.Prepare(0);
    fx.Thrower().Shoot();
    // After these two calls the shown owner is 2 and the claim is 3. Both differ from the
    // thrower's 1, so neither check below can pass unless the hit sets both.
    fx.F(0).OnAmmoHit(2);    // captured by another contestant
    fx.F(0).CaptureFloor(3); // and targeted by a third
    bullet.OnTriggerEnter(Range::VolumeOf(fx.F(0)));
    EXPECT_EQ(fx.F(0).contestantIndex, 1);
    EXPECT_EQ(fx.F(0).coloredContestanIndex, 1);
}

TEST(PaintBulletHit, OnlyThePlayersBulletsPlayALightImpactEach) {
    struct Case {
        int contestant;
        int impacts;
    };
    // Each row throws at both floors, so contestant 0 must reach two impacts and the others none.
    // A new Range per row starts the count at 0 and gives enough ammo for both throws.
    for (const Case& k : {Case{0, 2}, Case{1, 0}, Case{3, 0}}) {
        Range fx(k.contestant);
        for (std::size_t f : {std::size_t{0}, std::size_t{1}}) {
            PaintBullet& bullet = fx.Prepare(f);
            fx.Thrower().Shoot();
            bullet.OnTriggerEnter(Range::VolumeOf(fx.F(f)));
        }
        EXPECT_EQ(fx.haptics.impacts, k.impacts) << "contestant " << k.contestant;
    }
}

TEST(PaintBulletSplash, TakesTheParticleColourOfTheThrowerAndGoesAfterOneSecond) {
    Range fx(2);
    PaintBullet& bullet = fx.Prepare(0);
    fx.Thrower().Shoot();
    // Moves the bullet away from the hand first, so that the position check tells the point of the
    // hit from the point of the release.
    fx.scene.Step(3);
    const Vec3 at = bullet.transform().position();
    bullet.OnTriggerEnter(Range::VolumeOf(fx.F(0)));
    ParticleSystem* splash = nullptr;
    // The splash has no parent, so it is looked for among the scene's root objects. The template
    // has a particle system too and must be left out.
    for (Transform* t : fx.scene.engine.scene().roots())
        if (auto* p = t->gameObject().GetComponent<ParticleSystem>();
            p && &t->gameObject() != fx.scene.splashTemplate)
            splash = p;
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->startColor, RgbaF::From(ColorsOf(2).bulletParticleColor));
    EXPECT_TRUE(splash->transform().position() == at);
    EXPECT_EQ(splash->transform().parent(), nullptr);
    Ref<ParticleSystem> ref = splash;
    // The two waits bracket the splash's one second: still there at 0.95, gone by 1.05.
    fx.scene.StepSeconds(0.95f);
    EXPECT_TRUE(ref);
    fx.scene.StepSeconds(0.1f);
    EXPECT_FALSE(ref);
}

TEST(PaintBulletFlight, FliesIntoItsFloorAndABulletThatMeetsNothingIsRemovedLaterWithoutPainting) {
    Range fx;
    FloorNotices notices;
    Ref<PaintBullet> hits = &fx.Prepare(1);
    fx.Thrower().Shoot();
    fx.scene.Frames(60);
    EXPECT_FALSE(hits) << "the bullet reached its floor";
    EXPECT_EQ(fx.F(1).coloredContestanIndex, 1);
    EXPECT_EQ(notices.heard.size(), 1u);

    // Aimed away from every floor: it flies on until its time is up, and nothing is counted.
    Ref<PaintBullet> lost = &fx.Prepare(0);
    // The release aims at targetPos, not at the floor, so changing it after Prepare sends the
    // bullet astray while its target is still floor 0.
    fx.Thrower().targetPos = fx.Leader().transform().position() + Vec3{0, 1, -30};
    fx.Thrower().Shoot();
    // Read after the release, so the last check shows that a lost bullet's paint is not given
    // back.
    const int ammo = fx.Leader().Ammo();
    // Stops 0.1 s short of the flight limit; the next wait ends 0.1 s past it. The limit is read
    // from the bullet while it still exists.
    fx.scene.StepSeconds(lost->maxFlightTime - 0.1f);
    EXPECT_TRUE(lost);
    fx.scene.StepSeconds(0.2f);
    EXPECT_FALSE(lost);
    // Still the single notice of the first bullet: the lost one painted nothing.
    EXPECT_EQ(notices.heard.size(), 1u);
    EXPECT_EQ(fx.F(0).coloredContestanIndex, -1);
    EXPECT_EQ(fx.Leader().Ammo(), ammo);
}

TEST(PaintBulletFlight, ALostBulletGivesItsFloorsClaimBackUnlessTheClaimChangedHands) {
    struct Case {
        const char* label;
        int shownOwner;     // the floor's shown owner before the throw
        int claimMeanwhile; // a claim taken during the flight (-2: none)
        int claimAfterRemoval;
    };
    // In the first two rows the claim returns from 1 to the shown owner, -1 or 2. In the third,
    // contestant 3 has taken the claim during the flight, and the lost bullet must not undo that.
    const Case cases[] = {
        {"a neutral floor", -1, -2, -1},
        {"a floor shown in another colour", 2, -2, 2},
        {"claimed meanwhile by another contestant", -1, 3, 3},
    };
    for (const Case& k : cases) {
        Range fx;
        if (k.shownOwner >= 0)
            fx.F(0).OnAmmoHit(k.shownOwner);
        Ref<PaintBullet> lost = &fx.Prepare(0);
        fx.Thrower().targetPos = fx.Leader().transform().position() + Vec3{0, 1, -30};
        fx.Thrower().Shoot();
        // The marker for no claim is -2 because -1 is itself an owner value, that of a neutral
        // floor.
        if (k.claimMeanwhile != -2)
            fx.F(0).CaptureFloor(k.claimMeanwhile);
        fx.scene.StepSeconds(lost->maxFlightTime + 0.1f);
        ASSERT_FALSE(lost) << k.label;
        EXPECT_EQ(fx.F(0).contestantIndex, k.claimAfterRemoval) << k.label;
        // Losing a bullet touches only the claim; the colour shown is the one from before the
        // throw.
        EXPECT_EQ(fx.F(0).coloredContestanIndex, k.shownOwner) << k.label;
        if (k.claimAfterRemoval != 1) {
            // Asked on behalf of contestant 1, who lost the bullet: floor 0 must come first in the
            // list again, even in the row where contestant 3 holds the claim.
            EXPECT_EQ(fx.b.building->GetAvailableFloors(1).front().Get(), &fx.F(0))
                << k.label << ": the floor can be targeted again";
        }
    }
}

} // namespace
} // namespace ShootingTest
