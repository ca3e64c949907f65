#include "feedback/CrowdOnTop.h"

#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectLifecycle.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "ragdolls/Ragdoll.h"

#include <vector>

namespace Feedback {

void CrowdOnTop::Update() {
    const auto* roster = Gameplay::ContestantBase::ContestantManager::instance.Get();
    if (!roster || roster->contestans.empty() || !roster->contestans[0])
        return;
    const auto& crowd = roster->contestans[0]->Ragdolls();
    if (crowd.size() <= raised_)
        return;
    // Characters only ever join, so the new ones are the tail of the list. Their renderers already
    // have material instances of their own (they wear the contestant's colour).
    Platform::ObjectLifecycle::Scope making;
    std::vector<Platform::MeshRenderer*> renderers;
    for (std::size_t i = raised_; i < crowd.size(); ++i) {
        if (!crowd[i])
            continue;
        renderers.clear();
        crowd[i]->gameObject().GetComponentsInChildren<Platform::MeshRenderer>(renderers, true);
        for (Platform::MeshRenderer* r : renderers)
            r->material()->SetRenderQueue(overlayQueue);
    }
    raised_ = crowd.size();
}

} // namespace Feedback

TT_COMPONENT(Feedback::CrowdOnTop) {
    type.Field("overlayQueue", &Feedback::CrowdOnTop::overlayQueue, Platform::Material::kFirstOverlayQueue,
               5000);
}
