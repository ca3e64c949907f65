#pragma once
// The templates the game copies at run time. Publishes itself when created; creates nothing.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

class Flag;

namespace Gameplay::MapBase::Buildings {
class FloorAnimation;
}
namespace Gameplay::RagdollBase {
class FollowerRagdoll;
}

namespace Libraries {

class PrefabLibrary : public Platform::Component {
public:
    static inline Platform::Ref<PrefabLibrary> instance;

    // Pickups, bullets and leaderboard rows are plain object templates until their classes exist.
    Platform::Ref<Platform::GameObject> paintAmmoPrefab;
    Platform::Ref<Platform::GameObject> bullet;
    Platform::Ref<Gameplay::MapBase::Buildings::FloorAnimation> floorCaptureAnimation;
    Platform::Ref<Platform::GameObject> contestantRank;
    Platform::Ref<Gameplay::RagdollBase::FollowerRagdoll> followerRagdoll;
    Platform::Ref<Platform::GameObject> bulletExp;
    Platform::Ref<Flag> flag;

    void Awake() override;
};

} // namespace Libraries
