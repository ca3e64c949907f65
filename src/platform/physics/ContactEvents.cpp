// The last part of a step: the pairs touching after Bullet's world step become trigger and
// collision calls. Pairs are collected from the manifolds, compared with those of the step
// before (by the creation order of their colliders) and dispatched to the components of both
// sides; game code runs from here, so nothing after it in the step relies on the records.
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WorldImpl.h"

#include <algorithm>

namespace Platform {

namespace {

// Contact points closer than this count as touching (solid contacts and trigger overlaps).
constexpr float kTouchDistance = 0.005f;

// Calls fn for each active component of o whose class overrides `hook` (the others' calls
// would do nothing).
template <class Fn> inline void CallComponents(GameObject& o, std::uint32_t hook, Fn&& fn) {
    if (!(o.componentHooks() & hook))
        return; // none of its components has the hook: their records stay untouched
    const auto& list = o.components();
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        Component* c = list[i].get();
        if ((c->hooks() & hook) && c->isActiveAndEnabled())
            fn(*c);
    }
}

Rigidbody* BodyOf(const Collider& c) {
    return c.attachedRigidbody();
}

Vec3 VelocityOf(const Collider& c) {
    const Rigidbody* rb = c.attachedRigidbody();
    return rb ? rb->velocity() : Vec3{};
}

} // namespace

void PhysicsWorld::Impl::CollectTouches(const btPersistentManifold& m) {
    const int points = m.getNumContacts();
    if (points == 0)
        return;
    const ObjectTag* ta = TagOf(m.getBody0());
    const ObjectTag* tb = TagOf(m.getBody1());
    const bool compound = (ta && ta->body && ta->body->compound) || (tb && tb->body && tb->body->compound);
    for (int k = 0; k < points; ++k) {
        const btManifoldPoint& p = m.getContactPoint(k);
        if (p.getDistance() > kTouchDistance)
            continue;
        ColliderSlot* ca = ColliderOf(ta, p.m_index0);
        ColliderSlot* cb = ColliderOf(tb, p.m_index1);
        if (!ca || !cb || ca == cb || !Meets(ca->layer, cb->layer))
            continue;
        Vec3 normalOnA = V(p.m_normalWorldOnB);
        const Vec3 point = V(p.getPositionWorldOnB());
        if (ca->serial > cb->serial) {
            std::swap(ca, cb);
            normalOnA = -normalOnA;
        }
        touches.push_back({(static_cast<std::uint64_t>(ca->serial) << 32) | cb->serial, ca, cb, point,
                           normalOnA, static_cast<std::uint32_t>(touches.size())});
        if (!compound)
            break;
    }
}

void PhysicsWorld::Impl::CollectPairs() {
    touches.clear();
    // While every manifold stands for one pair of colliders, the dispatcher keeps them in the
    // order of those pairs and the touches come out in it: one per pair, each key larger than
    // the one before. Otherwise (a compound body's manifolds name a collider per point, or a
    // crowded world has too many manifolds to keep in order), or should a key not be larger,
    // they are sorted, and the first of several touches of one pair (in the order they were
    // gathered, so the same on every platform whatever its sort does with equal keys) stands for
    // the pair.
    bool inOrder = dispatcher.inOrder();
    if (inOrder) {
        for (const PairDispatcher::Entry& e : dispatcher.byKey())
            CollectTouches(*e.manifold);
        for (std::size_t i = 1; i < touches.size() && inOrder; ++i)
            inOrder = touches[i - 1].key < touches[i].key;
    } else {
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i)
            CollectTouches(*dispatcher.getManifoldByIndexInternal(i));
    }
    if (!inOrder) {
        std::sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) {
            return a.key < b.key || (a.key == b.key && a.gathered < b.gathered);
        });
        touches.erase(std::unique(touches.begin(), touches.end(),
                                  [](const Touch& a, const Touch& b) { return a.key == b.key; }),
                      touches.end());
    }
}

// The pairs touching now are those of the step before, in the same order: each goes on
// where it is, and only a collider that turned into (or out of) a trigger ends its pair and
// begins a new one. The pair as it ended is kept in `ended` for its exit call.
void PhysicsWorld::Impl::FollowPairs() {
    ended.clear();
    if (ended.capacity() < previous.size())
        ended.reserve(previous.size() * 2); // the exit calls point into it: it must not grow below
    for (std::size_t k = 0; k < previous.size(); ++k) {
        Pair& p = previous[k];
        const Touch& t = touches[k];
        const bool trigger = t.sa->trigger || t.sb->trigger;
        GameObject* ownerA = t.sa->bodyObject;
        GameObject* ownerB = t.sb->bodyObject;
        if (trigger == p.trigger) {
            // Owners stay while they are the same objects (without touching their reference
            // counts).
            if (p.ownerA.Get() != ownerA)
                p.ownerA = ownerA;
            if (p.ownerB.Get() != ownerB)
                p.ownerB = ownerB;
            p.point = t.point;
            p.normalOnA = t.normalOnA;
            if (trigger)
                events.push_back({EventKind::Stay, &p});
            continue;
        }
        if (p.trigger) {
            ended.push_back(p);
            events.push_back({EventKind::Exit, &ended.back()});
        }
        p.trigger = trigger;
        p.ownerA = ownerA;
        p.ownerB = ownerB;
        p.point = t.point;
        p.normalOnA = t.normalOnA;
        events.push_back({trigger ? EventKind::Enter : EventKind::Collision, &p});
    }
}

