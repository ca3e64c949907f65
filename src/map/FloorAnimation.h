#pragma once
// The capture effect that plays on a floor when paint lands. Its own animation calls
// OnAnimEnd when it has played; that hands the colour back to the floor and removes the effect.
#include "platform/core/Component.h"
#include "platform/core/InlineFunction.h"
#include "platform/core/Ref.h"
#include "platform/core/Rgba8.h"
#include "platform/render/MeshRenderer.h"

#include <functional>

namespace Gameplay::MapBase::Buildings {

class FloorAnimation : public Platform::Component {
public:
    Platform::Ref<Platform::MeshRenderer> meshRenderer;

    // Colours the effect's own material and keeps what to run when it ends.
    void Prepare(Platform::Rgba8 color, float luminocity, Platform::InlineFunction<void(), 48> callback);
    // Called by the effect's animation at its end (an animation event).
    void OnAnimEnd();

private:
    Platform::InlineFunction<void(), 48> onAnimEnd;
};

} // namespace Gameplay::MapBase::Buildings
