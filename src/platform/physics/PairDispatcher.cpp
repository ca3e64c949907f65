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
    if (sa == 0 || sb == 0)
        return 0;
    return sa < sb ? (sa << 32) | sb : (sb << 32) | sa;
}

btPersistentManifold* PairDispatcher::getNewManifold(const btCollisionObject* b0,
                                                     const btCollisionObject* b1) {
    btPersistentManifold* m = btCollisionDispatcher::getNewManifold(b0, b1);
    const std::uint64_t key = KeyOf(b0, b1);
    if (static_cast<std::size_t>(m->m_index1a) == keyByIndex_.size())
        keyByIndex_.push_back(key);
    unkeyed_ += key == kUnkeyed;
    const auto at = std::upper_bound(byKey_.begin(), byKey_.end(), key,
                                     [](std::uint64_t k, const Entry& e) { return k < e.key; });
    byKey_.insert(at, {key, m});
    return m;
}

void PairDispatcher::releaseManifold(btPersistentManifold* manifold) {
    // Found by the key it was made with (the colliders behind its objects may have changed
    // since), among the manifolds of that key by its pointer.
    auto it = byKey_.end();
    const std::size_t index = static_cast<std::size_t>(manifold->m_index1a);
    if (index < keyByIndex_.size() && keyByIndex_.size() == static_cast<std::size_t>(getNumManifolds())) {
        const std::uint64_t key = keyByIndex_[index];
        keyByIndex_[index] = keyByIndex_.back();
        keyByIndex_.pop_back();
        auto range = std::equal_range(byKey_.begin(), byKey_.end(), Entry{key, nullptr},
                                      [](const Entry& a, const Entry& b) { return a.key < b.key; });
        for (auto i = range.first; i != range.second; ++i)
            if (i->manifold == manifold) {
                it = i;
                break;
            }
    }
    if (it == byKey_.end())
        it = std::find_if(byKey_.begin(), byKey_.end(),
                          [manifold](const Entry& e) { return e.manifold == manifold; });
    if (it != byKey_.end()) {
        unkeyed_ -= it->key == kUnkeyed;
        byKey_.erase(it);
    }
    btCollisionDispatcher::releaseManifold(manifold);
}

} // namespace Platform::PhysicsDetail
