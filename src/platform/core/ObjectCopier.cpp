// Engine::Copy: copies of templates and of live objects.
#include "platform/core/ComponentType.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectLifecycle.h"

#include <cstdio>
#include <unordered_map>

namespace Platform {

namespace {

// Maps each copied game object and component to its copy. Remap turns a reference inside the
// copied tree into one to the copy and leaves a reference to anything outside as it is.
struct CopyMap final : CopyContext {
    std::unordered_map<const Object*, Object*> map;
    Object* Remap(Object* original) const override {
        if (!original)
            return nullptr;
        auto it = map.find(original);
        return it == map.end() ? original : it->second;
    }
};

// Copies one node, then its children by recursion, filling map and pairs. Component fields are
// left for the caller, since Remap needs the whole map first.
GameObject* CopyNode(Scene& scene, const GameObject& source, Transform* parent, CopyMap& map,
                     std::vector<std::pair<const Component*, Component*>>& pairs) {
    GameObject* copy = scene.CreateObject(source.name, parent);
    map.map[&source] = copy;
    copy->tag = source.tag;
    copy->SetLayer(source.layer());
    const Transform& st = source.transform();
    copy->transform().SetLocalPosition(st.localPosition());
    copy->transform().SetLocalRotation(st.localRotation());
    copy->transform().SetLocalScale(st.localScale());
    for (const auto& c : source.components()) {
        if (c->IsPendingDestroy())
            continue;
        const ComponentType* type = c->type();
        // No map entry is made for it, so copied references to it keep pointing at the original.
        if (!type) {
            Log::Warning("copy of %s: a component of an undeclared type is left out", source.name.c_str());
            continue;
        }
        Component* made = copy->AddComponent(*type);
        made->SetEnabled(c->enabled());
        map.map[c.get()] = made;
        pairs.emplace_back(c.get(), made);
    }
    for (Transform* child : st.children())
        if (!child->gameObject().IsPendingDestroy())
            CopyNode(scene, child->gameObject(), &copy->transform(), map, pairs);
    if (!source.activeSelf())
        copy->SetActive(false);
    return copy;
}

} // namespace

GameObject* Engine::Copy(const GameObject& original, Transform* parent, const Vec3* position,
                         const Quat* rotation) {
    Scene& scene = *scene_;
    ObjectLifecycle::Scope making;
    scene.BeginBatch();
    CopyMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    GameObject* root = CopyNode(scene, original, parent, map, pairs);
    // A second pass: a field on the root may refer to a child copied later, and Remap would return
    // the original child if its copy were not yet in the map.
    for (auto& [source, target] : pairs)
        source->type()->CopyFields(*source, *target, map);
    // Replaces the local position copied from the original; null keeps it.
    if (position)
        root->transform().SetPosition(*position);
    if (rotation)
        root->transform().SetRotation(*rotation);
    scene.EndBatch();
    return root;
}

} // namespace Platform
