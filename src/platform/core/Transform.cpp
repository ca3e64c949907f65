/*
 * Stores local values and works out world poses from them on demand. Setters write a local value
 * and mark the subtree stale; the next read refreshes the ancestors first, then this transform.
 * Position has its own stale flag, so a plain move leaves the cached rotations and scales below it
 * in use. Sibling order is the order of the parent's child list or, without a parent, of one of
 * the scene's root lists.
 */
#include "platform/core/Transform.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

#include <algorithm>

namespace Platform {

namespace {
// A scale of 0 cannot be undone, so that axis gives 0 instead of a division by zero: (6, 4, 2) by
// (2, 1, 0) is (3, 4, 0).
Vec3 SafeDiv(Vec3 a, Vec3 s) {
    // Most objects are not scaled, and a value divided by 1 is that value: three divisions
    // saved on every move of a child object.
    if (s.x == 1.0f && s.y == 1.0f && s.z == 1.0f)
        return a;
    auto d = [](float v, float k) { return k == 0.0f ? 0.0f : v / k; };
    return {d(a.x, s.x), d(a.y, s.y), d(a.z, s.z)};
}
} // namespace

void Transform::RefreshWorld() const {
    // Rotation and scale that are not stale are what they would be worked out to again: the
    // parent's rotation and scale and the local ones they come from are unchanged.
    if (parent_) {
        // Recurses up to the nearest fresh ancestor, so the parent's pose is current before it is
        // used here.
        const WorldPose& p = parent_->World();
        world_.position = p.position + p.rotation * Vec3::Scale(p.scale, localPosition_);
        if (turnStale_) {
            world_.rotation = (p.rotation * localRotation_).Normalized();
            world_.scale = Vec3::Scale(p.scale, localScale_);
        }
    } else {
        world_.position = localPosition_;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    worldVersion_ = ++worldVersions_;
    worldStale_ = false;
    turnStale_ = false;
}

void Transform::InvalidateSubtree() {
    const bool told = worldStale_; // its watchers heard of it when it first went stale
    worldStale_ = true;
    turnStale_ = true;
    if (!told)
        TellWatchers();
    // A child stale in position only is still walked, because its rotation and scale must be
    // marked too.
    for (Transform* c : children_)
        if (!c->turnStale_)
            c->InvalidateSubtree();
}

void Transform::InvalidatePositionsBelow() {
    worldStale_ = true;
    TellWatchers();
    for (Transform* c : children_)
        if (!c->worldStale_)
            c->InvalidatePositionsBelow();
}

// The list runs through the watcher's own link, so a watcher can be on one Transform's list at a
// time.
void Transform::AddWatcher(TransformWatcher& w) {
    for (const TransformWatcher* p = watchers_; p; p = p->nextWatcher_)
        if (p == &w)
            return;
    w.nextWatcher_ = watchers_;
    watchers_ = &w;
}

void Transform::RemoveWatcher(TransformWatcher& w) {
    for (TransformWatcher** p = &watchers_; *p; p = &(*p)->nextWatcher_)
        if (*p == &w) {
            *p = w.nextWatcher_;
            w.nextWatcher_ = nullptr;
            return;
        }
}

void Transform::SetPosition(Vec3 world) {
    // Under an unrotated parent at (10, 0, 0) with scale 2, world (14, 0, 0) becomes local (2, 0,
    // 0).
    const Vec3 local = parent_ ? parent_->InverseTransformPoint(world) : world;
    if (SameBits(local, localPosition_))
        return;
    localPosition_ = local;
    InvalidatePositions();
}

void Transform::SetRotation(Quat world) {
    const Quat local = parent_ ? (parent_->rotation().Inverse() * world).Normalized() : world.Normalized();
    if (SameBits(local, localRotation_))
        return;
    localRotation_ = local;
    Invalidate();
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    const WorldPose& w = World();
    return w.position + w.rotation * Vec3::Scale(w.scale, local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    const WorldPose& w = World();
    return SafeDiv(w.rotation.Inverse() * (world - w.position), w.scale);
}

Vec3 Transform::TransformVector(Vec3 local) const {
    const WorldPose& w = World();
    return w.rotation * Vec3::Scale(w.scale, local);
}

Vec3 Transform::InverseTransformVector(Vec3 world) const {
    const WorldPose& w = World();
    return SafeDiv(w.rotation.Inverse() * world, w.scale);
}

// A transform counts as a child of itself, so SetParent also refuses to hang one under itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other)
            return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

std::vector<Transform*>& Transform::SiblingList() {
    if (parent_)
        return parent_->children_;
    return owner_->dormant() ? owner_->scene().prototypeRoots_ : owner_->scene().roots_;
}

void Transform::DetachFromParent() {
    auto& list = SiblingList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_)
        return;
    if (newParent && newParent->IsChildOf(*this))
        return; // would make a cycle
    // Read before the move: afterwards these would be worked out from the new parent.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    const bool wasActive = owner_->activeInHierarchy();
    // Must run while parent_ is still the old one, since SiblingList picks the list from it.
    DetachFromParent();
    parent_ = newParent;
    ++hierarchyVersion_;
    SiblingList().push_back(this);
    Invalidate();
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // World scale 6 under a parent scaled by 2 gives local 3.
        localScale_ = parent_ ? SafeDiv(ws, parent_->lossyScale()) : ws;
        Invalidate();
    }
    if (wasActive != owner_->activeInHierarchy())
        owner_->OnHierarchyActiveChanged();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    return children_[static_cast<size_t>(index)];
}

// An empty path gives this transform itself. Among children of the same name the first in sibling
// order is taken, and the search does not go back to try the others when a later part fails.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* c : at->children_)
            if (c->owner_->name == part) {
                next = c;
                break;
            }
        if (!next)
            return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

int Transform::GetSiblingIndex() const {
    auto& list = const_cast<Transform*>(this)->SiblingList();
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& list = SiblingList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The range is that of the list without this transform: with A, B, C, moving A to 2 inserts it
    // after B and C. SetAsLastSibling passes 3 there, which is cut to 2.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(static_cast<int>(SiblingList().size()));
}

} // namespace Platform
