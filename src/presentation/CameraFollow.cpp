#include "presentation/CameraFollow.h"

#include "platform/core/FieldCodec.h"

namespace CameraBase {

void CameraFollow::Start() {
    if (target)
        offset = transform().position() - target->transform().position();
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
