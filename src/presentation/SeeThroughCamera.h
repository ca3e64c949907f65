#pragma once
// Keeps the player's object visible: a few times a second a ray from the camera towards it
// makes every building whose floors it meets translucent, and a building turns opaque again at
// the first check at which the ray meets none of its floors. The ray writes into a buffer made
// once, so a check allocates nothing.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/physics/Physics.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Gameplay::MapBase::Buildings {
class Building;
}

namespace CameraBase {

class SeeThroughCamera : public Platform::Component {
public:
    static constexpr int maxHits = 10;

    // Names of the physics layers the ray can meet (the scene's layer names).
    std::vector<std::string> seeThroughLayerMask;
    Platform::Ref<Platform::GameObject> player;
    int checksPerSecond = 10;
    float maxRaycastDistance = 20.0f;

    // Results of the latest ray (an empty entry has no collider); made on the first frame.
    const std::vector<Platform::RaycastHit>& Hits() const { return hits; }
    // Buildings this camera has made translucent and not yet opaque again, each once.
    const std::vector<Platform::Ref<Gameplay::MapBase::Buildings::Building>>& FadedBuildings() const {
        return fadedBuildings;
    }

    // Makes the buffers and starts the checks; the first check runs at once.
    void Start() override;

private:
    Platform::Routine CheckForObjects();
    void Check();
    void FadeObjectsNoLongerBeingHit();
    void ClearHits();
    bool IsStillHit(const Gameplay::MapBase::Buildings::Building& building) const;

    std::vector<Platform::RaycastHit> hits;
    std::vector<Platform::Ref<Gameplay::MapBase::Buildings::Building>> fadedBuildings;
    std::uint32_t layerMask_ = 0;
};

} // namespace CameraBase
