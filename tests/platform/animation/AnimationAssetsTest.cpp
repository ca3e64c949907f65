// The shipped clips and controllers: they load, bind to the character rig, carry the parameters
// and layers the game sets, and release every throw of a fast shooting sequence.
#include "AnimTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Platform;
using AnimTest::EventLog;
using AnimTest::Step;

// This step also serves as the timing tolerance further down, where an event may be seen up to one
// frame after its exact time.
constexpr float k60 = 1.0f / 60.0f;
constexpr float kThrowSpacing = 0.2f; // seconds between two throws of one shooting turn

// Each test gets its own engine, rig, event log and animator. The rig is built before the
// controller is set, because the clips' tracks bind to bones found under the animator's object.
class AnimationAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The library is reached through static calls and outlives a test, so clips or failures
        // kept by an earlier test would otherwise be seen here.
        AnimationLibrary::Clear();
        character = AnimTest::MakeCharacterRig(engine.scene());
        log = character->AddComponent<EventLog>();
        animator = character->AddComponent<Animator>();
        animator->SetController("Character");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an animator
        // that did not bind.
        ASSERT_TRUE(animator->ready()) << animator->error();
    }
    void Frames(int n) { Step(engine, n, k60); }

    Engine engine;
    GameObject* character = nullptr;
    EventLog* log = nullptr;
    Animator* animator = nullptr;
};

