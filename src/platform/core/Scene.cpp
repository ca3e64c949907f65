/*
 * Takes components through their life, from Awake, OnEnable and Start over the per-frame calls to
 * teardown. A registered component is activated at once, or when the outermost batch ends; it
 * joins the per-frame lists only after its Start and leaves them whenever it is disabled.
 * Destruction requests are queued first. ProcessDestructions then runs the hooks, drops stale
 * pointers from the lists and frees memory last, because the queues, lists and sibling arrays all
 * hold raw pointers to objects or components.
 */
#include "platform/core/Scene.h"

#include "platform/core/Engine.h"
#include "platform/core/ObjectLifecycle.h"
#include "platform/core/RoutineScheduler.h"

#include <algorithm>

namespace Platform {

Scene::Scene(Engine& engine) : engine_(&engine) {
    updaters_.Reserve(1024);
    lateUpdaters_.Reserve(256);
    fixedUpdaters_.Reserve(256);
    startPending_.reserve(256);
}

Scene::~Scene() {
    // Objects still here when the engine goes away are freed without calls; Engine's destructor
    // runs DestroyEverything first, so this only happens for scenes used without an engine loop.
    roots_.clear();
    prototypeRoots_.clear();
    objects_.clear();
    prototypes_.clear();
}

// A dormant parent is ignored and the object becomes a root, so a live object never hangs below a
// prototype. sceneOrder_ grows with every push, which keeps objects_ sorted by it; the binary
// search in ProcessDestructions depends on that.
GameObject* Scene::CreateObject(std::string name, Transform* parent) {
    ObjectLifecycle::Scope making;
    ++ObjectLifecycle::created;
    auto o = std::make_unique<GameObject>(*this, std::move(name), false);
    GameObject* raw = o.get();
    raw->sceneOrder_ = nextObjectOrder_++;
    objects_.push_back(std::move(o));
    ++liveObjects_;
    raw->transform_.parent_ = parent && !parent->gameObject().dormant() ? parent : nullptr;
    raw->transform_.SiblingList().push_back(&raw->transform_);
    return raw;
}

// The mirror of CreateObject: only a dormant parent is accepted. The prototype goes into its own
// array and is left out of liveObjects_, so neither ObjectCount nor Find sees it.
GameObject* Scene::CreatePrototype(std::string name, Transform* parent) {
    ObjectLifecycle::Scope making;
    ++ObjectLifecycle::created;
    auto o = std::make_unique<GameObject>(*this, std::move(name), true);
    GameObject* raw = o.get();
    prototypes_.push_back(std::move(o));
    raw->transform_.parent_ = parent && parent->gameObject().dormant() ? parent : nullptr;
    raw->transform_.SiblingList().push_back(&raw->transform_);
    return raw;
}

// Only the call that brings the depth back to 0 activates anything: with two nested batches, the
// first EndBatch goes from 2 to 1 and returns.
void Scene::EndBatch() {
    if (--batchDepth_ > 0)
        return;
    ObjectLifecycle::Scope making;
    // Activation can create more objects (and batches); take the list as it stands.
    std::vector<Component*> pending;
    // The swap leaves batchPending_ empty, so a batch opened inside an Awake fills a fresh list
    // and not the one being walked.
    pending.swap(batchPending_);
    for (Component* c : pending)
        if (!c->destroyed_)
            Activate(c);
}

void Scene::Register(Component* c) {
    ++liveComponents_;
    if (batchDepth_ > 0)
        batchPending_.push_back(c);
    else
        Activate(c);
}

// order_ is drawn here and is the key in the call lists, so per-frame calls follow the order of
// activation; within a batch that is the order of registration.
void Scene::Activate(Component* c) {
    c->live_ = true;
    c->order_ = ++nextOrder_;
    startPending_.push_back(c);
    UpdateActiveState(c);
}

// Compares the wanted state with activeAndEnabled_ and calls a hook only on a change, so repeated
// calls do nothing. Awake depends on the object alone: a disabled component on a shown object
// still gets its Awake, but no OnEnable.
void Scene::UpdateActiveState(Component* c) {
    if (!c->live_ || c->destroyed_)
        return;
    GameObject& o = *c->owner_;
    bool objectActive = o.activeInHierarchy();
    if (objectActive && !c->awoken_) {
        // Set before the call, so an Awake that leads back here does not run a second time.
        c->awoken_ = true;
        c->Awake();
        if (c->destroyed_)
            return;
        // Awake may have hidden the object, so the state is read again.
        objectActive = o.activeInHierarchy();
    }
    const bool want = objectActive && c->enabled_ && !o.destroyed_;
    if (want == c->activeAndEnabled_)
        return;
    // Stored before the hook, so a hook that toggles the component again is compared with the new
    // state.
    c->activeAndEnabled_ = want;
    startsDue_ |= want && !c->started_;
    // Without a Start behind it the component stays unlisted, so its Update can't come before its
    // Start.
    SetListed(c, want && c->started_);
    if (want)
        c->OnEnable();
    else
        c->OnDisable();
}

// listed_ guards against adding or removing twice. Only lists whose bit is in hooks_ are touched,
// and order_ must stay the same while listed, because Remove is given the same key as Add.
void Scene::SetListed(Component* c, bool listed) {
    if (c->listed_ == listed)
        return;
    c->listed_ = listed;
    auto apply = [&](DispatchList& list, std::uint32_t hook) {
        if (!(c->hooks_ & hook))
            return;
        if (listed)
            list.Add(c, c->order_);
        else
            list.Remove(c, c->order_);
    };
    apply(updaters_, Component::kUpdate);
    apply(lateUpdaters_, Component::kLateUpdate);
    apply(fixedUpdaters_, Component::kFixedUpdate);
}

void Scene::RunFixedUpdates() {
    fixedUpdaters_.ForEach([](Component* c) { c->FixedUpdate(); });
}

void Scene::RunStarts() {
    // Only components made (or first shown) since the last frame are waiting for their Start, and
    // the ones still inactive need no look until something shows them.
    if (!startsDue_)
        return;
    startsDue_ = false; // a Start below that shows an earlier waiting component sets it again
    ObjectLifecycle::Scope making;
    std::size_t w = 0;
    // Walked by index with the size read each turn, because a Start can create components that are
    // appended here; those already active get their Start in this same pass.
    for (std::size_t i = 0; i < startPending_.size(); ++i) {
        Component* c = startPending_[i];
        if (c->destroyed_)
            continue;
        if (c->activeAndEnabled_) {
            // Set before Start, so a component that switches itself off and on inside it is listed
            // again by UpdateActiveState.
            c->started_ = true;
            c->Start();
            if (c->activeAndEnabled_ && !c->destroyed_)
                SetListed(c, true);
            continue;
        }
        // Keeps the inactive ones packed at the front: of A shown, B hidden and C shown, A and C
        // start and B moves to place 0.
        startPending_[w++] = c;
    }
    startPending_.resize(w);
}

void Scene::RunUpdates() {
    updaters_.ForEach([](Component* c) { c->Update(); });
}

void Scene::RunLateUpdates() {
    lateUpdaters_.ForEach([](Component* c) { c->LateUpdate(); });
}

void Scene::RequestDestroy(GameObject* object, float delay) {
    if (!object || object->destroyed_ || object->dormant())
        return;
    ObjectLifecycle::Scope destroying;
    if (delay > 0.0f) {
        // pendingDestroy_ stays unset, so an immediate request can still overtake this one. The
        // life token is kept because the object may be freed before the delay is over.
        delayedDestroys_.push_back({object, object->Life(), Time::timeAsDouble() + delay});
        return;
    }
    if (object->pendingDestroy_)
        return;
    object->pendingDestroy_ = true;
    destroyQueue_.push_back(object);
}

// A component that is not live yet, such as one waiting in a batch, is not queued.
// DestroyComponentNow can therefore lower the component count without asking.
void Scene::RequestDestroy(Component* component) {
    if (!component || component->destroyed_ || component->pendingDestroy_ || !component->live_)
        return;
    ObjectLifecycle::Scope destroying;
    component->pendingDestroy_ = true;
    componentDestroyQueue_.push_back(component);
}

// The token is tested before the pointer is used, so entries of objects that died earlier just
// drop out. The slack of 1e-6 absorbs rounding in the clock: a request due at 2.0 is carried out
// at 1.9999995.
void Scene::RunDueDelayedDestroys(double now) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < delayedDestroys_.size(); ++i) {
        Delayed d = delayedDestroys_[i];
        if (!d.life->alive)
            continue;
        if (now + 1e-6 >= d.due) {
            RequestDestroy(d.object, 0.0f);
            continue;
        }
        delayedDestroys_[w++] = d;
    }
    delayedDestroys_.resize(w);
}

