#pragma once
// Base class of every behaviour on a game object. The engine calls the hooks below at fixed
// moments (see Engine::Tick for the frame order); components are called in creation order.
//   Awake        once, when the component is created on an active object (or when the object
//                first becomes active).
//   OnEnable     each time the component becomes active and enabled.
//   Start        once, on the component's first frame, before its first Update.
//   Update       every frame; LateUpdate after every frame's updates and routines.
//   FixedUpdate  every physics step, before the physics world steps.
//   OnDisable    each time it stops being active and enabled (also before destruction).
//   OnDestroy    once, when its object is destroyed.
//   OnTrigger*   a collider enters / stays in (every physics step) / leaves a trigger volume of
//                this object, or this object's trigger enters another's (physics module).
//   OnCollisionEnter  a solid contact begins (physics module).
// Hidden objects and disabled components get no calls but OnDisable / OnEnable.
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

#include <cstdint>
#include <functional>
#include <type_traits>

namespace Platform {

class GameObject;
class Transform;
class Collider;
struct Collision;
class ComponentType;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const; // defined in GameObject.h

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return activeAndEnabled_; }
    // The registered type; null only for components of unregistered classes (tests).
    const ComponentType* type() const { return type_; }

    template <class T> T* GetComponent() const;

    // Starts a routine owned by this component; its first stretch runs inside this call.
    RoutineHandle StartRoutine(Routine routine);
    // Stops the routine behind the handle (nothing happens if it has ended) and clears the handle.
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();
    // Calls fn after `seconds` of scaled game time, unless this component is destroyed first.
    void Invoke(std::function<void()> fn, float seconds);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}

    // Which per-frame and contact hooks a class overrides, so the engine only lists (and the
    // physics world only calls) components that need calls.
    enum Hook : std::uint32_t {
        kUpdate = 1,
        kLateUpdate = 2,
        kFixedUpdate = 4,
        kTriggerEnter = 8,
        kTriggerStay = 16,
        kTriggerExit = 32,
        kCollisionEnter = 64,
        kAllHooks = 127
    };
    template <class T> static constexpr std::uint32_t HookMaskOf() {
        std::uint32_t m = 0;
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>)
            m |= kUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
            m |= kLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
            m |= kFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)>)
            m |= kTriggerEnter;
        if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider&)>)
            m |= kTriggerStay;
        if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit), void (Component::*)(Collider&)>)
            m |= kTriggerExit;
        if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(const Collision&)>)
            m |= kCollisionEnter;
        return m;
    }
    // The hooks of HookMaskOf for this component's class (all of them when it is not known).
    std::uint32_t hooks() const { return hooks_; }

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;

    bool activeAndEnabled_ = false;
    bool started_ = false;
    bool enabled_ = true;
    bool awoken_ = false;
    bool destroyed_ = false;
    bool live_ = false;   // registered with a live scene (after its creation batch)
    bool listed_ = false; // in the scene's per-frame call lists
    std::uint32_t hooks_ = kAllHooks;
    std::uint64_t order_ = 0; // creation order in its scene
    GameObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
};

} // namespace Platform
