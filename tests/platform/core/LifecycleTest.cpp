// Order of the calls into components, objects created and destroyed during a frame, weak
// references, showing and hiding.
#include "CoreTestTypes.h"

#include "platform/core/Engine.h"

#include <gtest/gtest.h>

using namespace Platform;
using CoreTest::Log;
using CoreTest::Recorder;

namespace {

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { Log().clear(); }
    // The label is set inside a creation batch, so even Awake sees it.
    Recorder* Make(const std::string& label, Transform* parent = nullptr) {
        engine.scene().BeginBatch();
        GameObject* o = engine.scene().CreateObject(label, parent);
        auto* r = o->AddComponent<Recorder>();
        r->label = label;
        engine.scene().EndBatch();
        return r;
    }
    std::vector<std::string> Take() {
        auto l = Log();
        Log().clear();
        return l;
    }
    Engine engine;
};

} // namespace

TEST_F(Lifecycle, FrameRunsStepsInOrderAndComponentsInCreationOrder) {
    engine.scene().BeginBatch();
    Make("a");
    Make("b");
    engine.scene().EndBatch();
    // Labels were set after AddComponent; batch wake-up saw them.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"}));
    // The physics step of the first frame comes before Start: new components get their first
    // FixedUpdate after their Start.
    engine.Tick(0.02f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate",
                                                "b:LateUpdate"}));
    engine.Tick(0.02f); // exactly one physics step
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:FixedUpdate", "b:FixedUpdate", "a:Update", "b:Update",
                                                "a:LateUpdate", "b:LateUpdate"}));
    engine.Tick(0.01f); // no physics step due yet
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
}

TEST_F(Lifecycle, ObjectsCreatedDuringAFrameStartOnTheNextBeforeTheirFirstUpdate) {
    Recorder* a = Make("a");
    engine.Tick(0.005f);
    Take();
    a->onUpdate = [&](Recorder&) {
        if (Time::frameCount() == 2)
            Make("late");
    };
    engine.Tick(0.005f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Update", "late:Awake", "late:OnEnable", "a:LateUpdate"}));
    engine.Tick(0.005f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"late:Start", "a:Update", "late:Update", "a:LateUpdate",
                                                "late:LateUpdate"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrameAndRefsThenReadNone) {
    Recorder* a = Make("a");
    Recorder* b = Make("b");
    Ref<Recorder> refB(b);
    Ref<GameObject> refObj(&b->gameObject());
    engine.Tick(0.005f);
    Take();
    a->onUpdate = [&](Recorder&) {
        Destroy(&b->gameObject());
        EXPECT_TRUE(refB) << "still there until the end of the frame";
    };
    engine.Tick(0.005f);
    // b still gets this frame's calls; its destruction comes after LateUpdate.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate",
                                                "b:OnDisable", "b:OnDestroy"}));
    EXPECT_FALSE(refB);
    EXPECT_FALSE(refObj);
    EXPECT_EQ(refB.Get(), nullptr);
    a->onUpdate = nullptr;
    engine.Tick(0.005f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Update", "a:LateUpdate"}));
    EXPECT_EQ(engine.scene().ObjectCount(), 1u);
}

TEST_F(Lifecycle, DestroyingAParentDestroysItsChildrenParentsFirst) {
    Recorder* p = Make("p");
    Recorder* c = Make("c", &p->transform());
    Make("g", &c->transform());
    engine.Tick(0.01f);
    Take();
    Destroy(&p->gameObject());
    engine.Tick(0.01f);
    const auto log = Take();
    const std::vector<std::string> tail(log.end() - 6, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"p:OnDisable", "c:OnDisable", "g:OnDisable", "p:OnDestroy",
                                              "c:OnDestroy", "g:OnDestroy"}));
    EXPECT_EQ(engine.scene().ObjectCount(), 0u);
}

// The end of a frame sweeps only what was destroyed in it: a component of a surviving object, a
// child under a surviving parent, a root, and a component whose going takes its object with it
// in the same frame all leave their lists, and what was not touched stays, also over several frames in a row.
TEST_F(Lifecycle, DestroyedComponentsAndObjectsLeaveTheirListsAndTheRestStays) {
    Recorder* keep = Make("keep");
    Recorder* parent = Make("parent");
    Recorder* child = Make("child", &parent->transform());
    Recorder* sibling = Make("sibling", &parent->transform());
    Recorder* root = Make("root");
    Recorder* both = Make("both");
    GameObject& keepObject = keep->gameObject();
    Recorder* extra = keepObject.AddComponent<Recorder>();
    extra->label = "extra";
    engine.Tick(0.01f);

    Destroy(extra);
    Destroy(&child->gameObject());
    Destroy(&root->gameObject());
    both->onDestroyFn = [](Recorder& r) { Destroy(&r.gameObject()); };
    Destroy(both);
    engine.Tick(0.01f);

    std::vector<Recorder*> onKeep;
    keepObject.GetComponents<Recorder>(onKeep);
    EXPECT_EQ(onKeep, (std::vector<Recorder*>{keep}));
    ASSERT_EQ(parent->transform().children().size(), 1u);
    EXPECT_EQ(parent->transform().children()[0], &sibling->transform());
    EXPECT_EQ(engine.scene().roots(), (std::vector<Transform*>{&keep->transform(), &parent->transform()}));
    EXPECT_EQ(engine.scene().ObjectCount(), 3u);

    // The next frame's sweep starts from nothing left over.
    Destroy(&sibling->gameObject());
    engine.Tick(0.01f);
    EXPECT_TRUE(parent->transform().children().empty());
    EXPECT_EQ(engine.scene().Find("keep"), &keepObject);
    EXPECT_EQ(engine.scene().ObjectCount(), 2u);
}

