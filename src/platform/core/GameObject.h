#pragma once
// A named object of a scene: tag, layer, shown/hidden state, a transform and its components.
// The scene owns every game object; an object owns its components. Create objects through
// Scene::CreateObject or Instantiate, remove them with Destroy.
#include "platform/core/Component.h"
#include "platform/core/ObjectLifecycle.h"
#include "platform/core/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Platform {

class Scene;

// The declared type of a component class, or null when the class was never declared.
const ComponentType* FindComponentTypeFor(const std::type_info& cls);

class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name, bool dormant);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    // The layer (0..31) the object's colliders sit on; a change is told to the watchers of its
    // Transform (see TransformWatcher).
    int layer() const { return layer_; }
    void SetLayer(int layer) {
        layer_ = layer;
        transform_.TellWatchers();
    }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Shows or hides the object; components below it get OnEnable / OnDisable.
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    // Template prototypes are dormant: their components exist but are never called.
    bool dormant() const { return dormant_; }
    // Keeps this root object (and its children) alive across scene loads.
    void DontDestroyOnLoad() { persistent_ = true; }
    bool persistent() const { return persistent_; }

    template <class T> T* AddComponent() {
        ObjectLifecycle::Scope making;
        auto c = std::make_unique<T>();
        T* raw = c.get();
        AttachComponent(std::move(c), Component::HookMaskOf<T>(), FindComponentTypeFor(typeid(T)));
        return raw;
    }
    // Creates a component of a registered type.
    Component* AddComponent(const ComponentType& type);

    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = As<T>(c.get()))
                    return t;
        return nullptr;
    }
    template <class T> void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = As<T>(c.get()))
                    out.push_back(t);
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy())
            return nullptr;
        if (T* t = GetComponent<T>())
            return t;
        for (Transform* c : transform_.children())
            if (T* t = c->gameObject().GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy())
            return;
        GetComponents<T>(out);
        for (Transform* c : transform_.children())
            c->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T> T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>())
                return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    // A component as T, or null. A final T is matched by its exact type, far cheaper than a
    // dynamic_cast (the interface asks each of its objects for several types every frame).
    template <class T> static T* As(Component* c) {
        if constexpr (std::is_final_v<T>)
            return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
        else
            return dynamic_cast<T*>(c);
    }

    friend class Transform;
    friend class Scene;
    friend class Component;

    void AttachComponent(std::unique_ptr<Component> c, std::uint32_t hooks, const ComponentType* type);
    // Brings every component below this object in line with the hierarchy's active state.
    void OnHierarchyActiveChanged();

    Scene* scene_;
    int layer_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool dormant_;
    bool persistent_ = false;
    bool destroyed_ = false; // its destruction has been carried out this frame
    // Place in the scene's list of objects, which is in creation order (0 for prototypes).
    std::uint64_t sceneOrder_ = 0;
};

// Inline here, where GameObject is complete: it is called millions of times a match.
inline Transform& Component::transform() const {
    return owner_->transform();
}

template <class T> T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

// Copies `original` (a template prototype or a live object) with all its children and
// components, under `parent` (none: a root) keeping the original's local pose. References between
// parts of the copied tree point at the copy's own parts; references outside it stay.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
// The same, placed at a world position and rotation.
GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T& originalComponent, Vec3 position, Quat rotation, Transform* parent = nullptr) {
    GameObject* copy = Instantiate(originalComponent.gameObject(), position, rotation, parent);
    return copy ? copy->GetComponent<T>() : nullptr;
}
// Destroys an object (with its children) at the end of this frame, or after `delay` seconds of game time.
void Destroy(GameObject* object, float delay = 0.0f);
// Removes one component at the end of this frame.
void Destroy(Component* component);

} // namespace Platform