void Scene::MarkSubtree(GameObject* o) {
    o->pendingDestroy_ = true;
    for (Transform* c : o->transform_.children())
        MarkSubtree(&c->gameObject());
}

void Scene::DestroyMarked(GameObject* root) {
    if (root->destroyed_)
        return;
    // Whole subtree: first every OnDisable, then every OnDestroy, parents before children.
    std::vector<GameObject*> subtree;
    // Children are pushed in reverse so that the first is popped first: P with children A and B
    // gives P, A, B.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->destroyed_)
            continue;
        // The whole subtree is flagged before the first hook runs, so a hook finds none of it
        // alive, and a request to destroy part of it again is ignored.
        o->destroyed_ = true;
        o->pendingDestroy_ = true;
        subtree.push_back(o);
        destroyedSinceSweep_.push_back(o);
        const auto& kids = o->transform_.children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back(&(*it)->gameObject());
    }
    for (GameObject* o : subtree)
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            // Fetched by index, so a hook that changes components_ leaves no dangling iterator.
            Component* c = o->components_[i].get();
            if (c->activeAndEnabled_) {
                c->activeAndEnabled_ = false;
                SetListed(c, false);
                c->OnDisable();
            }
        }
    RoutineScheduler& routines = engine_->routines();
    for (GameObject* o : subtree) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->destroyed_)
                continue;
            c->destroyed_ = true;
            if (c->live_)
                --liveComponents_;
            // A component that never had its Awake gets no OnDestroy either.
            if (c->awoken_)
                c->OnDestroy();
            // After OnDestroy, so that routines started in that hook are stopped too.
            routines.StopAllOwnedBy(c);
        }
        --liveObjects_;
        ++ObjectLifecycle::destroyed;
    }
    listsDirty_ = true;
    objectsDirty_ = true;
}

