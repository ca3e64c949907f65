#pragma once
// What the autopilot can see, found without a person's eyes: the shown and enabled components
// of a type in the scene, or on the screen. Both fill lists that keep their storage, so a scan a
// few times a second allocates nothing once the lists have grown.
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/UiModule.h"

#include <vector>

namespace Autopilot {

// The shown and enabled components of type T in the scene. One list a type, refilled each call:
// it holds until the next call for the same type.
template <class T> const std::vector<T*>& ShownInScene() {
    static std::vector<T*> found;
    found.clear();
    Platform::Engine* engine = Platform::Engine::TryCurrent();
    if (!engine)
        return found;
    for (Platform::Transform* root : engine->scene().roots())
        if (root->gameObject().activeSelf())
            root->gameObject().GetComponentsInChildren<T>(found, false);
    std::erase_if(found, [](T* t) { return !t->isActiveAndEnabled(); });
    return found;
}

// Components of type T on screen: those of the interface's layout (every shown object below an
// enabled canvas), which is far smaller than the scene. Without an interface module the scene
// is walked.
template <class T> void ShownOnScreen(std::vector<T*>& found) {
    found.clear();
    Platform::UiModule* ui = Platform::UiModule::Current();
    if (!ui) {
        found = ShownInScene<T>();
        return;
    }
    ui->Layout(); // the node list is only valid right after a layout
    for (const Platform::UiModule::Node& n : ui->nodes())
        if (T* t = n.object->GetComponent<T>(); t && t->isActiveAndEnabled())
            found.push_back(t);
}

} // namespace Autopilot
