// The Animator driven by small clips and controllers defined in code: parameters, triggers,
// transitions, crossfades, layer weights, clip events and frozen time.
#include "AnimTestSupport.h"

#include "platform/core/Time.h"

#include <gtest/gtest.h>

namespace {

using namespace Platform;
using AnimTest::EventLog;
using AnimTest::Step;

// Powers of two keep game time exact, so "at its time" means an exact frame.
constexpr float kDt = 1.0f / 32.0f;

// Registers the clips before the controllers, because a controller that names an unknown clip is
// refused. Clearing first drops what other tests left in the library.
void DefineTestData() {
    AnimationLibrary::Clear();
    // A failed ASSERT returns only from this lambda. The remaining definitions still run, but the
    // test is already marked as failed.
    const auto clip = [](const char* name, const char* text) {
        std::string error;
        ASSERT_TRUE(AnimationLibrary::AddClipText(name, text, &error)) << error;
    };
    // A single key holds the arm at x = 1 for the whole clip. There is no leg track, so the leg
    // has nothing to follow in this state.
    clip("TestPoseA", R"({"length": 1, "loop": true,
        "tracks": [{"bone": "Arm", "property": "position", "keys": [[0, 1, 0, 0]]}]})");
    // The arm is at x = 3 here against 1 in TestPoseA, so a blend of the two shows its weight
    // directly: x = 1 + 2 * weight. The leg track tells whether a bone is released or masked
    // properly.
    clip("TestPoseB", R"({"length": 1, "loop": true,
        "tracks": [{"bone": "Arm", "property": "position", "keys": [[0, 3, 0, 0]]},
                   {"bone": "Leg", "property": "position", "keys": [[0, 0, 5, 0]]}]})");
    // The later event is written first on purpose for the tests: Shoot at 0.125 must still be
    // reported before OnAnimEnd at 0.5. The arm moves 8 units in 0.5 s, which is 0.5 per frame of
    // 1/32 s.
    clip("TestEvents", R"({"length": 0.5,
        "tracks": [{"bone": "Arm", "property": "position", "keys": [[0, 0, 0, 0], [0.5, 8, 0, 0]]}],
        "events": [{"time": 0.5, "operation": "OnAnimEnd"}, {"time": 0.125, "operation": "Shoot"}]})");
    // One loop is eight frames of 1/32 s, with its event on the fourth.
    clip("TestLoop", R"({"length": 0.25, "loop": true,
        "tracks": [{"bone": "Arm", "property": "position", "keys": [[0, 0, 0, 0], [0.25, 1, 0, 0]]}],
        "events": [{"time": 0.125, "operation": "Shoot"}]})");
    clip("TestRelative", R"({"length": 1,
        "tracks": [{"bone": "Arm", "property": "position", "mode": "relative", "keys": [[0, 1, 0, 0]]},
                   {"bone": "Arm", "property": "scale", "mode": "relative", "keys": [[0, 2, 2, 2]]},
                   {"bone": "Arm", "property": "rotation", "mode": "relative", "keys": [[0, 0, 90, 0]]}]})");
    const auto controller = [](const char* name, const char* text) {
        std::string error;
        ASSERT_TRUE(AnimationLibrary::AddControllerText(name, text, &error)) << error;
    };
    // Jump may restart E while E is playing, but Loop has no such permission for L. E can leave
    // for A in two ways, by Go with a crossfade or by its exit time with no condition. Go is
    // tested only from E and L, so it stays pending in A. The second layer starts at weight 0 in a
    // state without a clip and may touch only the arm.
    controller("TestMachine", R"({
        "parameters": [{"name": "isMoving", "type": "bool"}, {"name": "Jump", "type": "trigger"},
                       {"name": "Go", "type": "trigger"}, {"name": "Loop", "type": "trigger"}],
        "layers": [
          {"name": "Base", "defaultState": "A",
           "states": [{"name": "A", "clip": "TestPoseA"}, {"name": "B", "clip": "TestPoseB"},
                      {"name": "E", "clip": "TestEvents"}, {"name": "L", "clip": "TestLoop"},
                      {"name": "R", "clip": "TestRelative"}],
           "transitions": [
             {"from": "any", "to": "E", "conditions": [{"trigger": "Jump"}], "canTransitionToSelf": true},
             {"from": "any", "to": "L", "conditions": [{"trigger": "Loop"}]},
             {"from": "A", "to": "B", "conditions": [{"bool": "isMoving", "equals": true}]},
             {"from": "B", "to": "A", "conditions": [{"bool": "isMoving", "equals": false}]},
             {"from": "E", "to": "A", "conditions": [{"trigger": "Go"}], "duration": 0.25},
             {"from": "L", "to": "A", "conditions": [{"trigger": "Go"}]},
             {"from": "E", "to": "A", "exitTime": 1}]},
          {"name": "Over", "weight": 0, "mask": ["Arm"], "defaultState": "Empty",
           "states": [{"name": "Empty"}, {"name": "B", "clip": "TestPoseB"}]}]})");
    controller("TestFade", R"({
        "parameters": [{"name": "isMoving", "type": "bool"}],
        "layers": [{"defaultState": "A",
           "states": [{"name": "A", "clip": "TestPoseA"}, {"name": "B", "clip": "TestPoseB"}],
           "transitions": [{"from": "A", "to": "B", "conditions": [{"bool": "isMoving", "equals": true}],
                            "duration": 0.25}]}]})");
}

