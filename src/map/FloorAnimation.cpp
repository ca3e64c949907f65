/*
 * Shows the new colour on a temporary effect, then runs a stored callback and removes itself.
 */
#include "map/FloorAnimation.h"

#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"

namespace Gameplay::MapBase::Buildings {

void FloorAnimation::Prepare(Platform::Rgba8 color, float luminocity,
                             Platform::InlineFunction<void(), 48> callback) {
    const auto& material = meshRenderer->material();
    material->SetColor(Platform::RgbaF::From(color));
    material->SetFloat("_Lumin", luminocity);
    onAnimEnd = std::move(callback);
}

void FloorAnimation::OnAnimEnd() {
    // The callback comes before the destruction, so the floor has its final colour by the time the
    // effect goes.
    if (onAnimEnd)
        onAnimEnd();
    Platform::Destroy(&gameObject());
}

} // namespace Gameplay::MapBase::Buildings

TT_COMPONENT(Gameplay::MapBase::Buildings::FloorAnimation) {
    using Gameplay::MapBase::Buildings::FloorAnimation;
    type.Field("meshRenderer", &FloorAnimation::meshRenderer);
    // Registered by name so that the animation event can reach it.
    type.Operation("OnAnimEnd", &FloorAnimation::OnAnimEnd);
}
