#pragma once
// Position, rotation and scale of a game object, local to its parent, and the hierarchy.
// World values are composed from the parent chain and cached: a transform's world pose is worked
// out at the first read after it, or any ancestor, changed (a change marks the whole subtree
// stale). Reading is therefore cheap however deep the hierarchy (bones of a rig), and writing
// costs one walk over the subtree only when it was fresh. Re-parenting keeps the world pose by
// default.
#include "platform/core/Quat.h"
#include "platform/core/Vec3.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace Platform {

class GameObject;
class Transform;

// Told when a watched Transform's world values go stale (it, or one above it, was changed or
// moved to another parent) and when its object's layer changes. Called from inside the call that
// made the change; for world values at most once until they are read again (a read makes them
// fresh), so a watcher that wants every change reads the Transform once it has dealt with one.
// The call must neither read the Transform nor add or remove watchers. Several watchers may
// watch one Transform.
class TransformWatcher {
public:
    virtual void OnTransformStale(Transform& t) = 0;

protected:
    ~TransformWatcher() = default;

private:
    friend class Transform;
    TransformWatcher* nextWatcher_ = nullptr; // the next watcher of the same Transform
};

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    // A value set to the very bits it had changes nothing: the world values stay fresh and the
    // watchers are not told (characters are turned and placed every frame, mostly to where
    // they already were).
    void SetLocalPosition(Vec3 p) {
        if (SameBits(p, localPosition_))
            return;
        localPosition_ = p;
        InvalidatePositions();
    }
    void SetLocalRotation(Quat q) {
        const Quat n = q.Normalized();
        if (SameBits(n, localRotation_))
            return;
        localRotation_ = n;
        Invalidate();
    }
    void SetLocalScale(Vec3 s) {
        if (SameBits(s, localScale_))
            return;
        localScale_ = s;
        Invalidate();
    }
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 deg) {
        localRotation_ = Quat::Euler(deg);
        Invalidate();
    }

    // A number that changes each time the world values are worked out again, which happens at
    // the first read after this object, or one above it, changed or moved to another parent. Two
    // equal readings mean the world position, rotation and scale are the same as at the first.
    std::uint64_t worldVersion() const {
        World();
        return worldVersion_;
    }

    // Watchers are told when the world values go stale (see TransformWatcher). A watcher must be
    // removed before it or this Transform goes away; adding one twice adds it once.
    void AddWatcher(TransformWatcher& w);
    void RemoveWatcher(TransformWatcher& w);
    // Tells the watchers now, whether or not the world values are stale (a change they follow
    // that is not one of the world values, such as the object's layer).
    void TellWatchers() {
        for (TransformWatcher* w = watchers_; w; w = w->nextWatcher_)
            w->OnTransformStale(*this);
    }

    Vec3 position() const { return World().position; }
    Quat rotation() const { return World().rotation; }
    // World scale as the product of the chain's scales (no shear).
    Vec3 lossyScale() const { return World().scale; }
    void SetPosition(Vec3 world);
    void SetRotation(Quat world);
    void SetPositionAndRotation(Vec3 world, Quat rot) {
        SetPosition(world);
        SetRotation(rot);
    }
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    void SetForward(Vec3 dir) { SetRotation(Quat::LookRotation(dir)); }
    void LookAt(Vec3 worldPoint, Vec3 up = Vec3::Up()) {
        SetRotation(Quat::LookRotation(worldPoint - position(), up));
    }
    void Rotate(Vec3 eulerDegrees) {
        localRotation_ = (localRotation_ * Quat::Euler(eulerDegrees)).Normalized();
        Invalidate();
    }
    void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }

    // Points and vectors in and out of this object's frame. Points and vectors include the scale;
    // directions are rotated only.
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return rotation().Inverse() * world; }
    Vec3 TransformVector(Vec3 local) const;
    Vec3 InverseTransformVector(Vec3 world) const;

    Transform* parent() const { return parent_; }
    // A number that changes whenever any Transform moves to another parent: while it reads the
    // same, every hierarchy is as it was (objects made meanwhile hang under new parents only).
    static std::uint64_t HierarchyVersion() { return hierarchyVersion_; }
    // Re-parents, keeping the world pose when worldPositionStays (the default). Refuses cycles.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    bool IsChildOf(const Transform& other) const;

    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    // Room for `count` children, so that parenting objects here during play takes no memory.
    void ReserveChildren(std::size_t count) { children_.reserve(count); }
    Transform* GetChild(int index) const;
    // Child by name path ("Body/Hand"), searching direct children at each step.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }

private:
    friend class GameObject;
    friend class Scene;
    struct WorldPose {
        Vec3 position{};
        Quat rotation{};
        Vec3 scale{1, 1, 1};
    };
    const WorldPose& World() const {
        if (worldStale_)
            RefreshWorld();
        return world_;
    }
    void RefreshWorld() const;
    // Marks this transform and its subtree stale, rotations and scales too. Invariants: a stale
    // transform has only stale descendants, and one whose rotation and scale are stale has only
    // such descendants, so each walk stops at the first one already marked as it would mark it.
    void Invalidate() {
        if (!turnStale_)
            InvalidateSubtree();
    }
    void InvalidateSubtree();
    // After a change of position only: the world positions of the subtree go stale, its world
    // rotations and scales (which no position goes into) stay as they are.
    void InvalidatePositions() {
        if (!worldStale_)
            InvalidatePositionsBelow();
    }
    void InvalidatePositionsBelow();
    // Bit for bit: -0 differs from 0, and a NaN equals the same NaN.
    static bool SameBits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    static bool SameBits(Quat a, Quat b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    static_assert(sizeof(Vec3) == 3 * sizeof(float) && sizeof(Quat) == 4 * sizeof(float), "no padding bits");
    void DetachFromParent();
    std::vector<Transform*>& SiblingList();

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    TransformWatcher* watchers_ = nullptr; // a list through TransformWatcher::nextWatcher_
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    mutable WorldPose world_;
    mutable std::uint64_t worldVersion_ = 0;
    mutable bool worldStale_ = true;
    mutable bool turnStale_ = true; // world rotation and scale stale too (implies worldStale_)
    bool childrenSwept_ = false;    // the scene's teardown has this one in its list of parents to sweep
    static inline std::uint64_t worldVersions_ = 0; // the last version handed out
    static inline std::uint64_t hierarchyVersion_ = 0;
};

} // namespace Platform
