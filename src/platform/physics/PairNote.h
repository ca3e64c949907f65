#pragma once
// What the narrowphase keeps about a broadphase pair from one step to the next, kept in the pair
// itself (internal to the physics folder). Read and written by the pair filter's near callback
// during the simulation step.
#include "platform/physics/BulletMath.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>

#include <cstdint>

namespace Platform::PhysicsDetail {

// What the narrowphase keeps about a broadphase pair between steps, in the pair's spare word
// (m_internalInfo1: nothing in Bullet's dynamics world with the dbvt broadphase and the hashed
// pair cache reads or writes it beyond zeroing it when the pair is made, and it moves with
// the pair when the cache reorders its array). A zero word is a pair not noted yet.
struct PairNote {
    bool known = false;       // the pair has no compound shape and its algorithm has manifolds
    bool holdsPoints = false; // some manifold held points after the pair's last narrowphase
    float reach = 0;          // the manifolds' largest breaking threshold, and at least 0
    static PairNote Of(const btBroadphasePair& pair) {
        const auto word = reinterpret_cast<std::uintptr_t>(pair.m_internalInfo1);
        PairNote n;
        n.known = (word & 1u) != 0;
        n.holdsPoints = (word & 2u) != 0;
        n.reach = FloatFromBits(static_cast<std::uint32_t>(word >> 32));
        return n;
    }
    void Store(btBroadphasePair& pair) const {
        std::uintptr_t word = 0;
        if (known)
            word = (static_cast<std::uintptr_t>(FloatBits(reach)) << 32) | 1u | (holdsPoints ? 2u : 0u);
        pair.m_internalInfo1 = reinterpret_cast<void*>(word);
    }
};
static_assert(sizeof(std::uintptr_t) >= 8, "a pair's note needs a 64-bit word");

} // namespace Platform::PhysicsDetail
