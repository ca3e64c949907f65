#pragma once
// The templates the game copies at run time. Publishes itself when created; creates nothing.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

class Flag;

namespace Platform {
class DataCheck;
}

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

    // Scene-data rule, run before the scene is created: each template that is set carries the
    // component its users look for.
    static bool CheckTemplates(const PrefabLibrary& library, Platform::DataCheck& check);
    // For the users that copy a template from the registry without asking: the scene has a
    // registry and the template `field` (which `isSet` tests) is set in it.
    static bool CheckProvides(const Platform::Component& user, bool (*isSet)(const PrefabLibrary&),
                              const char* field, Platform::DataCheck& check);
};

} // namespace Libraries
