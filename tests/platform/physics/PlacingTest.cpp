// A kept placing (a body's offset, a collider's place on its body) composes poses to the very
// same bits as the plain product, whether it turns or is a plain shift, and after being set
// again from one kind to the other.
#include "platform/physics/BulletMath.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Platform::PhysicsDetail::Placing;
using Platform::PhysicsDetail::Times;

bool SameBits(const btTransform& a, const btTransform& b) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::memcmp(&a.getBasis()[r][c], &b.getBasis()[r][c], sizeof(float)) != 0)
                return false;
    for (int i = 0; i < 3; ++i)
        if (std::memcmp(&a.getOrigin()[i], &b.getOrigin()[i], sizeof(float)) != 0)
            return false;
    return true;
}

btTransform Pose(btQuaternion q, btVector3 p) {
    return btTransform(q, p);
}

TEST(Placing, ComposesToTheBitsOfThePlainProduct) {
    // A character's pose: turned about its up axis and a little tipped, at odd coordinates.
    const btTransform a =
        Pose(btQuaternion(btVector3(0.1f, 1, 0.05f).normalized(), 2.3f), {13.37f, 0.51f, -7.9f});
    struct Case {
        const char* what;
        btTransform b;
        bool shift;
    };
    const Case cases[] = {
        {"identity", btTransform::getIdentity(), true},
        {"plain shift (a capsule's centre)", Pose(btQuaternion::getIdentity(), {0, 0.9f, 0}), true},
        {"nearly no turn (rounding of a child's place)",
         Pose(btQuaternion(1e-7f, 0, 0, 1), {0.2f, 1.1f, 0.3f}), false},
        {"a quarter turn", Pose(btQuaternion(btVector3(0, 1, 0), 1.5707964f), {0.5f, 0, 0}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Placing p(c.b);
        EXPECT_EQ(p.shift(), c.shift);
        EXPECT_TRUE(SameBits(Times(a, p), Times(a, c.b)));
        EXPECT_TRUE(SameBits(Times(a, p), c.shift ? btTransform(a.getBasis(), a(c.b.getOrigin())) : a * c.b));
    }
}

TEST(Placing, SettingAgainTellsTheNewKind) {
    const btTransform a = Pose(btQuaternion(btVector3(0, 1, 0), 0.7f), {1, 2, 3});
    const btTransform turned = Pose(btQuaternion(btVector3(1, 0, 0), 0.3f), {0, 1, 0});
    Placing p; // starts as the identity
    EXPECT_TRUE(p.shift());
    p = turned;
    EXPECT_FALSE(p.shift());
    EXPECT_TRUE(SameBits(Times(a, p), a * turned));
    p = btTransform::getIdentity();
    EXPECT_TRUE(p.shift());
    EXPECT_TRUE(SameBits(Times(a, p), a));
}

} // namespace
