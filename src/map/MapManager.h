#pragma once
// The map-wide score: floors per contestant and their share of all floors. Initialises every
// building on its first frame and listens to the game-wide floor notice while enabled.
#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

namespace Gameplay::MapBase {

namespace Buildings {
class Building;
}

class MapManager : public Platform::Component {
public:
    static inline Platform::Ref<MapManager> instance;
    // Raised after every floor notice; static, so listeners subscribe while enabled.
    static inline Platform::Callback<> OnPercentagesUpdated;

    std::vector<int> floorCountsByContestantIndex;
    std::vector<Platform::Ref<Buildings::Building>> buildings;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void Initialize(int contestantCount);
    // The contestant's floors divided by all floors of the map.
    float GetPercentage(int contestantIndex) const;
    int TotalFloorCount() const { return totalFloorCount; }

private:
    void OnFloorCaptured(int oldOwner, int newOwner);

    int totalFloorCount = 0;
};

} // namespace Gameplay::MapBase
