/*
 * Passes a component's requests on to its scene, engine and routine scheduler. Starting work needs
 * an owner that is not dormant, while stopping routines goes through the current scheduler and
 * needs no owner.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace Platform {

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Without an owner, or with a dormant one, only the flag changes and the scene is not told.
    if (owner_ && !owner_->dormant())
        owner_->scene().UpdateActiveState(this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // The caller gets an empty handle and the routine never runs.
    if (destroyed_ || !owner_ || owner_->dormant())
        return {};
    return owner_->scene().engine().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    if (RoutineScheduler* s = RoutineScheduler::Current())
        s->Stop(handle);
    handle = {};
}

void Component::StopAllRoutines() {
    if (RoutineScheduler* s = RoutineScheduler::Current())
        s->StopAllOwnedBy(this);
}

void Component::Invoke(std::function<void()> fn, float seconds) {
    if (destroyed_ || !owner_ || owner_->dormant())
        return;
    owner_->scene().engine().InvokeLater(*this, std::move(fn), seconds);
}

} // namespace Platform
