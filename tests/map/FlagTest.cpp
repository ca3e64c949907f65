// The flag: colouring, the eased fall after its delay, landing, and removal.
#include "MapTestScene.h"

#include <gtest/gtest.h>

using namespace MapTest;

namespace {

struct FlagFixture {
    MapScene map;
    Flag* flag = nullptr;
    GameObject* roof = nullptr;
    int callbacks = 0;

    FlagFixture() {
        roof = map.engine.scene().CreateObject("Roof");
        // The roof stands away from the origin so that local and world positions differ. The
        // flag's fall is given and checked in the roof's local space.
        roof->transform().SetPosition({4, 10, 4});
        flag = Instantiate(map.flagTemplate->GetComponent<Flag>()->gameObject(), &roof->transform())
                   ->GetComponent<Flag>();
    }
    float Height() const { return flag->transform().localPosition().y; }
};

} // namespace

// The weight is t * t * (3 - 2t). At t = 0.25 it is 0.15625, and 13 - 12 * 0.15625 = 11.125.
// Values of t below 0 or above 1 give the end heights, so a late frame cannot overshoot the
// target.
TEST(CaptureFlag, SmoothStepEasesAndClamps) {
    const struct {
        float t, expected;
    } cases[] = {{-1, 13}, {0, 13}, {0.25f, 11.125f}, {0.5f, 7}, {0.75f, 2.875f}, {1, 1}, {3, 1}};
    for (auto c : cases)
        EXPECT_FLOAT_EQ(Flag::SmoothStep(13, 1, c.t), c.expected) << "t " << c.t;
}

TEST(CaptureFlag, WaitsThenFallsOnTheEasedCurveAndLandsExactly) {
    FlagFixture fx;
    fx.flag->transform().SetLocalPosition({2, 13, 5});
    fx.flag->Fall({0, 1, 0}, 0.25f, 0.5f, [&] { ++fx.callbacks; });
    // Steps of 0.125 s: percent advances by exactly 0.25 a frame.
    const auto tick = [&] { fx.map.engine.Tick(0.125f); };
    tick();
    EXPECT_TRUE(fx.flag->transform().localPosition().Identical({2, 13, 5}))
        << "nothing moves during the delay";
    // The second tick completes the delay and shows the start height at percent 0. The next three
    // show 0.25, 0.5 and 0.75, and the landing comes on the tick after them.
    const float heights[] = {13, 11.125f, 7, 2.875f};
    for (float h : heights) {
        tick();
        EXPECT_FLOAT_EQ(fx.Height(), h);
        EXPECT_EQ(fx.flag->transform().localPosition().x, 0) << "x and z jump to the target";
        EXPECT_EQ(fx.callbacks, 0);
        EXPECT_FALSE(fx.flag->anim->activeSelf());
    }
    tick();
    EXPECT_TRUE(fx.flag->transform().localPosition().Identical({0, 1, 0}));
    EXPECT_EQ(fx.callbacks, 1);
    Ref<GameObject> landing = fx.flag->anim;
    EXPECT_TRUE(landing->activeSelf());

    // The landing effect lives one second, the flag stays; the callback never runs again.
    for (int i = 0; i < 7; ++i)
        tick();
    EXPECT_TRUE(landing);
    tick();
    tick();
    EXPECT_FALSE(landing);
    EXPECT_EQ(fx.callbacks, 1);
    EXPECT_TRUE(fx.flag->transform().localPosition().Identical({0, 1, 0}));
}

TEST(CaptureFlag, ABuildingsFlagAtSixtyFramesASecond) {
    FlagFixture fx;
    fx.flag->transform().SetLocalPosition({0, 13, 0});
    fx.flag->Fall({0, 1, 0}, 0.3f, 0.3f, [&] { ++fx.callbacks; });
    int frames = 0;
    float last = 13;
    // The limit of 120 frames ends the loop if the callback is never called; the range check below
    // then fails instead of the test hanging.
    while (fx.callbacks == 0 && frames < 120) {
        fx.map.Step();
        ++frames;
        EXPECT_LE(fx.Height(), last) << "frame " << frames;
        last = fx.Height();
        // The delay of 0.3 s is 18 frames, so the height must not change before then.
        if (frames < 18) {
            EXPECT_EQ(fx.Height(), 13) << "frame " << frames;
        }
    }
    EXPECT_GE(frames, 36);
    EXPECT_LE(frames, 38) << "0.3 s of delay and 0.3 s of fall, give or take a frame";
    EXPECT_TRUE(fx.flag->transform().localPosition().Identical({0, 1, 0}));
}

TEST(CaptureFlag, AFrameLongerThanTheFallShowsTheStartHeightOnceThenLands) {
    FlagFixture fx;
    fx.flag->transform().SetLocalPosition({0, 13, 0});
    fx.flag->Fall({0, 1, 0}, 0.1f, 0.3f, [&] { ++fx.callbacks; });
    // This tick outlasts delay and fall together, yet the time left over from the delay is not
    // carried into the fall. The fall begins at percent 0, and the next tick, longer than 0.3 s,
    // clamps to the end and lands.
    fx.map.engine.Tick(0.5f);
    EXPECT_EQ(fx.Height(), 13);
    EXPECT_EQ(fx.callbacks, 0);
    fx.map.engine.Tick(0.5f);
    EXPECT_EQ(fx.Height(), 1);
    EXPECT_EQ(fx.callbacks, 1);
}

TEST(CaptureFlag, CapturedRemovesTheFlagWithItsLandingEffect) {
    FlagFixture fx;
    fx.flag->Fall({0, 1, 0}, 0, 0.1f, nullptr);
    // Ten frames are about 0.17 s: enough to land after a 0.1 s fall, but well short of the
    // effect's one second. Its disappearance below therefore comes from Captured and not from its
    // own expiry. Landing must also cope with the null callback.
    fx.map.Step(10);
    Ref<GameObject> landing = fx.flag->anim;
    Ref<Flag> flag(fx.flag);
    ASSERT_TRUE(landing->activeSelf());
    fx.flag->Captured();
    fx.map.Step();
    EXPECT_FALSE(flag);
    EXPECT_FALSE(landing);
}

TEST(CaptureFlag, PrepareColoursEveryPartInTheContestantsMainColour) {
    FlagFixture fx;
    fx.flag->Prepare(3);
    // Without this count an empty list would let the loop pass without checking anything.
    ASSERT_EQ(fx.flag->gfxs.size(), 2u);
    for (const auto& gfx : fx.flag->gfxs)
        EXPECT_EQ(gfx->material()->color(), RgbaF::From(ColorsOf(3).ragdollColor));
    fx.flag->gfxs.clear();
    fx.flag->Prepare(1); // nothing to colour
}