TEST(AnimationShippedData, ClipsLoad) {
    AnimationLibrary::Clear();
    struct Row {
        const char* name;
        bool loop;
    };
    // Idle and run must loop because they last as long as the game stays in them. The other four
    // play once, and a wrong flag would repeat their events or never let them end.
    const Row rows[] = {{"CharacterIdle", true},  {"CharacterRun", true},    {"CharacterJump", false},
                        {"CharacterLand", false}, {"CharacterThrow", false}, {"FloorPop", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string error;
        const auto clip = AnimationLibrary::Clip(row.name, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->loop, row.loop);
        EXPECT_FALSE(clip->tracks.empty());
    }
}

TEST(AnimationShippedData, CharacterControllerDeclaresWhatTheGameSets) {
    AnimationLibrary::Clear();
    std::string error;
    const auto ctl = AnimationLibrary::Controller("Character", &error);
    ASSERT_TRUE(ctl) << error;
    struct Row {
        const char* name;
        ParameterType type;
    };
    const Row rows[] = {{"isMoving", ParameterType::Bool},
                        {"Jump", ParameterType::Trigger},
                        {"Land", ParameterType::Trigger},
                        {"Shoot", ParameterType::Trigger},
                        {"EndShooting", ParameterType::Trigger}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // FindParameter gives an index into the controller's parameters, negative when the name is
        // missing. The assertion must come before the cast to an unsigned index.
        const int i = ctl->FindParameter(AnimatorParameterId(row.name));
        ASSERT_GE(i, 0);
        EXPECT_EQ(ctl->parameters[static_cast<std::size_t>(i)].type, row.type);
    }
    // The count and the order both matter: other tests address the shooting layer by its index, 1.
    ASSERT_EQ(ctl->layers.size(), 2u);
    EXPECT_EQ(ctl->layers[1].name, "Shooting");
    // At weight 0 the layer does not show in the pose until the weight is raised at run time.
    EXPECT_FLOAT_EQ(ctl->layers[1].defaultWeight, 0.0f);
}

TEST(AnimationShippedData, ThrowReleasesWellWithinTheThrowSpacing) {
    AnimationLibrary::Clear();
    const auto ctl = AnimationLibrary::Controller("Character");
    ASSERT_TRUE(ctl);
    const AnimatorLayer& shooting = ctl->layers[1];
    const int shoot = ctl->FindParameter(AnimatorParameterId("Shoot"));
    // Counts the transitions inspected, so that a controller without a Shoot transition cannot
    // pass by skipping the whole loop.
    int checked = 0;
    for (const AnimatorTransition& t : shooting.transitions) {
        bool byShoot = false;
        // A transition may have several conditions; one that tests Shoot is enough to make it a
        // throw.
        for (const AnimatorCondition& c : t.conditions)
            byShoot |= c.parameter == shoot;
        if (!byShoot)
            continue;
        EXPECT_TRUE(t.from < 0 || t.canTransitionToSelf) << "a new throw must restart a running one";
        const AnimatorState& s = shooting.states[static_cast<std::size_t>(t.to)];
        ASSERT_TRUE(s.clip);
        int releases = 0;
        // Event times are in clip seconds, and dividing by the state's speed turns them into game
        // seconds. An event at 0.3 in a state of speed 2 comes after 0.15 s; with one frame added
        // that is about 0.167, which is below 0.2.
        for (const AnimationEvent& e : s.clip->events)
            if (e.operation == "Shoot") {
                ++releases;
                // Released at least a frame before the next throw restarts the clip.
                EXPECT_LT(e.time / s.speed + k60, kThrowSpacing);
            }
        // No release would lose the bullet of a throw, and two would fire it twice.
        EXPECT_EQ(releases, 1);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(AnimationAssetsTest, ShippedTracksBindToTheCharacterRig) {
    EXPECT_EQ(animator->unboundTrackCount(), 0);
    // The lower bound keeps the check above meaningful, since a controller with no tracks would
    // also have none unbound.
    EXPECT_GT(animator->boundTrackCount(), 30);
}

TEST_F(AnimationAssetsTest, MovementParametersDriveTheBaseLayer) {
    struct Row {
        const char* what;
        void (*act)(Animator&);
        int frames;
        const char* state;
    };
    // The rows run in order on one animator, and each starts in the state the row before left. The
    // 120 frames of "stays airborne" are two seconds without Land, so Jump must not end by itself.
    // Landing then leads to Idle or Run depending on isMoving.
    const Row rows[] = {
        {"starts idle", [](Animator&) {}, 1, "Idle"},
        {"moving runs", [](Animator& a) { a.SetBool("isMoving", true); }, 1, "Run"},
        {"stopping idles", [](Animator& a) { a.SetBool("isMoving", false); }, 1, "Idle"},
        {"jump", [](Animator& a) { a.SetTrigger("Jump"); }, 1, "Jump"},
        {"stays airborne", [](Animator&) {}, 120, "Jump"},
        {"land", [](Animator& a) { a.SetTrigger("Land"); }, 1, "Land"},
        {"landing ends in idle", [](Animator&) {}, 30, "Idle"},
        {"jump again", [](Animator& a) { a.SetTrigger("Jump"); }, 10, "Jump"},
        {"land while moving", [](Animator& a) { a.SetTrigger("Land"), a.SetBool("isMoving", true); }, 30,
         "Run"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.act(*animator);
        Frames(row.frames);
        EXPECT_EQ(animator->CurrentStateName(0), std::string_view(row.state));
    }
}

TEST_F(AnimationAssetsTest, RunCycleMovesTheLimbs) {
    Transform* hand = character->transform().Find("Body/Hips/Torso/ArmUpperL/ArmLowerL/HandL");
    Transform* hips = character->transform().Find("Body/Hips");
    ASSERT_TRUE(hand && hips);
    animator->SetBool("isMoving", true);
    // A third of a second lets the change from idle to run settle before the first sample.
    Frames(20);
    // The hand is compared in world space, where the turns of all its parent bones add up, while
    // the hips are compared in their own local position. Nothing here moves the character's root,
    // so a difference comes from the clip.
    const Vec3 a = hand->position(), ha = hips->localPosition();
    Frames(7); // an eighth of a second later: from one foot's contact to mid-stride
    EXPECT_GT(Vec3::Distance(a, hand->position()), 0.05f);
    EXPECT_NE(ha, hips->localPosition());
}

TEST_F(AnimationAssetsTest, ThrowRetriggeredEveryFifthOfASecondReleasesEveryBullet) {
    animator->SetLayerWeight(1, 1);
    animator->SetBool("isMoving", true);
    const int framesPerThrow = 12; // 0.2 s at 60 frames a second
    for (int i = 0; i < 10; ++i) {
        animator->SetTrigger("Shoot");
        Frames(framesPerThrow);
        // Checked after each throw and not only at the end, so a release lost when the next
        // trigger restarts the clip is reported with its throw number.
        EXPECT_EQ(log->Count("Shoot"), i + 1) << "throw " << i;
    }
    animator->SetTrigger("EndShooting");
    // One second is time for the layer to return to Empty, and the count below must not grow
    // meanwhile.
    Frames(60);
    EXPECT_EQ(log->Count("Shoot"), 10);
    EXPECT_TRUE(animator->IsInState("Empty", 1));
}

TEST_F(AnimationAssetsTest, EveryThrowReleasesInASequenceWithTurnPauses) {
    // Throws at 0, 0.2, 0.4, then a 0.35 s pause: the spacing a three-character crowd throws at.
    const int gaps[] = {12, 12, 33, 12, 12, 33, 12, 12};
    int throws = 0;
    for (int gap : gaps) {
        animator->SetTrigger("Shoot");
        ++throws;
        Frames(gap);
        EXPECT_EQ(log->Count("Shoot"), throws);
    }
}

TEST_F(AnimationAssetsTest, EndOfOneShootingAndStartOfTheNextInOneFrameStillThrows) {
    animator->SetTrigger("Shoot");
    Frames(12);
    animator->SetTrigger("EndShooting");
    // Both triggers are now pending for the same frame. The total of 2 is the first throw's
    // release plus one from the new throw, so ending the old shooting must not swallow the new
    // one.
    animator->SetTrigger("Shoot");
    Frames(30);
    EXPECT_EQ(log->Count("Shoot"), 2);
}

TEST_F(AnimationAssetsTest, StaleEndShootingDoesNotCutTheNextThrow) {
    // Every character of a crowd is told the shooting ended, also those that never threw.
    animator->SetTrigger("EndShooting");
    Frames(30);
    // A trigger stays set until a transition uses it, so the controller has to spend EndShooting
    // even while no throw is running. Left pending, it could end the throw started next.
    EXPECT_FALSE(animator->GetBool("EndShooting"));
    animator->SetTrigger("Shoot");
    Frames(30);
    EXPECT_EQ(log->Count("Shoot"), 1);
}

TEST_F(AnimationAssetsTest, ShootingLayerOverridesOnlyTheThrowingArm) {
    Transform* armR = character->transform().Find("Body/Hips/Torso/ArmUpperR");
    Transform* armL = character->transform().Find("Body/Hips/Torso/ArmUpperL");
    Engine other; // the same pose without the shooting layer, for comparison
    GameObject* ref = AnimTest::MakeCharacterRig(other.scene());
    Animator* refAnimator = ref->AddComponent<Animator>();
    refAnimator->SetController("Character");
    Transform* refArmR = ref->transform().Find("Body/Hips/Torso/ArmUpperR");
    Transform* refArmL = ref->transform().Find("Body/Hips/Torso/ArmUpperL");
    animator->SetLayerWeight(1, 1);
    animator->SetTrigger("Shoot");
    // Both engines advance by the same steps, so the base layers stay at the same clip time and a
    // difference between the arms can only come from the shooting layer.
    for (int i = 0; i < 4; ++i) {
        engine.Tick(k60);
        other.Tick(k60);
    }
    EXPECT_EQ(armL->localRotation(), refArmL->localRotation());
    EXPECT_FALSE(armR->localRotation() == refArmR->localRotation());
}

TEST(AnimationFloorCapture, PopsOnceAndCallsTheEndOnce) {
    AnimationLibrary::Clear();
    Engine engine;
    GameObject* pop = engine.scene().CreateObject("FloorAnimation");
    // A scale other than 1 shows that the clip ends at the object's own size and not at a fixed
    // one.
    pop->transform().SetLocalScale({2, 1, 2});
    EventLog* log = pop->AddComponent<EventLog>();
    Animator* animator = pop->AddComponent<Animator>();
    animator->SetController("FloorCapture");
    ASSERT_TRUE(animator->ready()) << animator->error();
    Step(engine, 5, k60);
    EXPECT_GT(pop->transform().localScale().y, 1.0f); // popping up
    Step(engine, 55, k60);
    ASSERT_EQ(log->Count("OnAnimEnd"), 1);
    // An event is reported on the first frame that reaches its time, so it may come up to one
    // frame late; the small extra covers float rounding.
    EXPECT_NEAR(log->calls[0].time, 0.3f, k60 + 1e-4f);
    EXPECT_EQ(pop->transform().localScale(), Vec3(2, 1, 2)); // back to its own size
}

} // namespace
