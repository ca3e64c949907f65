#include "platform/render/Camera.h"

#include <cmath>

#include "platform/core/FieldCodec.h"
#include "platform/core/Input.h"
#include "platform/render/ComponentList.h"

namespace Platform {

namespace {
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> list;
    return list;
}
// Camera frame (x right, y up, z forward) to GL view space (z backwards).
Mat4 FlipZ() {
    return Mat4::Scale({1, 1, -1});
}
} // namespace

Camera* Camera::Main() {
    Camera* first = nullptr;
    for (Camera* c : Cameras()) {
        if (c->gameObject().CompareTag("MainCamera"))
            return c;
        if (!first)
            first = c;
    }
    return first;
}

const std::vector<Camera*>& Camera::All() {
    return Cameras();
}

Vec2 Camera::pixelSize() const {
    const Vec2 s = Input::ScreenSize();
    return {s.x > 0 ? s.x : 1.0f, s.y > 0 ? s.y : 1.0f};
}

float Camera::EffectiveFieldOfView() const {
    return EffectiveFieldOfView(fieldOfView, designAspect, aspect());
}

float Camera::EffectiveFieldOfView(float fov, float design, float aspect) {
    if (!(design > 0.0f) || !(aspect > design))
        return fov;
    // The half-angle tangent shrinks with the fourth root of the aspect ratio: at 16:9 against
    // 9:16 the view spans a little under twice the design's width and three quarters of its
    // height, so the map fills the width and the crowd still sees what lies ahead of it.
    constexpr float kDegToHalfRad = 3.14159265358979f / 360.0f;
    const float t = std::tan(fov * kDegToHalfRad) * std::sqrt(std::sqrt(design / aspect));
    return std::atan(t) / kDegToHalfRad;
}

float Camera::aspect() const {
    const Vec2 s = pixelSize();
    return s.x / s.y;
}

Mat4 Camera::WorldToCameraMatrix() const {
    const Transform& t = transform();
    const std::uint64_t version = t.worldVersion();
    if (version != viewVersion_) {
        // Cameras are not scaled: only the pose counts.
        view_ = Mat4::TRS(t.position(), t.rotation(), {1, 1, 1}).Inverse();
        viewVersion_ = version;
    }
    return view_;
}

Mat4 Camera::ViewMatrix() const {
    return FlipZ() * WorldToCameraMatrix();
}

Mat4 Camera::ProjectionMatrix() const {
    return Mat4::Perspective(EffectiveFieldOfView(), aspect(), nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 local = WorldToCameraMatrix().TransformPoint(world);
    const Vec4 clip = ViewProjection() * Vec4{world.x, world.y, world.z, 1};
    const Vec2 size = pixelSize();
    const float w = clip.w != 0 ? clip.w : 1e-6f;
    return {(clip.x / w * 0.5f + 0.5f) * size.x, (clip.y / w * 0.5f + 0.5f) * size.y, local.z};
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    const Vec2 size = pixelSize();
    const float nx = screen.x / size.x * 2 - 1, ny = screen.y / size.y * 2 - 1;
    const float tanHalf = std::tan(EffectiveFieldOfView() * 3.14159265358979f / 360.0f);
    const Vec3 localDir = Vec3{nx * tanHalf * aspect(), ny * tanHalf, 1}.Normalized();
    const Transform& t = transform();
    return {t.position(), t.rotation() * localDir};
}

void Camera::OnEnable() {
    ListAdd(Cameras(), this, listIndex_);
}

void Camera::OnDisable() {
    ListRemove(Cameras(), listIndex_, [](Camera* c) -> std::size_t& { return c->listIndex_; });
}

} // namespace Platform

TT_COMPONENT(Platform::Camera) {
    using C = Platform::Camera;
    type.Field("fieldOfView", &C::fieldOfView, 1, 179);
    type.Field("designAspect", &C::designAspect, 0, 10);
    type.Field("nearClipPlane", &C::nearClipPlane, 0.001f, 1e6f);
    type.Field("farClipPlane", &C::farClipPlane, 0.01f, 1e7f);
    type.Field("backgroundColor", &C::backgroundColor);
    type.FieldAtLeast("fogDistance", &C::fogDistance, 0);
}
