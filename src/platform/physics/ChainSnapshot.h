#pragma once
// A snapshot of a Transform's hierarchy, from an object up to its root, that the physics world
// keeps for each collider and body so that a step can tell cheaply whether game code moved
// anything (internal to the physics folder). Taken when a record is brought in line with the
// scene; compared at the start of every step.
#include "platform/core/Transform.h"
#include "platform/physics/BulletMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::PhysicsDetail {

// Levels of hierarchy above a collider that its records make room for up front.
constexpr std::size_t kUsualDepth = 16;

// The local values of a hierarchy, from an object up to its root, as they were when world
// values were last read from it. World values are a function of these alone, so while they
// hold bit for bit, the world values read then still hold too, and reading them again (a walk
// up the chain for each of position, rotation and scale) can be skipped.
class ChainSnapshot {
public:
    void Take(const Transform& t) {
        levels_.clear(); // keeps its storage: no allocation once the chain has been seen
        version_ = 0;
        for (const Transform* p = &t; p; p = p->parent())
            levels_.push_back({p, p->localPosition(), p->localRotation(), p->localScale()});
        scale_ = t.lossyScale();
        valid_ = true;
    }
    // Take, also keeping the world version of t, so that WorldHolds answers without a walk.
    void TakeWorld(const Transform& t) {
        Take(t);
        version_ = t.worldVersion();
    }
    // Whether t's world values are as when TakeWorld was last called (false after a Take).
    bool WorldHolds(const Transform& t) const {
        return valid_ && version_ != 0 && levels_.front().t == &t && t.worldVersion() == version_;
    }
    void Forget() { valid_ = false; }
    void Reserve(std::size_t levels) { levels_.reserve(levels); }
    // Whether t's world scale has the bits it had when taken, the chain above it aside: all that
    // a collider's shape takes from its hierarchy. One read of t's world values, which the step
    // brings up to date anyway, instead of a walk up the chain.
    bool WorldScaleHolds(const Transform& t) const {
        return valid_ && levels_.front().t == &t && SameBits(t.lossyScale(), scale_);
    }
    // Whether the chain and all its local values are as taken.
    bool PoseHolds(const Transform& t) const {
        if (!valid_)
            return false;
        std::size_t i = 0;
        for (const Transform* p = &t; p; p = p->parent(), ++i) {
            if (i >= levels_.size())
                return false;
            const Level& l = levels_[i];
            if (l.t != p || !SameBits(l.scale, p->localScale()) ||
                !SameBits(l.position, p->localPosition()) || !SameBits(l.rotation, p->localRotation()))
                return false;
        }
        return i == levels_.size();
    }

private:
    struct Level {
        const Transform* t;
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    std::vector<Level> levels_;
    Vec3 scale_{};              // t's world scale when taken
    std::uint64_t version_ = 0; // 0: not taken with TakeWorld
    bool valid_ = false;
};

} // namespace Platform::PhysicsDetail
