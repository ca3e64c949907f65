// The pickup's flight: an arc into the collect point in 0.5 s of game time, in the collect
// point's frame, then the arrival callback and its destruction.
#include "contestants/CrowdTestScene.h"

#include "platform/render/Material.h"

#include <gtest/gtest.h>

namespace CrowdTest {
namespace {

// The object is held twice: ammo is a raw pointer for reading the flight, while object turns false
// on destruction. After the landing frame only object may be used.
struct Flight {
    CrowdScene scene;
    GameObject* holder = nullptr;
    PaintAmmo* ammo = nullptr;
    Ref<GameObject> object;
    int arrivals = 0;

    explicit Flight(Vec3 holderAt = {0, 1, 0}, Vec3 pickupAt = {4, 0, 0}) {
        holder = scene.engine.scene().CreateObject("CollectPoint");
        holder->transform().SetPosition(holderAt);
        ammo = scene.Pickup(1, pickupAt);
        object = &ammo->gameObject();
    }
    // GetCollected moves the pickup through its first stretch at once, using the step of the Tick
    // before it. After Collect(0.1f) the pickup is therefore already at t = 0.2.
    void Collect(float dt, bool withCallback = true) {
        scene.engine.Tick(dt); // the frame step the routine's first stretch reads
        ammo->GetCollected(holder->transform(), withCallback ? std::function<void()>([this] { ++arrivals; })
                                                             : std::function<void()>());
    }
    // The point of the arc at t, in the collect point's frame.
    static Vec3 Arc(Vec3 a, float t) {
        // The arc is a quadratic curve from a to the origin, so the end point's term drops out. At
        // t = 0.5 it gives a / 4 + b / 2, which is a / 2 plus 3 units of height.
        const Vec3 b = a * 0.5f + Vec3{0, 6, 0};
        return a * ((1 - t) * (1 - t)) + b * (2 * t * (1 - t));
    }
};

TEST(PickupFlight, StandsOnTheArcEveryTenthOfASecondAndIsGoneInTheSixthFrame) {
    Flight fx;
    // Read before Collect, which reparents the pickup. The holder is neither turned nor scaled, so
    // the world offset equals the local one.
    const Vec3 a = fx.ammo->transform().position() - fx.holder->transform().position();
    fx.Collect(0.1f);
    EXPECT_FALSE(fx.ammo->ammoCollider->enabled()) << "no second character can touch it";
    EXPECT_EQ(fx.ammo->transform().parent(), &fx.holder->transform());
    const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        // Frame 0 needs no Tick because Collect has already advanced the flight to 0.2.
        if (frame > 0)
            fx.scene.engine.Tick(0.1f);
        const Vec3 p = fx.ammo->transform().localPosition();
        EXPECT_TRUE(p == Flight::Arc(a, expected[frame]) ||
                    Vec3::Distance(p, Flight::Arc(a, expected[frame])) < 1e-4f);
        EXPECT_EQ(fx.arrivals, 0);
    }
    EXPECT_TRUE(fx.ammo->transform().localPosition() == Vec3::Zero()) << "exactly at the collect point";
    // Reaching t = 1 does not end the flight in that same frame; the callback and the destruction
    // follow one Tick later.
    fx.scene.engine.Tick(0.1f);
    EXPECT_EQ(fx.arrivals, 1);
    EXPECT_FALSE(fx.object) << "destroyed in the frame of the callback";
}

// Each step covers 0.125 / 0.5 = 0.25 of the flight, one in Collect and one in the Tick, which
// makes t = 0.5.
TEST(PickupFlight, HalfwayItPassesThreeUnitsAboveTheMidpoint) {
    Flight fx({0, 0, 0}, {4, 0, 0});
    fx.Collect(0.125f);
    fx.scene.engine.Tick(0.125f);
    EXPECT_TRUE(fx.ammo->transform().position() == Vec3(2, 3, 0));
}

// A step of 0.6 s exceeds the whole flight, so t must stop at 1 instead of running on to 1.2. The
// empty function must not be invoked, since calling an empty std::function throws.
TEST(PickupFlight, ALongFrameLandsItAtOnceAndNoCallbackIsNeeded) {
    Flight fx;
    fx.Collect(0.6f, false);
    EXPECT_TRUE(fx.ammo->transform().localPosition() == Vec3::Zero());
    fx.scene.engine.Tick(0.6f);
    EXPECT_FALSE(fx.object);
}

TEST(PickupFlight, FollowsAMovingCollectPointAndEndsExactlyOnIt) {
    Flight fx;
    fx.Collect(kFrame);
    // Collect takes the first step and this loop 29 more. The holder moves 2.9 units in x
    // meanwhile, so a target fixed in the world at the start would be missed.
    for (int i = 0; i < 29; ++i) {
        fx.holder->transform().Translate({0.1f, 0, 0.05f});
        fx.scene.engine.Tick(kFrame);
        ASSERT_TRUE(fx.object);
    }
    EXPECT_TRUE(fx.ammo->transform().position() == fx.holder->transform().position());
    fx.scene.engine.Tick(kFrame);
    EXPECT_EQ(fx.arrivals, 1);
}

TEST(PickupFlight, AScaledCollectPointStillLiftsTheArcInWorldUnits) {
    Flight fx({0, 0, 0}, {4, 0, 0});
    // Scaled before Collect, because the pickup is parented there. A lift of 6 in local units
    // would put the halfway point at world height 6 instead of 3.
    fx.holder->transform().SetLocalScale({2, 2, 2});
    fx.Collect(0.125f);
    fx.scene.engine.Tick(0.125f);
    EXPECT_TRUE(fx.ammo->transform().position() == Vec3(2, 3, 0));
}

// The first pickup's colour is read after the second was prepared, so a material shared by the two
// would show up as a wrong colour on the first.
TEST(PickupPrepare, TakesItsContestantAndTintsItsOwnMaterial) {
    CrowdScene scene;
    PaintAmmo* a = scene.Pickup(2);
    PaintAmmo* b = scene.Pickup(3);
    EXPECT_EQ(a->ContestantIndex(), 2);
    EXPECT_EQ(a->meshRenderer->material()->color(), RgbaF::From(ColorsOf(2).ammoColor));
    EXPECT_EQ(b->meshRenderer->material()->color(), RgbaF::From(ColorsOf(3).ammoColor));
}

} // namespace
} // namespace CrowdTest