TEST_F(Lifecycle, DelayedDestroyWaitsForGameTime) {
    Recorder* a = Make("a");
    Ref<Recorder> ref(a);
    Destroy(&a->gameObject(), 0.5f);
    int frames = 0;
    while (ref && frames < 100) {
        engine.Tick(0.1f);
        ++frames;
    }
    EXPECT_EQ(frames, 5);
}

TEST_F(Lifecycle, DestroyRequestedFromOnDestroyIsCarriedOutInTheSameFrame) {
    Recorder* a = Make("a");
    Recorder* b = Make("b");
    Ref<Recorder> refB(b);
    a->onDestroyFn = [&](Recorder&) { Destroy(&b->gameObject()); };
    Destroy(&a->gameObject());
    engine.Tick(0.01f);
    EXPECT_FALSE(refB);
}

TEST_F(Lifecycle, HidingAnObjectDisablesItsSubtreeAndShowingEnablesIt) {
    Recorder* p = Make("p");
    Recorder* c = Make("c", &p->transform());
    engine.Tick(0.01f);
    Take();
    p->gameObject().SetActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"p:OnDisable", "c:OnDisable"}));
    engine.Tick(0.01f);
    EXPECT_TRUE(Take().empty()) << "hidden objects get no calls";
    EXPECT_FALSE(c->gameObject().activeInHierarchy());
    EXPECT_TRUE(c->gameObject().activeSelf());
    p->gameObject().SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"p:OnEnable", "c:OnEnable"}));
}

TEST_F(Lifecycle, ComponentsOnHiddenObjectsWakeWhenFirstShown) {
    GameObject* o = engine.scene().CreateObject("hidden");
    o->SetActive(false);
    auto* r = o->AddComponent<Recorder>();
    r->label = "h";
    EXPECT_TRUE(Take().empty());
    engine.Tick(0.01f);
    EXPECT_TRUE(Take().empty());
    o->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"h:Awake", "h:OnEnable"}));
    engine.Tick(0.01f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"h:Start", "h:Update", "h:LateUpdate"}));
}

TEST_F(Lifecycle, DisabledComponentsGetNoFrameCallsAndStartWaitsUntilEnabled) {
    Recorder* a = Make("a");
    a->SetEnabled(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:OnDisable"}));
    engine.Tick(0.04f);
    EXPECT_TRUE(Take().empty());
    a->SetEnabled(true);
    engine.Tick(0.01f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
}

TEST_F(Lifecycle, ComponentShownByAnotherStartGetsItsStartTheNextFrame) {
    // (Short frames: no physics step.) "w" waits hidden for its Start, ahead of "a" in the waiting list; a's
    // Start shows it, and frames with nothing newly shown in between must not make w miss its Start.
    GameObject* hidden = engine.scene().CreateObject("w");
    hidden->SetActive(false);
    hidden->AddComponent<Recorder>()->label = "w";
    engine.Tick(0.003f);
    engine.Tick(0.003f);
    Recorder* a = Make("a");
    a->onStart = [&](Recorder&) { hidden->SetActive(true); };
    Take();
    engine.Tick(0.003f);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"a:Start", "w:Awake", "w:OnEnable", "a:Update", "a:LateUpdate"}));
    engine.Tick(0.003f);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"w:Start", "w:Update", "a:Update", "w:LateUpdate", "a:LateUpdate"}));
    // Hidden and shown again after its Start: no second Start.
    hidden->SetActive(false);
    hidden->SetActive(true);
    Take();
    engine.Tick(0.003f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"w:Update", "a:Update", "w:LateUpdate", "a:LateUpdate"}));
}

TEST_F(Lifecycle, ReparentingKeepsTheWorldPoseAndMovesActivity) {
    GameObject* hiddenParent = engine.scene().CreateObject("hp");
    hiddenParent->SetActive(false);
    Recorder* r = Make("r");
    r->transform().SetPosition({1, 2, 3});
    Take();
    r->transform().SetParent(&hiddenParent->transform());
    EXPECT_EQ(Take(), (std::vector<std::string>{"r:OnDisable"}));
    EXPECT_FALSE(r->isActiveAndEnabled());
    EXPECT_TRUE(r->transform().position() == Vec3(1, 2, 3));
}

TEST_F(Lifecycle, TimeScaleZeroStopsPhysicsStepsAndGameTimeButNotFrames) {
    Make("a");
    engine.Tick(0.01f);
    Take();
    Time::SetTimeScale(0);
    for (int i = 0; i < 10; ++i)
        engine.Tick(0.05f);
    const auto log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:FixedUpdate"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:Update"), 10);
    EXPECT_FLOAT_EQ(Time::time(), 0.01f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
    Time::SetTimeScale(1);
}

TEST_F(Lifecycle, StallsAreCappedAtAFewPhysicsSteps) {
    Make("a");
    engine.Tick(0.0f);
    Take();
    engine.Tick(5.0f); // a five-second stall
    const auto log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:FixedUpdate"), 8);
    engine.Tick(0.02f);
    const auto next = Take();
    EXPECT_EQ(std::count(next.begin(), next.end(), "a:FixedUpdate"), 1) << "the backlog is dropped";
}

TEST_F(Lifecycle, UnregisteredComponentTypesWorkButHaveNoDeclaration) {
    struct Local : Component {
        int updates = 0;
        void Update() override { ++updates; }
    };
    GameObject* o = engine.scene().CreateObject("o");
    auto* l = o->AddComponent<Local>();
    engine.Tick(0.01f);
    engine.Tick(0.01f);
    EXPECT_EQ(l->updates, 2);
    EXPECT_EQ(l->type(), nullptr);
}
