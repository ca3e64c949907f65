#pragma once
// The on-screen joystick: a floating stick. A press (touch or mouse) that begins in the lower
// part of the screen and not on a control places the stick's base there; while the press is
// held the axes follow the pointer's offset from that point, reaching ±1 at `radius` units; the
// release centres the stick. The keyboard (W A S D and the arrows), a gamepad's left stick and a
// driver (an autopilot) add to it; each axis is clamped to [-1, 1]. Game code reads only
// Horizontal() and Vertical().
//
// The UI module updates every shown joystick in the input step, so the axes are current for
// every Update of the frame. Radius and sizes are in the units of the canvas the joystick sits
// under (without one: 1080 units across the screen's shorter side).
#include "platform/core/Component.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Vec2.h"

#include <vector>

namespace Platform {

class Draw2D;

class Joystick : public Component {
public:
    // A press may place the stick only below this fraction of the screen's height.
    float activeAreaTop = 0.6f;
    // Offset (units) at which an axis reads 1.
    float radius = 130.0f;
    // Stick deflections under this fraction of the radius read 0.
    float deadZone = 0.08f;
    bool useKeyboard = true;
    bool useGamepad = true;
    RgbaF baseColor{1, 1, 1, 0.35f};
    RgbaF knobColor{1, 1, 1, 0.9f};

    float Horizontal() const { return Axes().x; }
    float Vertical() const { return Axes().y; }
    // Both axes, each in [-1, 1].
    Vec2 Axes() const;
    // The on-screen stick alone (magnitude at most 1) and whether it is held.
    Vec2 StickValue() const { return stick_; }
    bool IsHeld() const { return held_; }
    Vec2 Origin() const { return origin_; }

    // Extra input from a driver (the autopilot), added like a gamepad; cleared with {0, 0}.
    void SetDriverInput(Vec2 value) { driver_ = value; }

    // Reads the pointer for this frame; `pressTakenByUi`: the interface took this frame's press.
    void ReadPointer(bool pressTakenByUi);
    // Pixels per unit for this joystick.
    float PixelsPerUnit() const;
    void Draw(Draw2D& draw) const;

    // Shown and enabled joysticks, in the order they were enabled.
    static const std::vector<Joystick*>& Enabled();

    void OnEnable() override;
    void OnDisable() override;

private:
    Vec2 origin_{};
    Vec2 pointer_{};
    Vec2 stick_{};
    Vec2 driver_{};
    bool held_ = false;
};

} // namespace Platform
