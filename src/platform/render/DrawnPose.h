#pragma once
// Where the renderer draws what moves with rigid bodies. Physics steps at a fixed step while
// frames are drawn at the display's rate, so a frame usually falls between two steps: a body
// is drawn at its pose interpolated between the start and the end of the latest physics step,
// by the fraction of a step that the frame lies past it (Time::fixedStepFraction), and
// everything under the body (a character's meshes, backpack, crown, shadow) moves with it.
// Drawing lags the simulation by at most one step and moves on every frame.
//
// Game code, triggers and reports see the physics poses in the Transforms; only drawing reads
// these shifts, so a seeded run simulates the same with or without a window.
#include "platform/core/Quat.h"
#include "platform/core/Vec3.h"
#include "platform/render/Mat4.h"

namespace Platform {

class Transform;

// A rigid move from where the simulation has a body to where it is drawn:
// x -> rotation * (x - from) + to.
struct DrawnShift {
    Vec3 from{}, to{};
    Quat rotation{};
    bool identity = true;

    Vec3 Apply(Vec3 p) const { return identity ? p : rotation * (p - from) + to; }
    Mat4 Apply(const Mat4& model) const {
        if (identity)
            return model;
        return Mat4::Translation(to) * Mat4::Rotation(rotation) * Mat4::Translation(Vec3{} - from) * model;
    }
};

// The shift of the nearest rigid body at or above `t`, drawn `fraction` of a step past the
// latest physics step. Identity when there is no such body, when it did not take part in the
// latest step (new, disabled, or the simulation is not stepping) or when that step left it where
// it was.
DrawnShift DrawnShiftOf(const Transform& t, float fraction);

} // namespace Platform
