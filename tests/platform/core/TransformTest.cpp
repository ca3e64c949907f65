// Transform hierarchy: world and local poses, re-parenting, directions in and out of frames.
#include "platform/core/Engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using namespace Platform;

namespace {
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(CoreTransform, ChildPoseComposesParentTranslationRotationAndScale) {
    Engine engine;
    GameObject* p = engine.scene().CreateObject("p");
    GameObject* c = engine.scene().CreateObject("c", &p->transform());
    p->transform().SetPosition({10, 0, 0});
    p->transform().SetRotation(Quat::Euler(0, 90, 0));
    p->transform().SetLocalScale({2, 2, 2});
    c->transform().SetLocalPosition({0, 1, 1});
    // (0,1,1) scaled to (0,2,2), yawed 90 -> (2,2,0), moved -> (12,2,0)
    ExpectNear(c->transform().position(), {12, 2, 0});
    ExpectNear(c->transform().forward(), {1, 0, 0});
    ExpectNear(c->transform().lossyScale(), {2, 2, 2});
    c->transform().SetPosition({10, 0, -4});
    ExpectNear(c->transform().localPosition(), {2, 0, 0});
}

TEST(CoreTransform, ReparentingKeepsWorldPoseAndCanKeepLocalInstead) {
    Engine engine;
    GameObject* a = engine.scene().CreateObject("a");
    GameObject* b = engine.scene().CreateObject("b");
    GameObject* x = engine.scene().CreateObject("x", &a->transform());
    a->transform().SetPosition({1, 0, 0});
    b->transform().SetPosition({0, 0, 5});
    b->transform().SetRotation(Quat::Euler(0, -90, 0));
    b->transform().SetLocalScale({1, 3, 1});
    x->transform().SetLocalPosition({0, 2, 0});
    const Vec3 world = x->transform().position();
    const Quat rot = x->transform().rotation();
    x->transform().SetParent(&b->transform());
    ExpectNear(x->transform().position(), world);
    EXPECT_TRUE(x->transform().rotation() == rot);
    ExpectNear(x->transform().lossyScale(), {1, 1, 1});
    EXPECT_EQ(b->transform().childCount(), 1);
    EXPECT_EQ(a->transform().childCount(), 0);
    x->transform().SetParent(nullptr, false);
    ExpectNear(x->transform().position(), x->transform().localPosition());
    // No cycles.
    a->transform().SetParent(&x->transform());
    x->transform().SetParent(&a->transform());
    EXPECT_EQ(x->transform().parent(), nullptr);
}

TEST(CoreTransform, DirectionsAndVectorsInAndOutOfAnObjectsFrame) {
    Engine engine;
    GameObject* o = engine.scene().CreateObject("o");
    o->transform().SetPosition({5, 0, 0});
    o->transform().SetRotation(Quat::Euler(0, 90, 0));
    o->transform().SetLocalScale({2, 1, 4});
    ExpectNear(o->transform().TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(o->transform().InverseTransformDirection({1, 0, 0}), {0, 0, 1});
    ExpectNear(o->transform().TransformVector({0, 0, 1}), {4, 0, 0});
    ExpectNear(o->transform().InverseTransformVector({4, 0, 0}), {0, 0, 1});
    ExpectNear(o->transform().TransformPoint({1, 0, 0}), {5, 0, -2});
    ExpectNear(o->transform().InverseTransformPoint({5, 0, -2}), {1, 0, 0});
}

TEST(CoreTransform, SiblingOrderAndFindByPath) {
    Engine engine;
    GameObject* root = engine.scene().CreateObject("root");
    GameObject* a = engine.scene().CreateObject("a", &root->transform());
    GameObject* b = engine.scene().CreateObject("b", &root->transform());
    GameObject* hand = engine.scene().CreateObject("Hand", &b->transform());
    EXPECT_EQ(a->transform().GetSiblingIndex(), 0);
    b->transform().SetAsFirstSibling();
    EXPECT_EQ(root->transform().GetChild(0), &b->transform());
    a->transform().SetSiblingIndex(0);
    EXPECT_EQ(root->transform().GetChild(0), &a->transform());
    EXPECT_EQ(root->transform().Find("b/Hand"), &hand->transform());
    EXPECT_EQ(root->transform().Find("b/Foot"), nullptr);
}

TEST(CoreTransform, WorldVersionChangesExactlyWhenWorldValuesAreWorkedOutAgain) {
    Engine engine;
    GameObject* root = engine.scene().CreateObject("root");
    GameObject* mid = engine.scene().CreateObject("mid", &root->transform());
    GameObject* leaf = engine.scene().CreateObject("leaf", &mid->transform());
    GameObject* other = engine.scene().CreateObject("other");
    Transform& t = leaf->transform();
    const std::uint64_t first = t.worldVersion();
    EXPECT_EQ(t.worldVersion(), first) << "reading again";
    other->transform().SetPosition({1, 2, 3});
    EXPECT_EQ(t.worldVersion(), first) << "an unrelated object moved";
    // Each change of the leaf or of anything above it, including a change of parent, gives a
    // new version (the collider checks of the physics rely on this).
    const std::function<void()> changes[] = {
        [&] {
            t.SetLocalPosition({0, 1, 0});
        },
        [&] { t.SetLocalRotation(Quat::Euler(0, 30, 0)); },
        [&] {
            t.SetLocalScale({2, 2, 2});
        },
        [&] {
            mid->transform().SetLocalPosition({5, 0, 0});
        },
        [&] {
            root->transform().SetLocalScale({3, 3, 3});
        },
        [&] { t.SetParent(&other->transform()); },
    };
    std::uint64_t last = first;
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        const std::uint64_t now = t.worldVersion();
        EXPECT_NE(now, last) << "change " << i;
        last = now;
    }
}
