#include "presentation/CameraFollow.h"

#include "platform/core/FieldCodec.h"
#include "platform/render/Camera.h"

namespace CameraBase {

void CameraFollow::Start() {
    if (target)
        offset = transform().position() - target->transform().position();
    // The view is drawn following the target's drawn pose between physics steps.
    if (auto* camera = GetComponent<Platform::Camera>())
        camera->drawnWith = target;
}

void CameraFollow::LateUpdate() {
    if (target)
        transform().SetPosition(target->transform().position() + offset);
}

} // namespace CameraBase

TT_COMPONENT(CameraBase::CameraFollow) {
    type.Field("target", &CameraBase::CameraFollow::target);
    type.Field("offset", &CameraBase::CameraFollow::offset);
}
