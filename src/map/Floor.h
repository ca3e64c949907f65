#pragma once
// One floor of a building, the unit of capture. It keeps two owners: the claim (contestantIndex),
// which throwers set to reserve the floor before their paint arrives, and the shown owner
// (coloredContestanIndex), which changes only when paint lands. -1 means no owner.
#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Vec3.h"
#include "platform/render/MeshRenderer.h"

#include <vector>

namespace Gameplay::MapBase::Buildings {

class Building;
class FloorAnimation;

class Floor : public Platform::Component {
public:
    // Raised every time paint lands on any floor: (shown owner before the hit, painter).
    static inline Platform::Callback<int, int> onFloorCaptured;
    // Raised every time paint lands on this floor, with the painter.
    Platform::Callback<int> onAmmoHit;

    int contestantIndex = -1;
    int coloredContestanIndex = -1;

    Platform::Ref<Platform::GameObject> scaleParent;
    std::vector<Platform::Ref<Platform::GameObject>> faces;
    Platform::Ref<Platform::MeshRenderer> meshRenderer;
    Platform::Ref<FloorAnimation> animationPrefab;

    static constexpr float coloredLuminocity = 0.4f;

    // The building that owns this floor (none until the building prepares it).
    Buildings::Building* Building() const { return building_.Get(); }

    void Prepare(Buildings::Building& building);
    void CaptureFloor(int ammoContestantIndex);
    void AbortCaptureFloor();
    void OnAmmoHit(int ammoContestantIndex);
    // Starts a capture effect in the floor colour of the claim (never -1 here).
    void ColorizeFloor();
    // World position of the face nearest to pos; on a tie the earlier face wins.
    Platform::Vec3 GetClosestFacePositon(Platform::Vec3 pos) const;

private:
    void FloorAnimationCallback(Platform::RgbaF floorColor);

    Platform::Ref<Buildings::Building> building_;
};

} // namespace Gameplay::MapBase::Buildings
