#pragma once
// The bubble that shows how much paint the player's contestant carries, floating near a
// followed object of the scene.
//
// For now it shows the count. Later work adds the follow step that every frame eases the bubble
// towards the screen projection of the followed point.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Vec3.h"
#include "platform/render/Camera.h"
#include "platform/ui/Ui.h"

class AmmoBubble : public Platform::Component {
public:
    Platform::Ref<Platform::Text> countText;
    Platform::Ref<Platform::Camera> cam;
    Platform::Vec3 offset{};
    Platform::Ref<Platform::GameObject> target;

    // Shows ammoCount as a plain decimal integer.
    void UpdateCount(int ammoCount);
    void SetTarget(Platform::GameObject* target);
    // The count shown last.
    int Count() const { return count_; }

private:
    int count_ = 0;
};
