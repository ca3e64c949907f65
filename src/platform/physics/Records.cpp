// The world's records of colliders and bodies: made when a component is enabled, dropped when
// it is disabled or destroyed (at any time, also from game code inside a trigger call), and
// the component calls that read or write a body's state through its record. A new collider
// is placed at the next step or query (Placement.cpp).
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WorldImpl.h"

#include <algorithm>
#include <vector>

namespace Platform {

void PhysicsWorld::Impl::Add(Collider& c) {
    if (c.slot_)
        return;
    auto slot = std::make_unique<ColliderSlot>();
    ColliderSlot& s = *slot;
    if (c.serial_ == 0)
        c.serial_ = nextSerial++;
    s.collider = &c;
    s.world = this;
    s.serial = c.serial_;
    s.kind = c.kind();
    s.trigger = c.isTrigger();
    s.layer = c.gameObject().layer() & (Layers::kCount - 1);
    // Room for a usual hierarchy now, while the object is being made, so that placing it at
    // the next step allocates nothing.
    s.chain.reserve(kUsualDepth);
    s.seen.Reserve(kUsualDepth);
    c.slot_ = &s;
    c.transform().AddWatcher(s);
    auto at = std::lower_bound(colliders.begin(), colliders.end(), s.serial,
                               [](const auto& p, std::uint32_t v) { return p->serial < v; });
    colliders.insert(at, std::move(slot));
    // Placed at the next step or query, so that fields set right after the component was
    // added (shape sizes, the trigger flag) are the ones used.
    s.needsPlacing = true;
    placementsPending = true;
    // Room on the list of moved colliders for every collider, so that a step's changes never
    // grow it.
    if (moved.capacity() < colliders.size())
        moved.reserve(colliders.size() * 2);
    QueueMoved(s);
}

void PhysicsWorld::Impl::Remove(Collider& c) {
    auto* s = static_cast<ColliderSlot*>(c.slot_);
    if (!s)
        return;
    Unplace(*s);
    c.transform().RemoveWatcher(*s);
    if (s->queued)
        std::erase(moved, s);
    c.slot_ = nullptr;
    std::erase_if(colliders, [s](const auto& p) { return p.get() == s; });
}

void PhysicsWorld::Impl::Add(Rigidbody& rb) {
    if (rb.slot_)
        return;
    auto slot = std::make_unique<BodySlot>();
    BodySlot& b = *slot;
    b.rb = &rb;
    b.world = this;
    b.placeholder = std::make_unique<btSphereShape>(0.01f);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.placeholder.get());
    info.m_friction = 0.5f;
    info.m_restitution = 0.0f;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b.tag);
    b.body->setDamping(0, 0); // drag is applied by the world, to the velocity only
    b.body->setLinearVelocity(Bt(rb.pendingVelocity_));
    b.body->setAngularVelocity(Bt(rb.pendingAngularVelocity_));
    RefreshTag(b);
    b.solids.reserve(4);
    b.triggers.reserve(4);
    rb.slot_ = &b;
    rb.transform().AddWatcher(b);
    bodyByObject.Set(&rb.gameObject(), &b);
    bodies.push_back(std::move(slot));
    shapesPending = true; // a new body starts without its shape
    attachmentsDirty = true;
}

void PhysicsWorld::Impl::Remove(Rigidbody& rb) {
    auto* b = static_cast<BodySlot*>(rb.slot_);
    if (!b)
        return;
    rb.pendingVelocity_ = V(b->body->getLinearVelocity());
    rb.pendingAngularVelocity_ = V(b->body->getAngularVelocity());
    for (ColliderSlot* s : std::vector<ColliderSlot*>(b->solids))
        Unplace(*s);
    for (ColliderSlot* s : std::vector<ColliderSlot*>(b->triggers))
        Unplace(*s);
    if (b->inWorld)
        world.removeRigidBody(b->body.get());
    rb.transform().RemoveWatcher(*b);
    rb.slot_ = nullptr;
    bodyByObject.Erase(&rb.gameObject());
    std::erase_if(bodies, [b](const auto& p) { return p.get() == b; });
    attachmentsDirty = true;
}

// ---- component hooks ------------------------------------------------------------------------

Rigidbody* Collider::attachedRigidbody() const {
    auto* s = static_cast<const ColliderSlot*>(slot_);
    return s && s->body ? s->body->rb : nullptr;
}

void Collider::Changed() {
    if (auto* s = static_cast<ColliderSlot*>(slot_))
        s->world->QueueMoved(*s);
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->AddCollider(*this);
}

void Collider::OnDisable() {
    if (auto* s = static_cast<ColliderSlot*>(slot_))
        s->world->owner->RemoveCollider(*this);
}

Collider::~Collider() {
    if (auto* s = static_cast<ColliderSlot*>(slot_))
        s->world->owner->RemoveCollider(*this);
}

void Rigidbody::Changed() {
    if (BodySlot* b = SlotOf(slot_))
        b->fieldsChanged = true;
}

Vec3 Rigidbody::velocity() const {
    const BodySlot* b = SlotOf(slot_);
    return b ? V(b->body->getLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::SetVelocity(Vec3 v) {
    if (!v.IsFinite())
        return;
    if (freezePositionY_)
        v.y = 0;
    if (BodySlot* b = SlotOf(slot_))
        b->body->setLinearVelocity(Bt(v));
    else
        pendingVelocity_ = v;
}

Vec3 Rigidbody::angularVelocity() const {
    const BodySlot* b = SlotOf(slot_);
    return b ? V(b->body->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 v) {
    if (!v.IsFinite())
        return;
    if (BodySlot* b = SlotOf(slot_))
        b->body->setAngularVelocity(Bt(v));
    else
        pendingAngularVelocity_ = v;
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current())
        w->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (BodySlot* b = SlotOf(slot_))
        b->world->owner->RemoveBody(*this);
}

Rigidbody::~Rigidbody() {
    if (BodySlot* b = SlotOf(slot_))
        b->world->owner->RemoveBody(*this);
}

void PhysicsWorld::AddCollider(Collider& c) {
    impl_->Add(c);
}
void PhysicsWorld::RemoveCollider(Collider& c) {
    impl_->Remove(c);
}
void PhysicsWorld::AddBody(Rigidbody& rb) {
    impl_->Add(rb);
}
void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    impl_->Remove(rb);
}

} // namespace Platform
