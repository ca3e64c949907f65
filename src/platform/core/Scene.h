#pragma once
// The live world: owns every game object, keeps the components that need per-frame calls in
// creation order, and carries out destruction at the end of the frame. Template prototypes
// (dormant objects that copies are made from) are kept apart and never called.
#include "platform/core/DispatchList.h"
#include "platform/core/GameObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

class Engine;

class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return *engine_; }
    const std::string& name() const { return name_; }

    // A new, shown, empty object under `parent` (none: a root).
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // A dormant object for a template prototype.
    GameObject* CreatePrototype(std::string name, Transform* parent = nullptr);

    // Objects made inside a batch get their Awake / OnEnable calls when the outermost batch
    // ends, in creation order, so fields can be filled in first (scene loading, copies).
    void BeginBatch() { ++batchDepth_; }
    void EndBatch();

    void RequestDestroy(GameObject* object, float delay);
    void RequestDestroy(Component* component);

    const std::vector<Transform*>& roots() const { return roots_; }
    std::size_t ObjectCount() const { return liveObjects_; }
    std::size_t ComponentCount() const { return liveComponents_; }
    // First live root-level or nested object with this name (slow; for tools and tests).
    GameObject* Find(std::string_view name) const;
    template <class T> T* FindObjectOfType() const {
        for (auto& o : objects_)
            if (o && !o->IsPendingDestroy())
                if (T* t = o->GetComponent<T>())
                    return t;
        return nullptr;
    }

    // Frame steps, called by Engine::Tick.
    void RunFixedUpdates();
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void RunDueDelayedDestroys(double now);
    void ProcessDestructions();
    // Destroys every object that does not survive scene loads, and all prototypes.
    void UnloadForSceneChange();
    void DestroyEverything();

private:
    friend class GameObject;
    friend class Transform;
    friend class Component;
    friend class Engine;
    friend class SceneLoader;

    void Register(Component* c);
    void Activate(Component* c);
    void UpdateActiveState(Component* c);
    // Puts a component into, or takes it out of, the per-frame call lists it needs.
    void SetListed(Component* c, bool listed);
    void MarkSubtree(GameObject* o);
    void DestroyMarked(GameObject* o);
    void DestroyComponentNow(Component* c);
    void CompactLists();
    std::unique_ptr<GameObject> TakeOwnership(GameObject* o);

    Engine* engine_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;    // creation order; null after destruction
    std::vector<std::unique_ptr<GameObject>> prototypes_; // dormant
    std::vector<Transform*> roots_;
    std::vector<Transform*> prototypeRoots_;
    DispatchList updaters_, lateUpdaters_, fixedUpdaters_;
    // Components made (or first shown) that have not had their Start; those still inactive wait
    // here until they are shown. startsDue_: one of them became active and enabled since the last
    // pass, so the next RunStarts must look (without it the list is not walked at all).
    std::vector<Component*> startPending_;
    std::uint64_t nextOrder_ = 0;
    std::vector<Component*> batchPending_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    // Since the last sweep: objects destroyed, and objects that lost a component of their own
    // (so a sweep looks at these, not at every object of the scene).
    std::vector<GameObject*> destroyedSinceSweep_;
    std::vector<GameObject*> lostComponentSinceSweep_;
    std::vector<std::size_t> sweptPlaces_; // the sweep's places of destroyed objects in objects_
    std::uint64_t nextObjectOrder_ = 1;
    struct Delayed {
        GameObject* object;
        std::shared_ptr<LifeToken> life;
        double due;
    };
    std::vector<Delayed> delayedDestroys_;
    std::size_t liveObjects_ = 0;
    std::size_t liveComponents_ = 0;
    int batchDepth_ = 0;
    bool listsDirty_ = false;
    bool objectsDirty_ = false;
    bool startsDue_ = false;
};

} // namespace Platform
