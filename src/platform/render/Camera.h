#pragma once
// A perspective camera looking along its object's forward (+z), y up.
// Scene data (type "Camera"): fieldOfView (vertical, degrees, 60), nearClipPlane (0.3),
// farClipPlane (1000), backgroundColor (RgbaF, a bright sky), fogDistance (0 = no fog: else the
// distance at which geometry has faded fully into the background colour), designAspect (0 = off:
// else the width / height the field of view is chosen for; on a wider screen the vertical field
// narrows (with the fourth root of the aspect ratio) so the map fills the width instead of a
// wide band of empty ground).
// Screen coordinates are pixels from the lower-left corner of the drawable, whose size is
// Input::ScreenSize() (the window loop keeps it up to date).
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"
#include "platform/render/Mat4.h"

#include <cstdint>
#include <vector>

namespace Platform {

struct Ray {
    Vec3 origin;
    Vec3 direction; // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    RgbaF backgroundColor{0.56f, 0.80f, 0.98f, 1};
    float fogDistance = 0;
    float designAspect = 0;
    // A camera kept at a fixed offset from a moving object (set by the game's follow code) is
    // drawn moving with that object's drawn pose between physics steps, so the view moves on
    // every drawn frame; its Transform, which game code reads, stays where the code put it.
    Ref<GameObject> drawnWith;

    // The scene's main camera: the first active one whose object is tagged "MainCamera",
    // else the first active camera; null when none.
    static Camera* Main();
    static const std::vector<Camera*>& All();

    Vec2 pixelSize() const;
    float aspect() const;
    // The vertical field of view in degrees that is drawn with: fieldOfView, narrowed on screens
    // wider than designAspect.
    float EffectiveFieldOfView() const;
    static float EffectiveFieldOfView(float fieldOfView, float designAspect, float aspect);
    // World to camera: x right, y up, z forward (distance along the view direction).
    Mat4 WorldToCameraMatrix() const;
    // World to the GL view space (right-handed, looking down -z).
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;
    Mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

    // x, y: pixels from the lower-left corner; z: distance in front of the camera along its
    // view direction (negative behind it).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // The ray from the camera through a screen point (pixels from the lower-left corner).
    Ray ScreenPointToRay(Vec2 screen) const;
    Ray ScreenPointToRay(Vec3 screen) const { return ScreenPointToRay(Vec2{screen.x, screen.y}); }

    void OnEnable() override;
    void OnDisable() override;

private:
    std::size_t listIndex_ = static_cast<std::size_t>(-1);
    // WorldToCameraMatrix of the Transform's world version `viewVersion_` (0: none yet): the
    // screen placements of a frame ask for it several times for one pose.
    mutable std::uint64_t viewVersion_ = 0;
    mutable Mat4 view_{};
};

} // namespace Platform
