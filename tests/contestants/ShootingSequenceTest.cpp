// The shooting sequence of a contestant against a building, stepped at 60 frames a second: the
// pauses between throws and after each turn, floors taken from the ground up once a pass, the
// re-read of the floors, characters dropped when their paint is all reserved, new passes while
// paint remains, runs that end inside StartShooting, aborts, and the paint settled at the end.
#include "contestants/ShootingTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ShootingTest {
namespace {

// A contestant (index 1) standing 8 units in front of a building, its crowd armed.
struct Siege {
    ShootingScene scene;
    Contestant* c = nullptr;
    BuildingParts b;

    Siege(int followers, int floors) {
        c = scene.AddContestant<Contestant, FollowerRagdoll>(1, followers, {0, 0, -8});
        ShootingScene::ArmCrowd(*c);
        b = scene.AddBuilding(floors);
        b.building->Initialize();
        scene.Step(1);
        scene.releasing.push_back(c);
    }
    Ragdoll& R(std::size_t k) { return *c->Ragdolls()[k]; }
    Floor& F(std::size_t k) { return *b.building->Floors()[k]; }
    std::size_t FloorCount() const { return b.building->Floors().size(); }
    void GiveEach(const std::vector<int>& units) {
        for (std::size_t k = 0; k < units.size(); ++k)
            scene.Give(R(k), units[k]);
    }
    // Floors whose claim is this contestant's, as a string of floor indices ("013").
    std::string Claimed() {
        std::string s;
        for (std::size_t k = 0; k < FloorCount(); ++k)
            if (F(k).contestantIndex == c->contestantIndex)
                s += std::to_string(k);
        return s;
    }

    // Starts shooting and steps for `seconds`, recording, in seconds from the start, each frame
    // in which a floor was newly claimed (several claims in one frame count once each) and the
    // time at which the run ended (negative if it did not).
    struct Run {
        std::vector<double> claims;
        double ended = -1;
    };
    Run Shoot(float seconds, const std::function<void(double)>& everyFrame = {}) {
        Run run;
        const double t0 = ShootingScene::Now();
        std::size_t claimed = 0;
        const auto note = [&](double t) {
            const std::size_t now = Claimed().size();
            for (; claimed < now; ++claimed)
                run.claims.push_back(t);
            if (run.ended < 0 && !c->IsShooting())
                run.ended = t;
        };
        c->StartShooting(*b.building);
        note(0);
        const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i) {
            scene.Frames(1);
            const double t = ShootingScene::Now() - t0;
            if (everyFrame)
                everyFrame(t);
            note(t);
        }
        return run;
    }
};

void ExpectTimes(const std::vector<double>& got, const std::vector<double>& want, const std::string& label) {
    ASSERT_GE(got.size(), want.size()) << label;
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_NEAR(got[k], want[k], 1e-4) << label << ", throw " << k;
}

TEST(ShootingTimings, ThrowsComeAtFixedPausesWithALongerOneAfterEveryTurn) {
    struct Case {
        const char* label;
        int followers;
        int paintEach;
        std::vector<double> throws;
    };
    const Case cases[] = {
        {"one character", 0, 10, {0, 0.45, 0.9, 1.35, 1.8, 2.25, 2.7}},
        {"three characters", 2, 3, {0, 0.2, 0.4, 0.95, 1.15, 1.35, 1.9}},
    };
    for (const Case& k : cases) {
        Siege fx(k.followers, 8);
        fx.GiveEach(std::vector<int>(static_cast<std::size_t>(k.followers + 1), k.paintEach));
        const Siege::Run run = fx.Shoot(3.0f);
        ExpectTimes(run.claims, k.throws, k.label);
    }
}

TEST(ShootingEnds, InsideStartShootingWhenNothingCanBeThrown) {
    struct Case {
        const char* label;
        int paint;
        bool everyFloorClaimed;
    };
    for (const Case& k : {Case{"no paint", 0, false}, Case{"every floor claimed", 3, true}}) {
        Siege fx(1, 4);
        fx.GiveEach({k.paint});
        if (k.everyFloorClaimed)
            for (std::size_t f = 0; f < fx.FloorCount(); ++f)
                fx.F(f).CaptureFloor(1);
        const std::string before = fx.Claimed();
        fx.c->StartShooting(*fx.b.building);
        EXPECT_FALSE(fx.c->IsShooting()) << k.label;
        EXPECT_EQ(fx.c->LastAttackedBuilding(), fx.b.building) << k.label;
        EXPECT_EQ(fx.Claimed(), before) << k.label;
        EXPECT_EQ(ReservedPaint(*fx.c), 0) << k.label;
    }
}

TEST(ShootingPasses, FloorsGoFromTheGroundUpAndTheReReadFindsFloorsClaimedByOthersMeanwhile) {
    Siege fx(0, 4);
    fx.GiveEach({10});
    fx.scene.autoRelease = true;
    std::vector<std::string> order;
    bool taken = false;
    const Siege::Run run = fx.Shoot(4.0f, [&](double) {
        const std::string now = fx.Claimed();
        if (order.empty() || order.back() != now)
            order.push_back(now);
        // Once the last floor is targeted, another contestant claims the second floor.
        if (!taken && now == "0123") {
            fx.F(1).CaptureFloor(2);
            taken = true;
        }
    });
    // Bottom up; the re-read takes the floor claimed by contestant 2 again; then nothing is free.
    EXPECT_EQ(order, (std::vector<std::string>{"0", "01", "012", "0123", "023", "0123"}));
    EXPECT_GE(run.ended, 0.0) << "the run ends when the re-read finds no free floor";
    EXPECT_EQ(fx.R(0).Ammo(), 5) << "five throws, the rest of the paint is kept";
    EXPECT_EQ(ReservedPaint(*fx.c), 0);
}

