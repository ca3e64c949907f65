#pragma once
// One capturable building: a stack of floors with a roof on top, a shooting area around it, a
// small neutral crowd waiting on the roof and, once the roof has been painted, a flag in the
// colour of its last painter. Whoever paints the roof captures the building; the first to do so
// also receives the neutral crowd.
#include "map/BuildingFader.h"
#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"

#include <memory>
#include <vector>

class Flag;

namespace Gameplay::RagdollBase {
class FollowerRagdoll;
}

namespace Gameplay::MapBase::Buildings {

class Floor;
class BuildingCreator;
class RagdollCreator;

class Building : public Platform::Component {
public:
    Platform::Ref<Floor> groundFloor;
    Platform::Ref<Floor> topFloor;
    Platform::Ref<BuildingCreator> buildingCreator;
    Platform::Ref<RagdollCreator> ragdollCreator;
    Platform::Ref<Platform::SphereCollider> shootingAreaCollider;
    float shootingRange = 0;
    Platform::Ref<Platform::GameObject> shootingAreaCircle;
    float fadeAlpha = 0.5f;

    Building();
    ~Building() override;

    // All floors, ground floor first, roof last.
    const std::vector<Platform::Ref<Floor>>& Floors() const { return floors_; }
    bool IsFaded() const { return isFaded_; }

    // Start-up, once, on the map's first frame.
    void Initialize();
    // Floors whose claim is not this contestant, in the order of Floors.
    std::vector<Platform::Ref<Floor>> GetAvailableFloors(int contestantIndex) const;
    // The same into `out` (cleared first), which keeps its capacity.
    void GetAvailableFloors(int contestantIndex, std::vector<Platform::Ref<Floor>>& out) const;
    int GetAvailableFloorCount(int contestantIndex) const;
    // The roof was painted by the contestant: tell the tutorial, plant a new flag.
    void OnBuildingCaptured(int contestantIndex);
    int GetFloorCount() const;
    void FadeOut();
    void FadeIn();
    void FadeFloorAnimation(std::shared_ptr<Platform::Material> material);
    bool HasNeutralRagdoll() const { return !neutralRagdolls.empty(); }
    // Characters waiting on the roof for the first capture.
    std::size_t NeutralRagdollCount() const { return neutralRagdolls.size(); }

    // For inspection: the flag standing on the roof now, and the fader (none before Initialize).
    Flag* CurrentFlag() const;
    const BuildingFader* Fader() const { return buildingFader.get(); }

    // Radius around the roof's centre, in world units, of the circle that holds every floor
    // (after Initialize); released characters jump clear of it.
    float FootprintRadius() const;

private:
    void ReleaseRagdolls(int contestantIndex);
    void CreateFlag(int contestantIndex);
    void SetNewFlag(Flag* newflag);

    std::vector<Platform::Ref<Floor>> floors_;
    bool isFaded_ = false;
    std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>> neutralRagdolls;
    std::unique_ptr<BuildingFader> buildingFader;
    Platform::Ref<Flag> flag;
    Platform::Callback<int>::Id releaseSubscription_ = 0;
};

} // namespace Gameplay::MapBase::Buildings
