/*
 * Each update first works out whether a building is faded and, on a change, switches the renderers
 * already recorded in parts_. It then records the renderers of characters added to the list since
 * the last update. That order matters: newcomers are set from raised_, which must already hold
 * this frame's state.
 */
#include "feedback/CrowdOnTop.h"

#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "map/Building.h"
#include "map/MapManager.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectLifecycle.h"
#include "platform/render/Material.h"
#include "ragdolls/Ragdoll.h"

namespace Feedback {

void CrowdOnTop::Apply(const Part& part) const {
    if (part.renderer)
        part.renderer->material()->SetRenderQueue(raised_ ? overlayQueue : part.ownQueue);
}

void CrowdOnTop::Update() {
    const auto* roster = Gameplay::ContestantBase::ContestantManager::instance.Get();
    if (!roster || roster->contestans.empty() || !roster->contestans[0])
        return;
    bool faded = false;
    // Without a map nothing counts as faded, so raised characters go back to their own queues.
    if (const auto* map = Gameplay::MapBase::MapManager::instance.Get())
        for (const auto& b : map->buildings)
            faded = faded || (b && b->IsFaded());
    const bool changed = faded != raised_;
    raised_ = faded;
    // Queues are written on the change alone, not on each frame a building stays faded.
    if (changed)
        for (const Part& part : parts_)
            Apply(part);

    // Characters only ever join, so the new ones are the tail of the list. Their renderers already
    // have material instances of their own (they wear the contestant's colour).
    const auto& crowd = roster->contestans[0]->Ragdolls();
    if (crowd.size() <= known_)
        return;
    Platform::ObjectLifecycle::Scope making;
    std::vector<Platform::MeshRenderer*> renderers;
    for (std::size_t i = known_; i < crowd.size(); ++i) {
        if (!crowd[i])
            continue;
        renderers.clear();
        crowd[i]->gameObject().GetComponentsInChildren<Platform::MeshRenderer>(renderers, true);
        for (Platform::MeshRenderer* r : renderers) {
            // The queue is read before Apply can overwrite it; the other way round, a character
            // joining during a fade would keep the overlay queue as its own for good.
            parts_.push_back({r, r->material()->renderQueue()});
            Apply(parts_.back());
        }
    }
    known_ = crowd.size();
}

} // namespace Feedback

TT_COMPONENT(Feedback::CrowdOnTop) {
    type.Field("overlayQueue", &Feedback::CrowdOnTop::overlayQueue, Platform::Material::kFirstOverlayQueue,
               5000);
}