TEST(ShootingPasses, ANewPassFollowsAtOnceWhilePaintRemainsAndTakesPaintCollectedMeanwhile) {
    Siege fx(0, 4);
    fx.GiveEach({2});
    bool collected = false;
    // No release: the two throws stay reserved, so only the unit collected during the first
    // pass is free for the second.
    const Siege::Run run = fx.Shoot(2.0f, [&](double t) {
        if (!collected && t >= 0.3) {
            fx.scene.Give(fx.R(0), 1);
            collected = true;
        }
    });
    ExpectTimes(run.claims, {0, 0.45, 0.65}, "claims");
    EXPECT_EQ(run.claims.size(), 3u);
    // The second pass drops its only character after the turn pause and ends.
    EXPECT_NEAR(run.ended, 1.1, 1e-4);
    EXPECT_EQ(fx.Claimed(), "012");
}

TEST(ShootingDrops, ACharacterWithAllItsPaintReservedSitsOutAndThePauseComesForward) {
    Siege fx(1, 8);
    fx.GiveEach({1, 3});
    const Siege::Run run = fx.Shoot(3.0f);
    // A throws, B throws; after the turn pause A has nothing free and is dropped, so B alone
    // now pauses after every throw; the next pass finds nothing free and ends.
    ExpectTimes(run.claims, {0, 0.2, 1.0, 1.45}, "claims");
    EXPECT_EQ(run.claims.size(), 4u);
    EXPECT_NEAR(run.ended, 1.65, 1e-4);
    // No release point came in this scene (no throwing clip): each throw armed over one still
    // waiting was thrown then, and the end of the run threw the rest, so nothing stays reserved.
    EXPECT_EQ(fx.R(0).Ammo(), 0) << "the end threw what was prepared";
    EXPECT_EQ(ReservedPaint(*fx.c), 0);
    EXPECT_EQ(fx.c->TotalAmmo(), 0);
}

TEST(ShootingAbort, UndoesPendingClaimsKeepsThePaintAndLetsReleasedBulletsCapture) {
    Siege fx(1, 4);
    fx.GiveEach({2, 2});
    fx.c->StartShooting(*fx.b.building);
    ASSERT_EQ(ShootingScene::ReleaseArmedThrows(*fx.c), 1) << "the leader's first bullet leaves the hand";
    fx.scene.Frames(13); // the follower's throw at the second floor is armed, not released
    ASSERT_EQ(fx.Claimed(), "01");
    ASSERT_TRUE(fx.R(1).bulletThrower->goingToShoot);
    ASSERT_EQ(fx.scene.FlyingBullets().size(), 1u);

    fx.c->EndShooting(true);
    EXPECT_FALSE(fx.c->IsShooting());
    EXPECT_EQ(fx.F(1).contestantIndex, -1) << "the pending claim goes back to the shown owner";
    EXPECT_EQ(fx.R(1).Ammo(), 2);
    EXPECT_EQ(fx.R(1).GetAvailableAmmoCount(), 2);
    EXPECT_EQ(fx.c->TotalAmmo(), 3) << "only the released throw spent its paint";
    // The clip's release point after the abort throws nothing.
    fx.R(1).bulletThrower->Shoot();
    EXPECT_EQ(fx.c->TotalAmmo(), 3);
    EXPECT_EQ(fx.scene.FlyingBullets().size(), 1u);

    fx.scene.Frames(60);
    EXPECT_EQ(fx.F(0).coloredContestanIndex, 1) << "the released bullet still captured its floor";
    EXPECT_EQ(fx.F(1).coloredContestanIndex, -1);
    EXPECT_EQ(fx.Claimed(), "0");
    EXPECT_TRUE(fx.scene.FlyingBullets().empty());
    EXPECT_EQ(ReservedPaint(*fx.c), 0);
}

TEST(ShootingReservations, NoPaintStaysReservedOnceARunHasEndedAndItsBulletsHaveLanded) {
    struct Case {
        const char* label;
        std::vector<int> paint;
        int floors;
        std::string captured;
    };
    const Case cases[] = {
        {"more floors than paint", {3, 2, 1}, 8, "012345"},
        {"more paint than floors", {4, 3, 2}, 5, "01234"},
        {"a lone leader", {2}, 3, "01"},
    };
    for (const Case& k : cases) {
        Siege fx(static_cast<int>(k.paint.size()) - 1, k.floors);
        fx.GiveEach(k.paint);
        fx.scene.autoRelease = true;
        int total = 0;
        for (int p : k.paint)
            total += p;
        const Siege::Run run = fx.Shoot(
            6.0f, [&](double) { ASSERT_EQ(fx.c->TotalAmmo(), CrowdScene::CrowdAmmo(*fx.c)) << k.label; });
        ASSERT_GE(run.ended, 0.0) << k.label;
        EXPECT_TRUE(fx.scene.FlyingBullets().empty()) << k.label;
        EXPECT_EQ(ReservedPaint(*fx.c), 0) << k.label;
        std::string shown;
        for (std::size_t f = 0; f < fx.FloorCount(); ++f)
            if (fx.F(f).coloredContestanIndex == 1)
                shown += std::to_string(f);
        EXPECT_EQ(shown, k.captured) << k.label;
        EXPECT_EQ(fx.c->TotalAmmo(), total - static_cast<int>(k.captured.size())) << k.label;
        for (const auto& r : fx.c->Ragdolls())
            EXPECT_FALSE(r->bulletThrower->goingToShoot) << k.label;
    }
}

} // namespace
} // namespace ShootingTest