void PhysicsWorld::Impl::MakeEvents() {
    events.clear();
    // Most steps, the same pairs touch as in the step before (contacts start and end now and
    // then): they go on in place.
    bool same = touches.size() == previous.size();
    for (std::size_t k = 0; same && k < touches.size(); ++k)
        same = touches[k].key == previous[k].key;
    if (same) {
        FollowPairs();
        return;
    }
    // Some pairs began or ended: the list is made again, in the order of the touches. Its
    // elements are kept from step to step (every field is written below), so only a list that
    // grows makes new ones.
    current.resize(touches.size());
    for (std::size_t i = 0; i < touches.size(); ++i) {
        const Touch& t = touches[i];
        Pair& pair = current[i];
        pair.key = t.key;
        pair.sa = t.sa;
        pair.sb = t.sb;
        pair.trigger = t.sa->trigger || t.sb->trigger;
        pair.point = t.point;
        pair.normalOnA = t.normalOnA;
    }
    // Fill in the references of new pairs; carry them over for continuing ones.
    std::size_t j = 0;
    for (Pair& p : current) {
        while (j < previous.size() && previous[j].key < p.key) {
            if (previous[j].trigger)
                events.push_back({EventKind::Exit, &previous[j]});
            ++j;
        }
        const bool continuing = j < previous.size() && previous[j].key == p.key;
        if (continuing) {
            p.a = std::move(previous[j].a);
            p.b = std::move(previous[j].b);
        } else {
            p.a = p.sa->collider;
            p.b = p.sb->collider;
        }
        // Owners carry over too while they are the same objects (without touching their
        // reference counts), except from a pair that still reports its own exit.
        const bool carry = continuing && p.trigger == previous[j].trigger;
        GameObject* ownerA = p.sa->bodyObject;
        GameObject* ownerB = p.sb->bodyObject;
        if (carry && previous[j].ownerA.Get() == ownerA)
            p.ownerA = std::move(previous[j].ownerA);
        else
            p.ownerA = ownerA;
        if (carry && previous[j].ownerB.Get() == ownerB)
            p.ownerB = std::move(previous[j].ownerB);
        else
            p.ownerB = ownerB;
        if (continuing && p.trigger != previous[j].trigger) {
            // A collider turned into (or out of) a trigger: the old pair ends, a new one begins.
            if (previous[j].trigger) {
                previous[j].a = p.a;
                previous[j].b = p.b;
                events.push_back({EventKind::Exit, &previous[j]});
            }
            events.push_back({p.trigger ? EventKind::Enter : EventKind::Collision, &p});
        } else if (continuing) {
            if (p.trigger)
                events.push_back({EventKind::Stay, &p});
        } else {
            events.push_back({p.trigger ? EventKind::Enter : EventKind::Collision, &p});
        }
        if (continuing)
            ++j;
    }
    for (; j < previous.size(); ++j)
        if (previous[j].trigger)
            events.push_back({EventKind::Exit, &previous[j]});
    for (Pair& p : current)
        p.sa = p.sb = nullptr;
    // The pairs seen now become the previous ones before any game code runs, so that code
    // may enable, disable, create or destroy colliders freely. The events point into both
    // lists.
    previous.swap(current);
}

void PhysicsWorld::Impl::DeliverTrigger(EventKind kind, Collider& self, GameObject* selfOwner,
                                        Collider& other) {
    auto call = [&](Component& k) {
        if (kind == EventKind::Enter)
            k.OnTriggerEnter(other);
        else if (kind == EventKind::Stay)
            k.OnTriggerStay(other);
        else
            k.OnTriggerExit(other);
    };
    const std::uint32_t hook = kind == EventKind::Enter  ? Component::kTriggerEnter
                               : kind == EventKind::Stay ? Component::kTriggerStay
                                                         : Component::kTriggerExit;
    CallComponents(self.gameObject(), hook, call);
    if (selfOwner && selfOwner != &self.gameObject())
        CallComponents(*selfOwner, hook, call);
}

void PhysicsWorld::Impl::DeliverCollision(Collider& self, GameObject* selfOwner, Collider& other, Vec3 point,
                                          Vec3 normal) {
    Collision info;
    info.collider = &other;
    info.gameObject = &other.gameObject();
    info.transform = &other.transform();
    info.rigidbody = BodyOf(other);
    info.point = point;
    info.normal = normal;
    info.relativeVelocity = VelocityOf(self) - VelocityOf(other);
    auto call = [&](Component& k) { k.OnCollisionEnter(info); };
    CallComponents(self.gameObject(), Component::kCollisionEnter, call);
    if (selfOwner && selfOwner != &self.gameObject())
        CallComponents(*selfOwner, Component::kCollisionEnter, call);
}

void PhysicsWorld::Impl::Dispatch() {
    // The events point into the pairs of this step (`previous` from now on), those of the step
    // before (`current`) and `ended`; nothing in the calls changes these lists.
    for (const Event& e : events) {
        const Pair& p = *e.pair;
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        if (!a || !b)
            continue; // a side was destroyed: the pair is dropped
        if (e.kind == EventKind::Collision) {
            DeliverCollision(*a, p.ownerA.Get(), *b, p.point, p.normalOnA);
            if (p.a.Get() && p.b.Get())
                DeliverCollision(*b, p.ownerB.Get(), *a, p.point, -p.normalOnA);
        } else {
            DeliverTrigger(e.kind, *a, p.ownerA.Get(), *b);
            if (p.a.Get() && p.b.Get())
                DeliverTrigger(e.kind, *b, p.ownerB.Get(), *a);
        }
    }
    events.clear();
    // The list of the step before keeps its elements for the next change of pairs, which writes
    // every field again. Its references are weak: what they still name stays free to go.
    ended.clear();
}

} // namespace Platform
