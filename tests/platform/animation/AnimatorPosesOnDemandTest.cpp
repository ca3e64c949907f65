// Poses written only where they are drawn or read: an animator that defers its pose runs its
// states, parameters and events exactly as one that writes every frame, and a pose written late
// is the one its frame noted, whatever changed since.
#include "AnimTestSupport.h"

#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Platform;
using AnimTest::EventLog;

constexpr float k60 = 1.0f / 60.0f;

// Two characters in one scene playing the same: `eager` holds a pose reader (written every
// frame, as game code reading its bones would have it), `lazy` defers.
class PosesOnDemand : public ::testing::Test {
protected:
    void SetUp() override {
        AnimationLibrary::Clear();
        Animator::SetPoseMode(Animator::PoseMode::WhenRead);
        for (Side* s : {&eager, &lazy}) {
            s->root = AnimTest::MakeCharacterRig(engine.scene());
            s->log = s->root->AddComponent<EventLog>();
            s->animator = s->root->AddComponent<Animator>();
            s->animator->SetController("Character");
            ASSERT_TRUE(s->animator->ready()) << s->animator->error();
        }
        eager.animator->AddPoseReader();
    }
    void TearDown() override { Animator::SetPoseMode(Animator::PoseMode::EveryFrame); }

    struct Side {
        GameObject* root = nullptr;
        EventLog* log = nullptr;
        Animator* animator = nullptr;
        // Every bone's local pose, in rig order.
        std::vector<float> Bones() const {
            std::vector<float> out;
            for (const AnimTest::RigBone& b : AnimTest::CharacterBones()) {
                const Transform* t = root->transform().Find(b.path);
                const Vec3 p = t->localPosition();
                const Quat q = t->localRotation();
                out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
            }
            return out;
        }
    };
    // The same game code on both sides.
    template <class Fn> void Both(Fn&& fn) {
        fn(*eager.animator);
        fn(*lazy.animator);
    }

    Engine engine;
    Side eager, lazy;
};

TEST_F(PosesOnDemand, ADeferredPoseIsTheOneItsFrameNoted) {
    const std::vector<float> rest = lazy.Bones();
    Both([](Animator& a) { a.SetBool("isMoving", true); });
    AnimTest::Step(engine, 20, k60);
    EXPECT_NE(eager.Bones(), rest);
    EXPECT_EQ(lazy.Bones(), rest); // nothing looked at its bones
    // Game code changes states, weights and parameters after the frame: the late pose is
    // still the frame's.
    const std::vector<float> noted = eager.Bones();
    Both([](Animator& a) {
        a.SetLayerWeight(1, 1);
        a.Play("Jump");
        a.SetBool("isMoving", false);
    });
    lazy.animator->PoseNow();
    EXPECT_EQ(lazy.Bones(), noted);
    // And the two go on alike, through a crossfade and the upper-body layer.
    Both([](Animator& a) { a.SetTrigger("Shoot"); });
    for (int i = 0; i < 40; ++i) {
        engine.Tick(k60);
        lazy.animator->PoseNow();
        ASSERT_EQ(lazy.Bones(), eager.Bones()) << "frame " << i;
    }
}

TEST_F(PosesOnDemand, EventsSeeTheFramesPoseAndRunOnTheSameFrames) {
    // The release reads the hand where the frame's pose puts it.
    std::vector<Vec3> hands[2];
    for (int k = 0; k < 2; ++k) {
        Side& s = k == 0 ? eager : lazy;
        const Transform* hand = s.root->transform().Find("Body/Hips/Torso/ArmUpperR/ArmLowerR/HandR");
        s.log->onCall = [hand, &out = hands[k]](const std::string& op) {
            if (op == "Shoot")
                out.push_back(hand->position());
        };
    }
    Both([](Animator& a) {
        a.SetBool("isMoving", true);
        a.SetLayerWeight(1, 1);
    });
    for (int i = 0; i < 3; ++i) {
        Both([](Animator& a) { a.SetTrigger("Shoot"); });
        AnimTest::Step(engine, 15, k60);
    }
    ASSERT_GT(eager.log->Count("Shoot"), 0);
    EXPECT_EQ(lazy.log->Count("Shoot"), eager.log->Count("Shoot"));
    ASSERT_EQ(lazy.log->calls.size(), eager.log->calls.size());
    for (std::size_t i = 0; i < eager.log->calls.size(); ++i)
        EXPECT_EQ(lazy.log->calls[i].time, eager.log->calls[i].time) << i;
    EXPECT_EQ(hands[1], hands[0]);
}

TEST_F(PosesOnDemand, AReaderKeepsThePoseWrittenUntilItLetsGo) {
    Both([](Animator& a) { a.SetBool("isMoving", true); });
    AnimTest::Step(engine, 5, k60);
    lazy.animator->AddPoseReader(); // writes the pending pose at once
    EXPECT_EQ(lazy.Bones(), eager.Bones());
    AnimTest::Step(engine, 5, k60);
    EXPECT_EQ(lazy.Bones(), eager.Bones());
    lazy.animator->RemovePoseReader();
    const std::vector<float> held = lazy.Bones();
    AnimTest::Step(engine, 5, k60);
    EXPECT_EQ(lazy.Bones(), held);
    // A bone's child about to be placed by its world pose asks the animator above it.
    Animator::PoseAbove(*lazy.root->transform().Find("Body/Hips/Torso/Backpack"));
    EXPECT_EQ(lazy.Bones(), eager.Bones());
}

TEST_F(PosesOnDemand, OnlyCharactersInViewArePosedBeforeDrawing) {
    Animator::SetPoseMode(Animator::PoseMode::WhenReadOrSeen);
    eager.animator->RemovePoseReader();
    eager.root->transform().SetPosition({0, 0, 0});
    lazy.root->transform().SetPosition({100, 0, 0});
    const std::vector<float> restFar = lazy.Bones();
    Both([](Animator& a) { a.SetBool("isMoving", true); });
    AnimTest::Step(engine, 10, k60);
    const std::vector<float> restNear = eager.Bones();
    // A view that sees only the first character (a sphere test around the origin).
    const auto inView = [](Vec3 c, float r) { return c.Magnitude() <= 10.0f + r; };
    Animator::PoseWhereSeen(inView);
    EXPECT_NE(eager.Bones(), restNear);
    EXPECT_EQ(lazy.Bones(), restFar);
    // The far one comes into view: the next drawing poses it with the pose of its frame.
    lazy.root->transform().SetPosition({3, 0, 0});
    Animator::PoseWhereSeen(inView);
    EXPECT_NE(lazy.Bones(), restFar);
}

} // namespace
