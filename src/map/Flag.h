#pragma once
// The flag a building plants on its roof in the colour of the contestant that painted the roof
// last. It falls onto the roof with an eased motion, shows its landing effect, calls back, and is
// destroyed when a newer flag has landed.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Vec3.h"
#include "platform/render/MeshRenderer.h"

#include <functional>
#include <vector>

class Flag : public Platform::Component {
public:
    std::vector<Platform::Ref<Platform::MeshRenderer>> gfxs; // parts that take the owner's colour
    Platform::Ref<Platform::GameObject> anim;                // landing effect, hidden until landing

    void Prepare(int contestantIndex);
    // Starts FallTo on this flag.
    void Fall(Platform::Vec3 targetPos, float delay, float duration, std::function<void()> callback);
    void Captured();

    // Eased blend from `from` to `to`; t is clamped to [0, 1].
    static float SmoothStep(float from, float to, float t);

private:
    Platform::Routine FallTo(Platform::Vec3 targetPos, float delay, float duration,
                             std::function<void()> callback);
};
