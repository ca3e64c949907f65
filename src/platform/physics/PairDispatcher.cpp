/*
 * Keeps two lists beside Bullet's own manifold list: one of keys by place, which mirrors it, and
 * one of entries sorted by key. Making a manifold adds to both and releasing it removes from both,
 * using the key stored when it was made. The sorted list may be given up and rebuilt from the keys
 * by place, but once those stop matching Bullet's list, lost_ stays set and the touching pairs are
 * sorted each step instead.
 */
#include "platform/physics/PairDispatcher.h"

#include "platform/physics/WorldRecords.h"

#include <algorithm>

namespace Platform::PhysicsDetail {

namespace {

// The serial of the one collider an object stands for in contacts, 0 for none, or kNoSerial
// when it stands for several.
constexpr std::uint64_t kNoSerial = ~std::uint64_t{0};

std::uint64_t SerialOf(const btCollisionObject* o) {
    const ObjectTag* tag = TagOf(o);
    if (!tag)
        return kNoSerial;
    // A tag that names a collider settles it; otherwise the body's solid colliders decide.
    if (tag->collider)
        return tag->collider->serial;
    const BodySlot* b = tag->body;
    if (!b || b->solids.empty())
        return 0;
    return b->compound ? kNoSerial : b->solids[0]->serial;
}

} // namespace

PairDispatcher::PairDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
    byKey_.reserve(1024);
    keyByIndex_.reserve(1024);
}

std::uint64_t PairDispatcher::KeyOf(const btCollisionObject* a, const btCollisionObject* b) {
    const std::uint64_t sa = SerialOf(a), sb = SerialOf(b);
    if (sa == kNoSerial || sb == kNoSerial)
        return kUnkeyed;
    // Tested after kNoSerial, so a compound body against one without solids is still unkeyed.
    if (sa == 0 || sb == 0)
        return 0;
    // Serials 7 and 3 give (3 << 32) | 7 whichever comes first, the same packing as a touch's key.
    return sa < sb ? (sa << 32) | sb : (sb << 32) | sa;
}

btPersistentManifold* PairDispatcher::getNewManifold(const btCollisionObject* b0,
                                                     const btCollisionObject* b1) {
    btPersistentManifold* m = btCollisionDispatcher::getNewManifold(b0, b1);
    const std::uint64_t key = KeyOf(b0, b1);
    // The base call has already appended the manifold, so its place must equal the number of keys
    // held before it.
    if (!lost_ && static_cast<std::size_t>(m->m_index1a) == keyByIndex_.size()) {
        keyByIndex_.push_back(key);
        unkeyed_ += key == kUnkeyed;
    } else {
        lost_ = true;
    }
    if (ordered_ && (lost_ || getNumManifolds() > kMaxOrdered)) {
        ordered_ = false;
        byKey_.clear();
    }
    if (ordered_) {
        const auto at = std::upper_bound(byKey_.begin(), byKey_.end(), key,
                                         [](std::uint64_t k, const Entry& e) { return k < e.key; });
        byKey_.insert(at, {key, m});
    }
    return m;
}

void PairDispatcher::releaseManifold(btPersistentManifold* manifold) {
    const std::size_t index = static_cast<std::size_t>(manifold->m_index1a);
    // Checked before the base release, while the place and the count still include this manifold.
    if (!lost_ && index < keyByIndex_.size() &&
        keyByIndex_.size() == static_cast<std::size_t>(getNumManifolds())) {
        // The key it was made with (the colliders behind its objects may have changed since);
        // the list by place loses the manifold as the dispatcher's does, the last one taking
        // its place.
        const std::uint64_t key = keyByIndex_[index];
        // Releasing place 0 of keys A, B, C leaves C, B.
        keyByIndex_[index] = keyByIndex_.back();
        keyByIndex_.pop_back();
        unkeyed_ -= key == kUnkeyed;
        if (ordered_) {
            auto range = std::equal_range(byKey_.begin(), byKey_.end(), Entry{key, nullptr},
                                          [](const Entry& a, const Entry& b) { return a.key < b.key; });
            // Several manifolds can share a key, such as 0 or kUnkeyed, so the pointer decides
            // which entry goes.
            auto it = std::find_if(range.first, range.second,
                                   [manifold](const Entry& e) { return e.manifold == manifold; });
            if (it != range.second) {
                byKey_.erase(it);
            } else {
                ordered_ = false;
                byKey_.clear();
            }
        }
    } else {
        lost_ = true;
        ordered_ = false;
        byKey_.clear();
    }
    btCollisionDispatcher::releaseManifold(manifold);
    // Runs after the base release, so both lists have the same length again. Rebuilding only below
    // 512 keeps a count hovering near 1024 from rebuilding over and over.
    if (!ordered_ && !lost_ && getNumManifolds() < kMaxOrdered / 2)
        Reorder();
}

// Relies on keyByIndex_ matching the dispatcher's list place by place, so it must not be called
// once lost_ is set.
void PairDispatcher::Reorder() {
    byKey_.clear();
    const int n = getNumManifolds();
    for (int i = 0; i < n; ++i)
        byKey_.push_back({keyByIndex_[static_cast<std::size_t>(i)], getManifoldByIndexInternal(i)});
    std::sort(byKey_.begin(), byKey_.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    ordered_ = true;
}

} // namespace Platform::PhysicsDetail
