// The paint counter bubble: the count it shows, and the follow step that eases it towards the
// screen projection of the followed point by the frame's time step.
#include "presentation/AmmoBubble.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// A 200 x 100 screen seen by a camera at the origin looking along +z with a field of view of 90
// degrees, so a point (x, y, 10) projects to (100 + 5x, 50 + 5y, 10).
struct BubbleScene {
    // The pointers below refer to objects created in this engine's scene, so they are of use only
    // while it lives.
    Engine engine;
    Camera* cam = nullptr;
    GameObject* crowd = nullptr;
    AmmoBubble* bubble = nullptr;

    BubbleScene() {
        Input::Reset();
        // The screen size enters the projection: at depth 10 a vertical view of 90 degrees reaches
        // 10 units up from the centre, which covers 50 pixels, hence 5 pixels per unit.
        Input::SetScreenSize({200, 100});
        cam = engine.scene().CreateObject("Camera")->AddComponent<Camera>();
        cam->fieldOfView = 90;
        crowd = engine.scene().CreateObject("Crowd");
        crowd->transform().SetPosition({0, 0, 10});
        GameObject* b = engine.scene().CreateObject("Bubble");
        bubble = b->AddComponent<AmmoBubble>();
        bubble->countText = b->AddComponent<Text>();
        bubble->cam = cam;
        bubble->target = crowd;
        // The bubble's position is in screen terms, x and y in pixels and z as depth. This start
        // lies away from the crowd's projection (100, 50, 10) in all three, so a wrong step shows
        // in each.
        b->transform().SetPosition({20, 30, 4});
    }
    // Input state is global and would otherwise leak into the next test.
    ~BubbleScene() { Input::Reset(); }
    Vec3 Position() const { return bubble->transform().position(); }
};

// The tolerance leaves room for float rounding and for expected values written with few digits,
// such as 30.1667 for 30 + 10/60.
void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3) << what;
}

} // namespace

TEST(AmmoBubble, ShowsTheCountAsAPlainDecimalInteger) {
    BubbleScene s;
    // 10000 would reveal a thousands separator, and 0 an empty label.
    const std::pair<int, const char*> cases[] = {{0, "0"}, {7, "7"}, {120, "120"}, {10000, "10000"}};
    for (const auto& [count, shown] : cases) {
        s.bubble->UpdateCount(count);
        EXPECT_EQ(s.bubble->countText->text, shown);
        EXPECT_EQ(s.bubble->Count(), count);
    }
    s.bubble->countText = nullptr;
    s.bubble->UpdateCount(3); // a bubble without its label keeps the count
    EXPECT_EQ(s.bubble->Count(), 3);
}

TEST(AmmoBubble, EachStepClosesTheFractionOfTheDistanceGivenByTheClampedTimeStep) {
    // Start (20, 30, 4); the crowd at (2, -4, 10) plus an offset of (0, 2, 0) projects to
    // (110, 40, 10): a distance of (90, 10, 6).
    struct Case {
        float step;
        Vec3 expected;
        const char* what;
    };
    const Case cases[] = {
        {0.0f, {20, 30, 4}, "a paused frame leaves it in place"},
        {1.0f / 60.0f, {21.5f, 30.1667f, 4.1f}, "one frame at 60 per second"},
        {0.25f, {42.5f, 32.5f, 5.5f}, "a quarter of the way, in all three components"},
        {1.0f, {110, 40, 10}, "a frame of a second lands on the point"},
        {1.5f, {110, 40, 10}, "a longer frame lands exactly on the point, not beyond"},
        {-0.5f, {20, 30, 4}, "a negative step counts as none"},
    };
    // A new scene per case makes each step start from (20, 30, 4) and not from where the previous
    // case ended. For 0.25 the result is 20 + 0.25 * 90 = 42.5, 30 + 0.25 * 10 = 32.5 and 4 + 0.25
    // * 6 = 5.5.
    for (const Case& c : cases) {
        BubbleScene s;
        s.crowd->transform().SetPosition({2, -4, 10});
        // The offset is in world units and is added before projecting: y = -4 + 2 = -2 gives 50 -
        // 10 = 40. Added in pixels afterwards it would give 32.
        s.bubble->offset = {0, 2, 0};
        s.bubble->Follow(c.step);
        ExpectNear(s.Position(), c.expected, c.what);
    }
}

