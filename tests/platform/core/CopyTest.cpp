// Copies of live objects and template prototypes: internal references follow the copy,
// outside references stay, declared fields come along and run-time state does not.
#include "CoreTestTypes.h"

#include "platform/core/Engine.h"

#include <gtest/gtest.h>

using namespace Platform;
using CoreTest::Log;
using CoreTest::Recorder;

// Root and child each get a Recorder, so the references cover a component inside the tree, an
// object inside it and an object outside it.
TEST(CoreCopy, ReferencesInsideTheTreePointAtTheCopyAndOutsideOnesStay) {
    Engine engine;
    Log().clear();
    GameObject* outside = engine.scene().CreateObject("outside");
    GameObject* root = engine.scene().CreateObject("root");
    GameObject* child = engine.scene().CreateObject("child", &root->transform());
    root->tag = "Floor";
    root->SetLayer(3);
    child->transform().SetLocalPosition({0, 2, 0});
    auto* rr = root->AddComponent<Recorder>();
    auto* cr = child->AddComponent<Recorder>();
    rr->other = cr;       // inside
    rr->target = outside; // outside
    cr->target = root;    // inside, to an object
    rr->values = {1, 2, 3};
    // This is set after AddComponent has woken the original under its default label "r", so a
    // "root:Awake" line can only come from the copy.
    rr->label = "root";
    rr->onUpdate = [](Recorder&) {}; // run-time state: not declared, not copied
    child->SetActive(false);

    // The position and rotation given here place the root of the copy, while the child keeps its
    // local offset {0, 2, 0}. A turn about y leaves that offset unchanged, so the child ends at
    // {5, 0, 0} + {0, 2, 0} = {5, 2, 0}.
    GameObject* copy = Instantiate(*root, Vec3{5, 0, 0}, Quat::Euler(0, 90, 0));
    auto* copyRoot = copy->GetComponent<Recorder>();
    GameObject* copyChild = &copy->transform().Find("child")->gameObject();
    auto* copyChildRec = copyChild->GetComponent<Recorder>();
    ASSERT_NE(copyRoot, rr);
    EXPECT_EQ(copyRoot->other.Get(), copyChildRec);
    EXPECT_EQ(copyRoot->target.Get(), outside);
    EXPECT_EQ(copyChildRec->target.Get(), copy);
    EXPECT_EQ(copyRoot->values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(copyRoot->label, "root");
    EXPECT_FALSE(copyRoot->onUpdate);
    EXPECT_EQ(copy->tag, "Floor");
    EXPECT_EQ(copy->layer(), 3);
    EXPECT_FALSE(copyChild->activeSelf());
    EXPECT_TRUE(copy->transform().position() == Vec3(5, 0, 0));
    EXPECT_TRUE(copyChild->transform().position() == Vec3(5, 2, 0));
    // The copy woke with its fields already filled in.
    EXPECT_NE(std::find(Log().begin(), Log().end(), "root:Awake"), Log().end());
}

TEST(CoreCopy, TemplatePrototypesAreDormantAndCopiesComeAlive) {
    Engine engine;
    Log().clear();
    GameObject* proto = engine.scene().CreatePrototype("Pickup");
    auto* pr = proto->AddComponent<Recorder>();
    // The copy takes this label along, so its lines in the log also begin with "proto".
    pr->label = "proto";
    EXPECT_TRUE(proto->dormant());
    engine.Tick(0.02f);
    // The log was cleared before AddComponent, so this rules out Awake and OnEnable as well as the
    // calls of the frame.
    EXPECT_TRUE(Log().empty()) << "prototypes are never called";
    EXPECT_EQ(engine.scene().ObjectCount(), 0u);

    GameObject* parent = engine.scene().CreateObject("parent");
    parent->transform().SetPosition({1, 1, 1});
    GameObject* live = Instantiate(*proto, &parent->transform());
    EXPECT_FALSE(live->dormant());
    EXPECT_EQ(live->transform().parent(), &parent->transform());
    // The prototype was never moved, so under this parent the copy lands at the parent's own
    // position.
    EXPECT_TRUE(live->transform().position() == Vec3(1, 1, 1));
    engine.Tick(0.02f);
    EXPECT_NE(std::find(Log().begin(), Log().end(), "proto:Update"), Log().end());
    // The two are parent and live; the prototype is not counted.
    EXPECT_EQ(engine.scene().ObjectCount(), 2u);
}
