// The backpack: colours, target sizes and the bounce of 0.04 s swell and 0.16 s settle.
#include "contestants/CrowdTestScene.h"

#include "platform/render/Material.h"

#include <gtest/gtest.h>

#include <vector>

namespace CrowdTest {
namespace {

// Follows a carried bag through its bounce frame by frame, reading the scale of its transform and
// the colour of its material. The fixture prepares the bag for contestant 1 and runs one frame; a
// test then calls UpdateBackpack and steps on, by hand or through Run, until the routine ends. The
// scale swells to 1.2 times the target and settles back to it.
struct BagScene {
    CrowdScene scene;
    Bag* bag = nullptr;
    Transform* t = nullptr;
    BagScene() {
        Ragdoll* r = scene.Character<Gameplay::RagdollBase::FollowerRagdoll>("Carrier", {});
        bag = r->bag.Get();
        t = &bag->bagTransform->transform();
        bag->Prepare(1);
        scene.Step(1);
    }
    RgbaF Color() { return bag->meshRenderer->material()->color(); }
    // Frames until the bounce's routine ends, recording the scale of each frame.
    std::vector<float> Run() {
        // The first sample is taken before stepping, because UpdateBackpack has already run one
        // swell step. The limit of 100 samples ends the loop if the routine never does.
        std::vector<float> scales{t->localScale().x};
        while (bag->scaleAnimationCoroutine.IsRunning() && scales.size() < 100) {
            scene.Step(1);
            scales.push_back(t->localScale().x);
        }
        return scales;
    }
};

TEST(Bag, PrepareColoursItEmptyAndKeepsItsScale) {
    BagScene fx;
    // A scale that matches no target, so a reset by Prepare would show.
    fx.t->SetLocalScale({1.3f, 1.3f, 1.3f});
    fx.bag->Prepare(2);
    EXPECT_EQ(fx.Color(), RgbaF::From(fx.scene.colors->emptyBagColor));
    EXPECT_EQ(fx.bag->filledBagColor, RgbaF::From(ColorsOf(2).bagColor));
    EXPECT_TRUE(fx.t->localScale() == Vec3(1.3f, 1.3f, 1.3f));
}

TEST(Bag, TargetSizeAndColourFollowTheCount) {
    // Above 10 the target grows by 1 for every 16 ammo: 11 gives 1 + 1/16 = 1.0625, and 42 gives 1
    // + 32/16 = 3.
    const struct {
        int ammo;
        float target;
        bool filled;
    } cases[] = {{0, 1, false}, {10, 1, true}, {11, 1.0625f, true}, {26, 2, true}, {42, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ammo);
        BagScene fx;
        fx.bag->UpdateBackpack(c.ammo);
        EXPECT_EQ(fx.Color(), c.filled ? fx.bag->filledBagColor : fx.bag->emptyBagColor);
        const std::vector<float> s = fx.Run();
        float peak = 0;
        for (float v : s)
            peak = std::max(peak, v);
        EXPECT_NEAR(peak, c.target * 1.2f, 1e-5f);
        EXPECT_NEAR(s.back(), c.target, 1e-6f);
    }
}

TEST(Bag, At60FramesASecondItSwellsForThreeFramesAndSettlesForTen) {
    BagScene fx;
    fx.bag->UpdateBackpack(11); // the first swell step runs at once
    std::vector<float> s{fx.t->localScale().x};
    // A frame lasts about 0.0167 s. The swell of 0.04 s needs three steps, s[0] to s[2]; the
    // settle of 0.16 s needs 9.6, so ten, s[3] to s[12].
    for (int i = 0; i < 12; ++i) {
        fx.scene.Step(1);
        s.push_back(fx.t->localScale().x);
    }
    const float bounce = 1.0625f * 1.2f;
    EXPECT_LT(s[1], bounce);
    EXPECT_FLOAT_EQ(s[2], bounce) << "the third swell step reaches the peak";
    EXPECT_LT(s[3], bounce) << "the settle begins in the next frame";
    EXPECT_GT(s[11], 1.0625f) << "nine settle steps are not yet enough";
    EXPECT_FLOAT_EQ(s[12], 1.0625f) << "the tenth settle step ends it";
    EXPECT_TRUE(fx.bag->scaleAnimationCoroutine.IsRunning()) << "the routine ends in the frame after";
    fx.scene.Step(1);
    EXPECT_FALSE(fx.bag->scaleAnimationCoroutine.IsRunning());
}

TEST(Bag, ASecondUpdateStartsItsBounceFromWhereTheFirstHadGot) {
    BagScene fx;
    fx.bag->UpdateBackpack(26);
    fx.scene.Step(1);
    const float reached = fx.t->localScale().x;
    fx.bag->UpdateBackpack(0); // its first step leaves from `reached` towards 1.2
    const float first = fx.t->localScale().x;
    // One step covers kFrame / 0.04, about 0.42, of the way from the scale already reached to the
    // new peak of 1 * 1.2.
    EXPECT_NEAR(first, reached + (1.2f - reached) * (kFrame / 0.04f), 1e-5f);
    EXPECT_EQ(fx.Color(), fx.bag->emptyBagColor);
    const std::vector<float> s = fx.Run();
    EXPECT_NEAR(s.back(), 1.0f, 1e-6f);
}

} // namespace
} // namespace CrowdTest