// The rig has two bones under one root, and the arm's rest height of 2 tells absolute keys,
// relative keys and an untouched bone apart. No controller is set here, so a test can change the
// rig or use the bare animator before it binds.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        DefineTestData();
        rig = engine.scene().CreateObject("Rig");
        arm = &engine.scene().CreateObject("Arm", &rig->transform())->transform();
        leg = &engine.scene().CreateObject("Leg", &rig->transform())->transform();
        arm->SetLocalPosition({0, 2, 0});
        log = rig->AddComponent<EventLog>();
        animator = rig->AddComponent<Animator>();
    }
    // The ASSERT leaves only this helper, so a test goes on after a failed binding and its later
    // checks may fail as well.
    void Use(const char* controller) {
        animator->SetController(controller);
        ASSERT_TRUE(animator->ready()) << animator->error();
    }
    void Frames(int n) { Step(engine, n, kDt); }

    Engine engine;
    GameObject* rig = nullptr;
    Transform* arm = nullptr;
    Transform* leg = nullptr;
    EventLog* log = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ParametersDriveTransitions) {
    struct Row {
        const char* what;
        void (*act)(Animator&);
        const char* state;
        float armX;
    };
    // Each row acts before a single frame and checks where that frame ends. Setting and clearing a
    // parameter between frames must leave no trace, and a wrong type or unknown name must change
    // nothing.
    const Row rows[] = {
        {"nothing set: default state", [](Animator&) {}, "A", 1},
        {"bool true", [](Animator& a) { a.SetBool("isMoving", true); }, "B", 3},
        {"bool by id", [](Animator& a) { a.SetBool(Animator::StringToHash("isMoving"), true); }, "B", 3},
        {"bool set and cleared",
         [](Animator& a) { a.SetBool("isMoving", true), a.SetBool("isMoving", false); }, "A", 1},
        {"trigger", [](Animator& a) { a.SetTrigger("Jump"); }, "E", 0},
        {"trigger reset before the frame", [](Animator& a) { a.SetTrigger("Jump"), a.ResetTrigger("Jump"); },
         "A", 1},
        {"trigger name used as a bool does nothing", [](Animator& a) { a.SetBool("Jump", true); }, "A", 1},
        {"unknown name does nothing", [](Animator& a) { a.SetBool("isRunning", true); }, "A", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Use("TestMachine");
        row.act(*animator);
        Frames(1);
        EXPECT_EQ(animator->CurrentStateName(0), std::string_view(row.state));
        // Clip E is at 1/32 s of a 0..8 ramp over 0.5 s.
        const float expectX = std::string_view(row.state) == "E" ? 8.0f * kDt / 0.5f : row.armX;
        // For E this is 8 * 0.03125 / 0.5 = 0.5 and not 0: a state entered in a frame already
        // advances by that frame's time.
        EXPECT_FLOAT_EQ(arm->localPosition().x, expectX);
        // Dropping the controller discards the state and the parameter values. Without that,
        // isMoving or the state E could carry over into the next row.
        animator->SetController(""); // unbind between rows
        animator->SetController("TestMachine");
    }
}

TEST_F(AnimatorTest, ControllerWithManyParametersKeepsEachOnItsOwn) {
    // More parameters than an animator keeps inside itself: each still drives its transition.
    std::string params;
    // Builds p0 to p19 as a JSON list, with a comma before each entry but the first.
    for (int i = 0; i < 20; ++i)
        params +=
            (i ? ", " : "") + std::string(R"({"name": "p)") + std::to_string(i) + R"(", "type": "bool"})";
    std::string error;
    ASSERT_TRUE(AnimationLibrary::AddControllerText("TestMany", R"({"parameters": [)" + params + R"(],
        "layers": [{"defaultState": "A",
           "states": [{"name": "A", "clip": "TestPoseA"}, {"name": "B", "clip": "TestPoseB"}],
           "transitions": [{"from": "A", "to": "B", "conditions": [{"bool": "p18", "equals": true}]},
                           {"from": "B", "to": "A", "conditions": [{"bool": "p3", "equals": true}]}]}]})",
                                                    &error))
        << error;
    Use("TestMany");
    // p17 is the neighbour of p18, which the transition tests. If their values shared a place, the
    // state would change here.
    EXPECT_TRUE(animator->SetBool("p17", true));
    Frames(1);
    EXPECT_EQ(animator->CurrentStateName(0), "A");
    EXPECT_TRUE(animator->SetBool("p18", true));
    Frames(1);
    EXPECT_EQ(animator->CurrentStateName(0), "B");
    EXPECT_TRUE(animator->GetBool("p17"));
    EXPECT_FALSE(animator->GetBool("p3"));
    // p18 is still true, so A would lead to B again on a further frame. The check holds because
    // one frame takes one transition here, and only one frame is run.
    animator->SetBool("p3", true);
    Frames(1);
    EXPECT_EQ(animator->CurrentStateName(0), "A");
}

