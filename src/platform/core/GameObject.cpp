/*
 * Keeps an object's components in step with its active state and hands lifetime requests on. A
 * change in effective visibility runs down the tree and asks the scene to update each component,
 * and a new component is registered with the scene once attached. Dormant objects skip both.
 * Copying goes to the Engine, destruction to the owning Scene.
 */
#include "platform/core/GameObject.h"

#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace Platform {

// transform_ is built before activeSelf_ and dormant_ are set, so Transform's constructor must not
// read them through the reference it gets.
GameObject::GameObject(Scene& scene, std::string name_, bool dormant)
    : name(std::move(name_)), scene_(&scene), transform_(*this), dormant_(dormant) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_)
            return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active)
        return;
    // Under a hidden parent both answers are false, so only the flag changes and nobody is told.
    const bool before = activeInHierarchy();
    activeSelf_ = active;
    if (before != activeInHierarchy())
        OnHierarchyActiveChanged();
}

void GameObject::OnHierarchyActiveChanged() {
    if (dormant_)
        return;
    // Components may add components or children while being told; walk by index.
    for (std::size_t i = 0; i < components_.size(); ++i)
        scene_->UpdateActiveState(components_[i].get());
    const auto& kids = transform_.children();
    // A child switched off itself stays inactive either way, so its whole branch is skipped.
    for (std::size_t i = 0; i < kids.size(); ++i)
        if (kids[i]->gameObject().activeSelf_)
            kids[i]->gameObject().OnHierarchyActiveChanged();
}

void GameObject::AttachComponent(std::unique_ptr<Component> c, std::uint32_t hooks,
                                 const ComponentType* type) {
    Component* raw = c.get();
    // The owner, hooks and type must be set before Register, which receives the component ready
    // for use.
    raw->owner_ = this;
    raw->hooks_ = hooks;
    raw->type_ = type;
    componentHooks_ |= hooks;
    components_.push_back(std::move(c));
    if (dormant_)
        return;
    scene_->Register(raw);
}

Component* GameObject::AddComponent(const ComponentType& type) {
    ObjectLifecycle::Scope making;
    std::unique_ptr<Component> c = type.Create();
    Component* raw = c.get();
    AttachComponent(std::move(c), type.Hooks(), &type);
    return raw;
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    // Null position and rotation keep the original's local pose.
    return Engine::Current().Copy(original, parent, nullptr, nullptr);
}

GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    return Engine::Current().Copy(original, parent, &position, &rotation);
}

void Destroy(GameObject* object, float delay) {
    if (object)
        object->scene().RequestDestroy(object, delay);
}

void Destroy(Component* component) {
    if (component)
        component->gameObject().scene().RequestDestroy(component);
}

} // namespace Platform
