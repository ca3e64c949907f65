#pragma once
// The roster: every contestant of the scene, element k being contestant k (0 the player, then
// the opponents). It publishes itself, sizes the map score on its first frame and activates
// every contestant when the match starts.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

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
};

} // namespace Gameplay::ContestantBase
