#pragma once
// Bullet's collision dispatcher, which also keeps its contact manifolds in the order of the
// collider pairs they stand for (internal to the physics folder), so that the step's touching
// pairs come out of the manifolds already in that order instead of being sorted every step.
// Manifolds are made and dropped inside Bullet's world step, when a pair comes within contact
// reach or leaves it (about one a step in a match); the dispatcher's own list and its order,
// which the solver follows, are left as they are.
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

#include <cstdint>
#include <vector>

namespace Platform::PhysicsDetail {

class PairDispatcher final : public btCollisionDispatcher {
public:
    // A manifold's key: the serials of the two colliders it stands for, the lower one in the
    // upper half (the order of trigger and collision calls). A side that is no collider (a body
    // without solid colliders) gives 0: such a manifold never makes a touching pair.
    // kUnkeyed: a side stands for several colliders (a compound body: each contact point names
    // its own).
    static constexpr std::uint64_t kUnkeyed = ~std::uint64_t{0};
    struct Entry {
        std::uint64_t key;
        btPersistentManifold* manifold;
    };

    explicit PairDispatcher(btCollisionConfiguration* config);

    btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
    void releaseManifold(btPersistentManifold* manifold) override;

    // Whether byKey() holds every manifold, by key, and none is unkeyed.
    bool inOrder() const { return ordered_ && !lost_ && unkeyed_ == 0; }
    // The manifolds by key (while ordered; the order of equal keys is not kept).
    const std::vector<Entry>& byKey() const { return byKey_; }

    // The key two objects' manifold gets.
    static std::uint64_t KeyOf(const btCollisionObject* a, const btCollisionObject* b);

private:
    // Beyond this many manifolds (crowded worlds), keeping them in order would cost more (a shift
    // of the list for every manifold made or dropped) than sorting the touching pairs every step:
    // the list is given up, and made again once the world has fewer than half as many.
    static constexpr int kMaxOrdered = 1024;
    void Reorder();

    std::vector<Entry> byKey_;
    bool ordered_ = true;
    bool lost_ = false; // the keys by place no longer follow the dispatcher's list (never expected)
    // The key of each manifold by its place in the dispatcher's own list (Bullet keeps that
    // place in the manifold, m_index1a, and fills a gap with the last one, as this list does).
    std::vector<std::uint64_t> keyByIndex_;
    int unkeyed_ = 0;
};

} // namespace Platform::PhysicsDetail