// A setter returns false for an unknown name and also for a parameter of the other type. GetBool
// does read a trigger, and is true while the trigger is pending.
TEST_F(AnimatorTest, SetterReportsWhetherTheParameterExists) {
    Use("TestMachine");
    EXPECT_TRUE(animator->SetBool("isMoving", true));
    EXPECT_FALSE(animator->SetBool("isRunning", true));
    EXPECT_FALSE(animator->SetBool("Jump", true));
    EXPECT_FALSE(animator->SetTrigger("isMoving"));
    EXPECT_TRUE(animator->SetTrigger("Jump"));
    EXPECT_TRUE(animator->GetBool("Jump"));
}

TEST_F(AnimatorTest, TriggerIsConsumedOnceByTheTransitionThatUsesIt) {
    Use("TestMachine");
    animator->SetTrigger("Jump");
    Frames(1);
    EXPECT_TRUE(animator->IsInState("E"));
    EXPECT_FALSE(animator->GetBool("Jump"));
    // The clip plays to its end and leaves by exit time; no second entry follows.
    Frames(40);
    EXPECT_TRUE(animator->IsInState("A"));
    EXPECT_EQ(log->Count("Shoot"), 1);
}

TEST_F(AnimatorTest, UnusedTriggerWaitsUntilATransitionUsesIt) {
    Use("TestMachine");
    animator->SetTrigger("Go"); // no transition from A tests Go
    Frames(3);
    EXPECT_TRUE(animator->IsInState("A"));
    EXPECT_TRUE(animator->GetBool("Go"));
    animator->SetTrigger("Loop");
    // Go is already pending when L is entered, yet L must still be the state after this frame. The
    // transition from L to A comes on the next one, so a waiting trigger cannot skip through a
    // state unseen.
    Frames(1);
    EXPECT_TRUE(animator->IsInState("L"));
    Frames(1); // now L -> A takes Go
    EXPECT_TRUE(animator->IsInState("A"));
    EXPECT_FALSE(animator->GetBool("Go"));
}

TEST_F(AnimatorTest, CrossfadeBlendsFromTheOldStateToTheNew) {
    Use("TestFade");
    animator->SetBool("isMoving", true);
    const float dt = 1.0f / 16.0f; // a quarter of the 0.25 s fade per frame
    // The first frame already counts towards the fade: 1 + (3 - 1) * 0.25 = 1.5. The fourth
    // completes it at 3, and the repeated 3 shows that the pose holds once the fade is over.
    const float expected[] = {1.5f, 2.0f, 2.5f, 3.0f, 3.0f};
    for (float x : expected) {
        engine.Tick(dt);
        EXPECT_FLOAT_EQ(arm->localPosition().x, x);
    }
    EXPECT_FALSE(animator->IsInTransition());
}

