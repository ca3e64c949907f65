#pragma once
// The bubble that shows how much paint the player's contestant carries, floating near a
// followed object of the scene (the player's crowd).
//
// Every frame the bubble closes a fraction of its distance to the screen projection of the
// followed point (the target's position plus `offset`): the fraction is the frame's time step
// clamped to [0, 1], so it trails the crowd smoothly, stands still while game time is paused,
// and lands right on the point after a frame of a second or more. The bubble is a screen-space
// object: its position is in pixels from the lower-left corner (x, y) and distance from the
// camera (z).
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
    // World-space offset added to the followed object's position.
    Platform::Vec3 offset{};
    // The object followed; only its position is read. None: the bubble stays where it is.
    Platform::Ref<Platform::GameObject> target;

    // Shows ammoCount as a plain decimal integer.
    void UpdateCount(int ammoCount);
    void SetTarget(Platform::GameObject* target);
    // The count shown last.
    int Count() const { return count_; }

    // The follow step.
    void Update() override;
    // One follow step of `step` seconds (Update passes the frame's time step).
    void Follow(float step);

private:
    int count_ = 0;
};
