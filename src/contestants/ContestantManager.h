#pragma once
// The roster: every contestant of the scene, element k being contestant k (0 the player, then
// the opponents). It publishes itself, sizes the map score on its first frame and activates
// every contestant when the match starts.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

namespace Platform {
class DataCheck;
}

namespace Gameplay::ContestantBase {

class Contestant;

class ContestantManager : public Platform::Component {
public:
    static inline Platform::Ref<ContestantManager> instance;

    std::vector<Platform::Ref<Contestant>> contestans;

    void Awake() override;
    void Start() override;
    // Activate on every contestant, in roster order.
    void ActivateContestants();

    // Scene-data rule, run before the scene is created: the roster invariant above (each
    // contestant once, in index order) and colours for every contestant of it.
    static bool CheckRoster(const ContestantManager& roster, Platform::DataCheck& check);
};

} // namespace Gameplay::ContestantBase