TEST_F(AnimatorTest, LayerWeightBlendsTheOverrideOverTheBase) {
    struct Row {
        float weight;
        float armX;
    };
    // The result is 1 + (3 - 1) * weight, so 0.25 gives 1.5. Weights of 2 and -1 act as 1 and 0,
    // which keeps the arm from going beyond either pose.
    const Row rows[] = {{0.0f, 1.0f}, {0.25f, 1.5f}, {0.5f, 2.0f}, {1.0f, 3.0f}, {2.0f, 3.0f}, {-1.0f, 1.0f}};
    Use("TestMachine");
    // The layer starts in a state without a clip, so it needs one that moves the arm before its
    // weight can have an effect.
    ASSERT_TRUE(animator->Play("B", 1));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.weight);
        animator->SetLayerWeight(1, row.weight);
        Frames(1);
        EXPECT_FLOAT_EQ(arm->localPosition().x, row.armX);
        // The layer's mask keeps it off the leg, which the base state does not animate.
        EXPECT_FLOAT_EQ(leg->localPosition().y, 0.0f);
    }
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.0f); // -1 is clamped
}

TEST_F(AnimatorTest, BaseLayerAlwaysCountsFully) {
    Use("TestMachine");
    // If the weight were honoured on the base layer, the arm would fall back to its rest x of 0.
    animator->SetLayerWeight(0, 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(arm->localPosition().x, 1.0f);
}

TEST_F(AnimatorTest, BonesNobodyAnimatesReturnToTheirRestPose) {
    Use("TestMachine");
    animator->SetBool("isMoving", true);
    Frames(1);
    EXPECT_FLOAT_EQ(leg->localPosition().y, 5.0f);
    // Clip A has no leg track, so the leg would stay at 5 if the animator wrote only the bones of
    // the current clip. It has to put the rest value back.
    animator->SetBool("isMoving", false);
    Frames(1);
    EXPECT_FLOAT_EQ(leg->localPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(arm->localPosition().y, 0.0f); // absolute keys replace the rest height
}

TEST_F(AnimatorTest, RelativeTracksApplyOnTopOfTheRestPose) {
    // The scale is set before the controller is bound, and the result below includes it, so the
    // rest pose is not taken before that point.
    arm->SetLocalScale({1, 0.5f, 1});
    Use("TestMachine");
    animator->Play("R");
    Frames(1);
    // Relative position adds to the rest value, (0, 2, 0) + (1, 0, 0), and relative scale
    // multiplies it, 0.5 * 2 = 1 in y. The arm's rest rotation is left unset, so the key's turn is
    // the whole result.
    EXPECT_EQ(arm->localPosition(), Vec3(1, 2, 0));
    EXPECT_EQ(arm->localScale(), Vec3(2, 1, 2));
    EXPECT_EQ(arm->localRotation(), Quat::Euler(0, 90, 0));
}

TEST_F(AnimatorTest, EventFiresOncePerPlayAtItsTime) {
    Use("TestMachine");
    animator->Play("E");
    // The fourth frame lands exactly on 0.125, so an event must fire on the frame that reaches its
    // time and not on the one after.
    Frames(4); // 0.125 s: the Shoot event's time
    ASSERT_EQ(log->Count("Shoot"), 1);
    EXPECT_FLOAT_EQ(log->calls[0].time, 0.125f);
    Frames(12); // 0.5 s: the end
    ASSERT_EQ(log->calls.size(), 2u);
    EXPECT_EQ(log->calls[1].operation, "OnAnimEnd");
    EXPECT_FLOAT_EQ(log->calls[1].time, 0.5f);
    // By now E has left for A by its exit time. Neither event may come again from the clip that
    // ended.
    Frames(40);
    EXPECT_EQ(log->calls.size(), 2u);
}

TEST_F(AnimatorTest, EventFiresOnceEveryLoop) {
    Use("TestMachine");
    animator->Play("L");
    Frames(32); // one second: four loops of 0.25 s
    ASSERT_EQ(log->Count("Shoot"), 4);
    // The expected times are 0.125, 0.375, 0.625 and 0.875. The loop must carry no error from one
    // round to the next.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(log->calls[static_cast<std::size_t>(i)].time, 0.125f + 0.25f * static_cast<float>(i));
}

TEST_F(AnimatorTest, LongFrameStillFiresEachLoopsEvent) {
    Use("TestMachine");
    animator->Play("L");
    // One tick covers four whole loops. Comparing only the clip time before and after would find
    // no change, so the loops passed in between have to be counted.
    engine.Tick(1.0f);
    EXPECT_EQ(log->Count("Shoot"), 4);
}

TEST_F(AnimatorTest, EventOfAClipCutShortDoesNotFire) {
    struct Row {
        const char* what;
        void (*leave)(Animator&);
    };
    // In the first row E is still blended during the 0.25 s fade, but its events must stop as soon
    // as it is being left. In the last row the clip goes back to 0, so two more frames bring it
    // only to 0.0625.
    const Row rows[] = {
        {"cut by a crossfading transition", [](Animator& a) { a.SetTrigger("Go"); }},
        {"cut by Play", [](Animator& a) { a.Play("A"); }},
        {"restarted before its time", [](Animator& a) { a.SetTrigger("Jump"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The log is shared by the rows, so it is emptied before each one.
        log->calls.clear();
        Use("TestMachine");
        animator->Play("E");
        Frames(3); // 0.09375 s, before the event at 0.125
        row.leave(*animator);
        // Without the cut, the clip would reach 5/32 = 0.15625 s and pass its event at 0.125.
        Frames(2);
        EXPECT_EQ(log->Count("Shoot"), 0);
        animator->SetController("");
    }
}

TEST_F(AnimatorTest, RestartedClipFiresAgain) {
    Use("TestMachine");
    animator->SetTrigger("Jump");
    // Six frames are 0.1875 s, past the event but before the clip's end. The second Jump therefore
    // restarts a running E, and the restart must make its event ready to fire again.
    Frames(6);
    animator->SetTrigger("Jump");
    Frames(6);
    EXPECT_EQ(log->Count("Shoot"), 2);
}

TEST_F(AnimatorTest, TimeScaleZeroFreezesPoseEventsAndTransitions) {
    Use("TestMachine");
    animator->Play("E");
    Frames(2);
    const float x = arm->localPosition().x;
    // The time scale is static and not part of this test's engine, so it has to be set back to 1
    // below. The checks in between are EXPECTs, which do not leave the test early.
    Time::SetTimeScale(0);
    animator->SetBool("isMoving", true);
    // E has no transition on isMoving, so once time runs only Loop can move the animator on. That
    // makes L the single possible result.
    animator->SetTrigger("Loop");
    Frames(100);
    EXPECT_TRUE(animator->IsInState("E"));
    EXPECT_FLOAT_EQ(arm->localPosition().x, x);
    EXPECT_FLOAT_EQ(animator->CurrentStateTime(), 2 * kDt);
    EXPECT_EQ(log->calls.size(), 0u);
    Time::SetTimeScale(1);
    Frames(1);
    EXPECT_TRUE(animator->IsInState("L")); // the waiting trigger is taken once time runs
}

TEST_F(AnimatorTest, SpeedScalesPlayback) {
    Use("TestMachine");
    animator->speed = 2;
    animator->Play("E");
    Frames(2); // 0.0625 s of game time is 0.125 s of clip
    EXPECT_EQ(log->Count("Shoot"), 1);
}

TEST_F(AnimatorTest, BadControllerSetInCodeIsReportedAndInert) {
    animator->SetController("NoSuchController");
    EXPECT_FALSE(animator->ready());
    EXPECT_NE(animator->error().find("assets/animation/controllers/NoSuchController.json"),
              std::string::npos);
    // Without a usable controller the setters fail and the queries give empty results, so game
    // code may go on calling them.
    EXPECT_FALSE(animator->SetBool("isMoving", true));
    EXPECT_EQ(animator->CurrentStateName(), "");
    EXPECT_EQ(animator->layerCount(), 0);
    Frames(3); // nothing to do, nothing breaks
    // The arm keeps its rest height of 2 because an animator without a binding writes no bones.
    EXPECT_FLOAT_EQ(arm->localPosition().y, 2.0f);
}

TEST_F(AnimatorTest, ControllerFieldChangedWithoutSetControllerBindsOnTheNextCall) {
    // The field is also written by scene data and object copies, not only by SetController.
    Use("TestMachine");
    animator->SetBool("isMoving", true);
    Frames(1);
    ASSERT_EQ(animator->CurrentStateName(0), "B");

    // Writing the same name must not bind again, or the state would fall back to A and isMoving
    // would be lost.
    animator->controller.Set("TestMachine");
    Frames(1);
    EXPECT_EQ(animator->CurrentStateName(0), "B") << "the same name keeps the binding and its state";

    Animator* other = engine.scene().CreateObject("Other")->AddComponent<Animator>();
    other->SetController("TestFade");
    animator->controller = other->controller; // as an object's copy does
    // No frame has run since the field changed, so the query itself must notice and bind. TestFade
    // has one layer where TestMachine has two.
    EXPECT_EQ(animator->layerCount(), 1);
    EXPECT_EQ(animator->CurrentStateName(0), "A");

    animator->controller.Set("NoSuchController");
    EXPECT_FALSE(animator->ready());
    EXPECT_FALSE(animator->ready()) << "a failed controller is tried once";
    // A failure belongs to the name that was tried. A different name must be tried afresh and make
    // the animator usable again.
    animator->controller.Set("TestMachine");
    EXPECT_TRUE(animator->ready()) << animator->error();
    EXPECT_EQ(animator->layerCount(), 2);
}

TEST_F(AnimatorTest, MissingBonesAreCountedAndSkipped) {
    // The leg was created under the rig, so it has a parent and is the object destroyed here.
    Destroy(leg->gameObject().transform().parent() ? &leg->gameObject() : nullptr);
    // The frame lets the destruction take effect before the controller is bound, so that the leg's
    // tracks find no bone.
    Frames(1); // the leg is gone
    Use("TestMachine");
    animator->SetBool("isMoving", true);
    Frames(1);
    // The second layer never plays B in this test and its mask leaves out the leg, yet its track
    // is counted too: the number covers the tracks of the controller and not only those in use.
    EXPECT_EQ(animator->unboundTrackCount(), 2); // the leg track of B, on both layers
    EXPECT_FLOAT_EQ(arm->localPosition().x, 3.0f);
}

TEST_F(AnimatorTest, BoneDestroyedAfterBindingIsLeftAlone) {
    Use("TestMachine");
    animator->SetBool("isMoving", true);
    Frames(1);
    // The leg's track is already bound at this point and B is still playing it. The animator must
    // notice that the bone is gone, and go on moving the arm.
    Destroy(&leg->gameObject());
    Frames(3);
    EXPECT_FLOAT_EQ(arm->localPosition().x, 3.0f);
}

TEST_F(AnimatorTest, EventHandlerMayChangeTheAnimator) {
    struct Row {
        const char* what;
        void (*inside)(Animator&);
        const char* state;
    };
    // The handler runs while the animator is still advancing E, so the state, or the whole
    // controller, it was working on may be gone when the call returns. The animator must then
    // continue with what the handler left: R, the default state of TestFade, or nothing.
    const Row rows[] = {
        {"plays another state", [](Animator& a) { a.Play("R"); }, "R"},
        {"swaps the controller", [](Animator& a) { a.SetController("TestFade"); }, "A"},
        {"drops the controller", [](Animator& a) { a.SetController(""); }, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        log->calls.clear();
        Use("TestMachine");
        Animator* a = animator;
        // The handler gets its own copies of the function and the animator pointer, so it refers
        // to no local variable of this loop.
        const auto inside = row.inside;
        log->onCall = [a, inside](const std::string& op) {
            if (op == "Shoot")
                inside(*a);
        };
        animator->Play("E");
        // Twenty frames are 0.625 s, beyond the 0.5 s at which E would have reported its end had
        // it gone on.
        Frames(20);
        EXPECT_EQ(log->Count("Shoot"), 1);
        EXPECT_EQ(log->Count("OnAnimEnd"), 0); // the clip that would end was left
        EXPECT_EQ(animator->CurrentStateName(), std::string_view(row.state));
        log->onCall = nullptr;
    }
}

} // namespace
