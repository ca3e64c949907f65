#pragma once
// A short trail behind a flying paint bullet: a row of shrinking balls in the bullet's colour
// laid back along its flight, so a throw reads as a streak from the hand to the floor even where
// the bullet itself is only a few pixels. The balls are children of the bullet (hidden with it in
// the hand, gone with it at the hit) and have no colliders: the flight is the bullet's alone.
//
// Scene data (type "Feedback::BulletTrail", on the bullet template): bullet, points (the balls'
// renderers, nearest first), spacing (metres between balls), shrink (each ball's size as a share of
// the one before), colorBoost (added to each channel of the colour, so the trail reads lighter
// than the bullet).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Rgba8.h"
#include "platform/core/Vec3.h"
#include "platform/render/MeshRenderer.h"

#include <vector>

namespace Gameplay::Shooting {
class PaintBullet;
}

namespace Feedback {

class BulletTrail : public Platform::Component {
public:
    Platform::Ref<Gameplay::Shooting::PaintBullet> bullet;
    std::vector<Platform::Ref<Platform::MeshRenderer>> points;
    float spacing = 0.45f;
    float shrink = 0.78f;
    float colorBoost = 0.12f;

    // Tints the balls; called while the bullet is made, with its contestant's bullet colour.
    void SetColor(Platform::Rgba8 color);

    // Lays the balls back along the flight once the bullet flies.
    void Update() override;

private:
    bool flying_ = false;
    Platform::Vec3 release_{};
};

} // namespace Feedback
