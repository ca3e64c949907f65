/*
 * Blends pointer, keyboard, gamepad and driver input into two axes, and draws the stick.
 * ReadPointer stores the pointer's part in stick_; Axes adds the other sources to it anew on each
 * call, so a key counts at once. PixelsPerUnit gives both ReadPointer and Draw the same reach,
 * which makes the drawn knob match the value read. OnEnable and OnDisable maintain the list behind
 * Enabled.
 */
#include "platform/ui/Joystick.h"

#include "platform/core/ComponentType.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/render/Draw2D.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiModule.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {
std::vector<Joystick*>& EnabledSticks() {
    static std::vector<Joystick*> list;
    return list;
}

float ClampAxis(float v) {
    // Clamping alone would let NaN through, as its comparisons are all false; infinities also
    // become 0, not 1.
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}
} // namespace

const std::vector<Joystick*>& Joystick::Enabled() {
    return EnabledSticks();
}

void Joystick::OnEnable() {
    auto& list = EnabledSticks();
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
}

void Joystick::OnDisable() {
    std::erase(EnabledSticks(), this);
    // Axes reads stick_ even without a new ReadPointer, so a stick disabled mid-press has to be
    // centred here.
    held_ = false;
    stick_ = {};
}

float Joystick::PixelsPerUnit() const {
    const Vec2 screen = UiModule::ScreenSize();
    if (const Canvas* c = gameObject().GetComponentInParent<Canvas>())
        return Canvas::ComputeScaleFactor(screen, c->referenceResolution, c->MatchFor(screen));
    const float shorter = std::min(screen.x, screen.y);
    return shorter > 0 ? shorter / 1080.0f : 1.0f;
}

void Joystick::ReadPointer(bool pressTakenByUi) {
    const Vec2 screen = UiModule::ScreenSize();
    const Vec2 p = Input::PointerPosition();
    if (Input::PointerPressedThisFrame() && !pressTakenByUi && p.x >= 0 && p.x <= screen.x && p.y >= 0 &&
        p.y <= activeAreaTop * screen.y) {
        // Position and UI ownership matter only on the press frame; later the pointer may leave
        // the area and still steer.
        held_ = true;
        origin_ = p;
    }
    if (!Input::PointerHeld())
        held_ = false;
    if (!held_) {
        stick_ = {};
        return;
    }
    pointer_ = p;
    const float reach = radius * PixelsPerUnit();
    // In screen pixels: radius 130 at scale 0.5 gives a reach of 65, so a pointer 26 pixels away
    // reads 0.4.
    Vec2 d = reach > 0 ? (pointer_ - origin_) / reach : Vec2{};
    const float m = d.Magnitude();
    // The dead zone cuts without rescaling: 0.07 reads 0, while 0.08 reads 0.08. Beyond the reach
    // only the length is cut to 1, so the direction stays.
    if (!std::isfinite(m) || m < deadZone)
        d = {};
    else if (m > 1)
        d = d / m;
    stick_ = d;
}

Vec2 Joystick::Axes() const {
    Vec2 v = stick_;
    const UiModule* ui = UiModule::Current();
    // While text input is wanted, letters such as W and A belong to the field and must not steer.
    if (useKeyboard && !(ui && ui->TextInputWanted())) {
        const auto held = [](Key a, Key b) { return Input::KeyHeld(a) || Input::KeyHeld(b); };
        v.x += (held(Key::D, Key::Right) ? 1.0f : 0.0f) - (held(Key::A, Key::Left) ? 1.0f : 0.0f);
        v.y += (held(Key::W, Key::Up) ? 1.0f : 0.0f) - (held(Key::S, Key::Down) ? 1.0f : 0.0f);
    }
    if (useGamepad) {
        const Vec2 g = Input::GamepadStick();
        v.x += std::isfinite(g.x) ? g.x : 0.0f;
        v.y += std::isfinite(g.y) ? g.y : 0.0f;
    }
    v.x += std::isfinite(driver_.x) ? driver_.x : 0.0f;
    v.y += std::isfinite(driver_.y) ? driver_.y : 0.0f;
    // The clamp is per axis, so W and D together give (1, 1), which is longer than 1.
    return {ClampAxis(v.x), ClampAxis(v.y)};
}

void Joystick::Draw(Draw2D& draw) const {
    const float reach = radius * PixelsPerUnit();
    const float base = reach * 2.0f;
    draw.DrawIcon("joystick-base", {origin_.x - reach, origin_.y - reach, base, base}, baseColor);
    const float knob = reach * 0.9f;
    const Vec2 c = origin_ + stick_ * reach;
    draw.DrawIcon("joystick-knob", {c.x - knob * 0.5f, c.y - knob * 0.5f, knob, knob}, knobColor);
}

} // namespace Platform

TT_COMPONENT(Platform::Joystick) {
    using Platform::Joystick;
    type.Field("activeAreaTop", &Joystick::activeAreaTop, 0, 1);
    type.FieldAtLeast("radius", &Joystick::radius, 1);
    type.Field("deadZone", &Joystick::deadZone, 0, 1);
    type.Field("useKeyboard", &Joystick::useKeyboard);
    type.Field("useGamepad", &Joystick::useGamepad);
    type.Field("baseColor", &Joystick::baseColor);
    type.Field("knobColor", &Joystick::knobColor);
}
