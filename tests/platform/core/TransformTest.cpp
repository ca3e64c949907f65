// Transform hierarchy: world and local poses, re-parenting, directions in and out of frames.
#include "platform/core/Engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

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

namespace {
struct CountingWatcher final : TransformWatcher {
    int told = 0;
    void OnTransformStale(Transform&) override { ++told; }
};
} // namespace

// Characters are turned and placed every frame, mostly to where they already were: a setter given
// the bits a value already has changes nothing (world values stay fresh, no watcher is told, the
// children keep theirs), while any other bits, even 0 against -0, count as a change.
TEST(CoreTransform, SettingTheSameBitsIsNoChangeAndAnyOtherBitsAre) {
    Engine engine;
    GameObject* parent = engine.scene().CreateObject("parent");
    GameObject* o = engine.scene().CreateObject("o", &parent->transform());
    GameObject* child = engine.scene().CreateObject("child", &o->transform());
    parent->transform().SetPosition({1, 2, 3});
    parent->transform().SetRotation(Quat::Euler(10, 70, 0));
    Transform& t = o->transform();
    t.SetLocalPosition({0.3f, 0, -1.7f});
    t.SetLocalRotation(Quat::Euler(0, 33, 0));
    t.SetLocalScale({1, 2, 1});
    CountingWatcher watcher, childWatcher;
    t.AddWatcher(watcher);
    child->transform().AddWatcher(childWatcher);
    struct Case {
        const char* what;
        std::function<void()> same, other;
        bool exact; // the setter keeps the bits it is given (the local ones)
    };
    const Case cases[] = {
        {"local position", [&] { t.SetLocalPosition(t.localPosition()); },
         [&] {
             t.SetLocalPosition({0.3f, -0.0f, -1.7f});
         },
         true},
        {"local rotation", [&] { t.SetLocalRotation(t.localRotation()); },
         [&] { t.SetLocalRotation(Quat::Euler(0, 34, 0)); }, true},
        {"local scale", [&] { t.SetLocalScale(t.localScale()); },
         [&] {
             t.SetLocalScale({1, 2, 1.5f});
         },
         true},
        {"world position", [&] { t.SetPosition(t.position()); },
         [&] {
             t.SetPosition(t.position() + Vec3{0, 1, 0});
         },
         false},
        {"world rotation", [&] { t.SetRotation(t.rotation()); },
         [&] { t.SetRotation(Quat::Euler(0, 90, 0) * t.rotation()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh world values everywhere, so that a change would be told.
        (void)child->transform().worldVersion();
        const std::uint64_t version = t.worldVersion(), childVersion = child->transform().worldVersion();
        const int told = watcher.told, childTold = childWatcher.told;
        c.same();
        // The world setters may round the value they are given to other local bits; then it is a
        // change like any other, and these checks do not apply.
        const bool unchanged = t.worldVersion() == version;
        if (c.exact) {
            EXPECT_TRUE(unchanged);
        }
        if (unchanged) {
            EXPECT_EQ(watcher.told, told);
            EXPECT_EQ(childWatcher.told, childTold);
            EXPECT_EQ(child->transform().worldVersion(), childVersion);
        }
        (void)child->transform().worldVersion();
        const int before = watcher.told, childBefore = childWatcher.told;
        c.other();
        EXPECT_EQ(watcher.told, before + 1);
        EXPECT_EQ(childWatcher.told, childBefore + 1);
        EXPECT_NE(t.worldVersion(), version);
    }
    t.RemoveWatcher(watcher);
    child->transform().RemoveWatcher(childWatcher);
}

// World values are kept per part: a change of position leaves the world rotations and scales
// below it as they are, a turn or a scale marks them stale too, also where a position change
// came first and nothing was read in between. Whatever the order, every level's world values
// have the bits they are worked out to afresh from the local values alone, and the watcher below
// is told at least once and never more often than there were changes.
TEST(CoreTransform, ChangesInAnyOrderGiveTheWorldValuesWorkedOutAfresh) {
    struct Chain {
        Transform *root, *mid, *leaf;
    };
    using Change = std::function<void(Chain&)>;
    const Change moveRoot = [](Chain& c) { c.root->SetLocalPosition({1, -2, 0.5f}); };
    const Change moveMid = [](Chain& c) { c.mid->SetPosition({4, 0.25f, -3}); };
    const Change moveLeaf = [](Chain& c) { c.leaf->SetLocalPosition({0.1f, 0.7f, 0.3f}); };
    const Change turnRoot = [](Chain& c) { c.root->SetLocalRotation(Quat::Euler(0, 37, 5)); };
    const Change turnMid = [](Chain& c) { c.mid->SetRotation(Quat::Euler(12, -50, 0)); };
    const Change scaleMid = [](Chain& c) { c.mid->SetLocalScale({2, 0.5f, 3}); };
    const Change read = [](Chain& c) { (void)c.leaf->position(); };
    struct Case {
        const char* what;
        std::vector<Change> changes;
    };
    const Case cases[] = {
        {"a position alone", {moveMid}},
        {"a position, then a turn above it", {moveMid, turnRoot}},
        {"a position, then a scale at its level", {moveLeaf, scaleMid}},
        {"a position, then a turn at its level", {moveMid, turnMid}},
        {"positions at every level, then a turn at the top", {moveLeaf, moveMid, moveRoot, turnRoot}},
        {"a position, a read, a turn", {moveRoot, read, turnMid}},
        {"a turn, then a position below it", {turnRoot, moveLeaf}},
    };
    auto sameBits = [](auto a, auto b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Engine engine;
        Scene& scene = engine.scene();
        GameObject* r = scene.CreateObject("root");
        GameObject* m = scene.CreateObject("mid", &r->transform());
        GameObject* l = scene.CreateObject("leaf", &m->transform());
        Chain c{&r->transform(), &m->transform(), &l->transform()};
        c.root->SetLocalRotation(Quat::Euler(3, 20, 0));
        c.mid->SetLocalPosition({0, 1, 2});
        c.mid->SetLocalScale({1.5f, 1.5f, 1.5f});
        c.leaf->SetLocalRotation(Quat::Euler(0, -15, 8));
        CountingWatcher watcher;
        c.leaf->AddWatcher(watcher);
        (void)c.leaf->worldVersion(); // fresh everywhere
        const int toldBefore = watcher.told;
        for (const Change& change : k.changes)
            change(c);
        (void)c.leaf->worldVersion();
        EXPECT_LE(watcher.told - toldBefore, static_cast<int>(k.changes.size()));
        EXPECT_GE(watcher.told - toldBefore, 1);
        // The values as kept, then as worked out afresh from the local values alone: a scale
        // set at the top and back (exact setters) marks every part of every level stale.
        struct Pose {
            Vec3 position;
            Quat rotation;
            Vec3 scale;
        };
        auto poses = [&c] {
            std::vector<Pose> out;
            for (const Transform* t : {c.root, c.mid, c.leaf})
                out.push_back({t->position(), t->rotation(), t->lossyScale()});
            return out;
        };
        const std::vector<Pose> kept = poses();
        const Vec3 rootScale = c.root->localScale();
        c.root->SetLocalScale({9, 9, 9});
        c.root->SetLocalScale(rootScale);
        const std::vector<Pose> afresh = poses();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(sameBits(kept[i].position, afresh[i].position));
            EXPECT_TRUE(sameBits(kept[i].rotation, afresh[i].rotation));
            EXPECT_TRUE(sameBits(kept[i].scale, afresh[i].scale));
        }
    }
}
