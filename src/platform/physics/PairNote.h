#pragma once
// What the narrowphase keeps about a broadphase pair from one step to the next, kept in the pair
// itself (internal to the physics folder). Read and written by the pair filter's near callback
// during the simulation step.
#include "platform/physics/BulletMath.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>

#include <cstdint>
#include <type_traits>

namespace Platform::PhysicsDetail {

// What the narrowphase keeps about a broadphase pair between steps, in the pair's spare word
// (m_internalInfo1: nothing in Bullet's dynamics world with the dbvt broadphase and the hashed
// pair cache reads or writes it beyond zeroing it when the pair is made, and it moves with
// the pair when the cache reorders its array). A zero word is a pair not noted yet.
struct PairNote {
    bool known = false;       // the pair has no compound shape and its algorithm has manifolds
    bool holdsPoints = false; // some manifold held points after the pair's last narrowphase
    float reach = 0;          // the manifolds' largest breaking threshold, and at least 0

    // The note as a word of `Word`'s size, and back. Bit 0 is set for a known pair, bit 1 when it
    // holds points. A 64-bit word keeps the reach's bits whole in its upper half. A 32-bit word
    // (a pointer on 32-bit targets) has no room beside the reach, so the reach's two lowest
    // mantissa bits give way to the flags, the reach rounded up (towards positive infinity): a
    // pair is never taken for farther apart than it is, at worst it takes the usual narrowphase.
    template <class Word> static PairNote Unpack(Word word) {
        static_assert(std::is_unsigned_v<Word> && (sizeof(Word) == 8 || sizeof(Word) == 4));
        PairNote n;
        n.known = (word & 1u) != 0;
        n.holdsPoints = (word & 2u) != 0;
        if constexpr (sizeof(Word) == 8)
            n.reach = FloatFromBits(static_cast<std::uint32_t>(word >> 32));
        else
            n.reach = FloatFromBits(static_cast<std::uint32_t>(word) & ~3u);
        return n;
    }
    template <class Word> Word Pack() const {
        static_assert(std::is_unsigned_v<Word> && (sizeof(Word) == 8 || sizeof(Word) == 4));
        if (!known)
            return 0;
        const Word flags = 1u | (holdsPoints ? 2u : 0u);
        const std::uint32_t bits = FloatBits(reach);
        if constexpr (sizeof(Word) == 8) {
            return (static_cast<Word>(bits) << 32) | flags;
        } else {
            // Up for a positive reach is a larger magnitude; for a negative one a smaller one.
            const std::uint32_t up = (bits & 0x80000000u) == 0 ? (bits + 3u) & ~3u : bits & ~3u;
            return static_cast<Word>(up) | flags;
        }
    }

    static PairNote Of(const btBroadphasePair& pair) {
        return Unpack(reinterpret_cast<std::uintptr_t>(pair.m_internalInfo1));
    }
    void Store(btBroadphasePair& pair) const {
        pair.m_internalInfo1 = reinterpret_cast<void*>(Pack<std::uintptr_t>());
    }
};

} // namespace Platform::PhysicsDetail
