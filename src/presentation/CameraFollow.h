#pragma once
// Keeps the camera at the placement the scene gave it relative to a followed object: the offset
// is taken on the first frame, and after every frame's updates the camera moves with the object,
// without turning and without smoothing.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Vec3.h"

namespace CameraBase {

class CameraFollow : public Platform::Component {
public:
    Platform::Ref<Platform::GameObject> target;
    // Camera position minus target position, captured on the first frame.
    Platform::Vec3 offset{};

    void Start() override;
    // Late, so the target has already moved this frame.
    void LateUpdate() override;
};

} // namespace CameraBase