TEST(AmmoBubble, WithoutATargetOrCameraItStaysWhereItIs) {
    BubbleScene s;
    s.bubble->SetTarget(nullptr);
    // A step of 1 would cover the whole distance, so any movement at all would be noticed.
    s.bubble->Follow(1.0f);
    ExpectNear(s.Position(), {20, 30, 4}, "no target");

    s.bubble->SetTarget(s.crowd);
    s.bubble->cam = nullptr;
    s.bubble->Follow(1.0f);
    ExpectNear(s.Position(), {20, 30, 4}, "no camera");

    s.bubble->cam = s.cam;
    Destroy(s.crowd);
    s.engine.Tick(1.0f); // the crowd is gone at the end of this frame
    s.bubble->Follow(1.0f);
    // Nobody cleared the target by hand: the bubble's reference turns false once the object is
    // destroyed. The plain pointer s.crowd does not, and must not be used from here on.
    EXPECT_FALSE(s.bubble->target);
    // The position is read anew because the bubble may still have moved during the tick in which
    // the crowd was alive.
    const Vec3 afterDestroy = s.Position();
    s.engine.Tick(1.0f);
    ExpectNear(s.Position(), afterDestroy, "the followed object no longer exists");
}

TEST(AmmoBubble, SetTargetChangesTheFollowedObject) {
    BubbleScene s;
    GameObject* other = s.engine.scene().CreateObject("Other");
    other->transform().SetPosition({-4, 6, 10});
    s.bubble->SetTarget(other);
    s.bubble->Follow(1.0f);
    // (-4, 6, 10) projects to (100 - 20, 50 + 30, 10), reached in one full step.
    ExpectNear(s.Position(), {80, 80, 10}, "follows the new target");
}

TEST(AmmoBubble, TrailsAMovingCrowdFrameByFrameAndHoldsWhileGameTimeIsPaused) {
    BubbleScene s;
    s.bubble->transform().SetPosition({100, 50, 10}); // on the crowd's projection
    s.engine.Tick(0.1f);
    ExpectNear(s.Position(), {100, 50, 10}, "settled on a crowd that stands still");

    s.crowd->transform().SetPosition({4, 0, 10}); // projects to (120, 50, 10)
    s.engine.Tick(0.1f);
    // The distance is 20 pixels, so this frame adds 2; the next adds a tenth of the remaining 18,
    // giving 103.8.
    ExpectNear(s.Position(), {102, 50, 10}, "a tenth of the way in a frame of 0.1 s");
    s.engine.Tick(0.1f);
    ExpectNear(s.Position(), {103.8f, 50, 10}, "a tenth of what is left in the next");

    // The time scale is global and the scene's destructor resets just the input, so it has to be
    // set back to 1 below.
    Time::SetTimeScale(0);
    for (int i = 0; i < 5; ++i)
        s.engine.Tick(0.1f);
    ExpectNear(s.Position(), {103.8f, 50, 10}, "paused game time holds it");
    Time::SetTimeScale(1);

    // Each tick leaves nine tenths of the distance. The 16.2 pixels left fall below the tolerance
    // after about 92 ticks, so 400 is ample.
    for (int i = 0; i < 400; ++i)
        s.engine.Tick(0.1f);
    ExpectNear(s.Position(), {120, 50, 10}, "settles on the point once the crowd stops");
}

TEST(AmmoBubble, APointOnTheCameraPlaneLeavesItInPlaceAndNeverPoisonsIt) {
    BubbleScene s;
    s.crowd->transform().SetPosition({0, 0, 0}); // the camera's own position: no projection
    s.bubble->Follow(0.5f);
    const Vec3 p = s.Position();
    // Each step starts from the current position, so a NaN taken in once would stay for good; the
    // full step below confirms that the bubble can still reach its point.
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    s.crowd->transform().SetPosition({0, 0, 10});
    s.bubble->Follow(1.0f);
    ExpectNear(s.Position(), {100, 50, 10}, "follows again once the point projects");
}