void Scene::DestroyComponentNow(Component* c) {
    if (c->destroyed_)
        return;
    if (c->activeAndEnabled_) {
        c->activeAndEnabled_ = false;
        SetListed(c, false);
        c->OnDisable();
    }
    c->destroyed_ = true;
    --liveComponents_;
    if (c->awoken_)
        c->OnDestroy();
    engine_->routines().StopAllOwnedBy(c);
    lostComponentSinceSweep_.push_back(&c->gameObject());
    listsDirty_ = true;
}

void Scene::CompactLists() {
    // The call lists dropped destroyed components when they were disabled.
    auto gone = [](Component* c) { return c->destroyed_; };
    std::erase_if(startPending_, gone);
    std::erase_if(batchPending_, gone);
}

void Scene::ProcessDestructions() {
    if (destroyQueue_.empty() && componentDestroyQueue_.empty() && !listsDirty_)
        return;
    ObjectLifecycle::Scope destroying;
    std::vector<GameObject*> objects;
    std::vector<Component*> components;
    // Hooks can request further destruction; looping until both queues are empty carries those
    // requests out in the same call. The swaps let them append to an emptied queue.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        objects.clear();
        components.clear();
        objects.swap(destroyQueue_);
        components.swap(componentDestroyQueue_);
        // Objects go first: their components are then flagged as destroyed, and
        // DestroyComponentNow skips them. Nothing is freed yet, so the pointers still hold.
        for (GameObject* o : objects)
            DestroyMarked(o);
        for (Component* c : components)
            DestroyComponentNow(c);
    }
    if (!listsDirty_)
        return;
    // Must come before the components are freed below, since the test reads destroyed_ through the
    // pointer.
    CompactLists();
    listsDirty_ = false;
    // Remove destroyed components from surviving objects, then free destroyed objects.
    for (GameObject* o : lostComponentSinceSweep_)
        if (!o->destroyed_)
            std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
    lostComponentSinceSweep_.clear();
    if (!objectsDirty_)
        return;
    objectsDirty_ = false;
    // Each sibling list that lost members is swept once, so tearing down many objects under one
    // parent (or many roots) costs one pass, not one search of the list per object.
    bool rootsLost = false;
    std::vector<Transform*> parentsLost;
    sweptPlaces_.clear();
    for (GameObject* o : destroyedSinceSweep_) {
        Transform* parent = o->transform_.parent_;
        if (!parent) {
            rootsLost = true;
        } else if (!parent->gameObject().destroyed_ && !parent->childrenSwept_) {
            // Marks the parent as noted, so 500 destroyed children enter it once; the sweep below
            // clears the mark.
            parent->childrenSwept_ = true;
            parentsLost.push_back(parent);
        }
        // The list holds no gaps between sweeps and is in creation order, so a destroyed object
        // is found by its order (prototypes are not in it).
        const auto it = std::lower_bound(
            objects_.begin(), objects_.end(), o->sceneOrder_,
            [](const std::unique_ptr<GameObject>& x, std::uint64_t order) { return x->sceneOrder_ < order; });
        if (it != objects_.end() && it->get() == o)
            sweptPlaces_.push_back(static_cast<std::size_t>(it - objects_.begin()));
    }
    destroyedSinceSweep_.clear();
    const auto gone = [](const Transform* t) { return t->gameObject().destroyed_; };
    // Sibling lists are swept while the destroyed objects still exist, because the test goes
    // through each transform to its object.
    if (rootsLost)
        std::erase_if(roots_, gone);
    for (Transform* parent : parentsLost) {
        std::erase_if(parent->children_, gone);
        parent->childrenSwept_ = false;
    }
    if (sweptPlaces_.empty())
        return;
    // Destroyed objects are freed in creation order; the gaps they leave are closed from the
    // first one on (mostly near the end: the newest objects go first).
    std::sort(sweptPlaces_.begin(), sweptPlaces_.end());
    for (std::size_t i : sweptPlaces_)
        objects_[i].reset();
    std::size_t kept = sweptPlaces_.front();
    // With a, b, c, d and places 1 and 3 freed, kept starts at 1, c moves to place 1 and the list
    // shrinks to two, still in creation order.
    for (std::size_t i = kept; i < objects_.size(); ++i)
        if (objects_[i])
            objects_[kept++] = std::move(objects_[i]);
    objects_.resize(kept);
}

// Only roots are asked whether they persist; their descendants share their fate. All delayed
// requests are forgotten, also those for objects that stay.
void Scene::UnloadForSceneChange() {
    std::vector<Transform*> roots = roots_;
    for (Transform* t : roots)
        if (!t->gameObject().persistent())
            RequestDestroy(&t->gameObject(), 0.0f);
    ProcessDestructions();
    delayedDestroys_.clear();
    prototypeRoots_.clear();
    prototypes_.clear();
}

// Unlike UnloadForSceneChange, this takes the persistent roots as well.
void Scene::DestroyEverything() {
    std::vector<Transform*> roots = roots_;
    for (Transform* t : roots)
        RequestDestroy(&t->gameObject(), 0.0f);
    ProcessDestructions();
    delayedDestroys_.clear();
    prototypeRoots_.clear();
    prototypes_.clear();
}

// Of several objects with the name, the oldest is returned. One that is merely queued for
// destruction is still found, since destroyed_ is set when the queue is processed.
GameObject* Scene::Find(std::string_view name) const {
    for (auto& o : objects_)
        if (o && !o->destroyed_ && o->name == name)
            return o.get();
    return nullptr;
}

} // namespace Platform
