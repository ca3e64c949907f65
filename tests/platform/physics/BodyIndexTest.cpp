// The index from game objects to body records against a plain map: objects come and go in
// orders that make long runs of neighbouring entries (the case a removal must repair).
#include "platform/physics/BodyIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

using Platform::GameObject;
using Platform::PhysicsDetail::BodyIndex;
using Platform::PhysicsDetail::BodySlot;

// Stand-in addresses: only their identity is used, never what they point at.
const GameObject* ObjectAt(std::uintptr_t n) {
    return reinterpret_cast<const GameObject*>(0x10000 + 16 * n);
}
BodySlot* BodyAt(std::uintptr_t n) {
    return reinterpret_cast<BodySlot*>(0x900000 + 32 * n);
}

void ExpectSame(const BodyIndex& index, const std::unordered_map<const GameObject*, BodySlot*>& expected,
                std::uintptr_t objects) {
    ASSERT_EQ(index.size(), expected.size());
    for (std::uintptr_t n = 0; n < objects; ++n) {
        const auto it = expected.find(ObjectAt(n));
        EXPECT_EQ(index.Find(ObjectAt(n)), it == expected.end() ? nullptr : it->second) << "object " << n;
    }
}

} // namespace

TEST(BodyIndex, FindsWhatWasSetAndNothingElseThroughGrowthAndRemovals) {
    struct Case {
        const char* what;
        std::uintptr_t objects; // objects 0 .. objects-1 take part
        std::uintptr_t stride;  // the order they are set and removed in
        std::uintptr_t removeEvery;
    };
    const Case cases[] = {
        {"a few, every other removed", 10, 1, 2},
        {"past several growths, every third removed", 700, 7, 3},
        {"all removed again", 300, 11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BodyIndex index;
        std::unordered_map<const GameObject*, BodySlot*> expected;
        EXPECT_TRUE(index.empty());
        EXPECT_EQ(index.Find(ObjectAt(0)), nullptr);
        for (std::uintptr_t k = 0; k < c.objects; ++k) {
            const std::uintptr_t n = (k * c.stride) % c.objects;
            index.Set(ObjectAt(n), BodyAt(n));
            expected[ObjectAt(n)] = BodyAt(n);
        }
        ExpectSame(index, expected, c.objects + 5);
        // Setting again replaces; removing what is not there changes nothing.
        index.Set(ObjectAt(0), BodyAt(1000));
        expected[ObjectAt(0)] = BodyAt(1000);
        index.Erase(ObjectAt(c.objects + 3));
        for (std::uintptr_t k = 0; k < c.objects; k += c.removeEvery) {
            const std::uintptr_t n = (k * c.stride) % c.objects;
            index.Erase(ObjectAt(n));
            expected.erase(ObjectAt(n));
            index.Erase(ObjectAt(n)); // a second time: nothing left to remove
        }
        ExpectSame(index, expected, c.objects + 5);
        // What was removed can come back.
        index.Set(ObjectAt(0), BodyAt(0));
        expected[ObjectAt(0)] = BodyAt(0);
        ExpectSame(index, expected, c.objects + 5);
    }
}
