/*
 * Fills a roof with copies of the follower template, set out in a pattern picked by the size of
 * the crowd. CreateNeutralRagdolls asks GetCreationPositions for the places, makes one copy per
 * place and hands back references to their ragdoll components. The template comes from the shared
 * prefab library, whose instance has to be set before the first call.
 */
#include "map/RagdollCreator.h"

#include "libraries/PrefabLibrary.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "ragdolls/FollowerRagdoll.h"

#include <algorithm>

namespace Gameplay::MapBase::Buildings {

std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>>
RagdollCreator::CreateNeutralRagdolls(Platform::Transform& topFloor, int count) {
    neutralRagdollCount = count;
    // Counts of 1 to 5 get exactly that many places; any other count gets all nine, so 7 uses the
    // first seven of the grid, 12 makes 9 copies, and 0 or less makes none.
    const std::vector<Platform::Vec3> positions = GetCreationPositions(count);
    // The pattern has at most 9 places; a larger crowd is cut to them rather than read past.
    const int made = std::min(count, static_cast<int>(positions.size()));
    const Platform::GameObject& original = Libraries::PrefabLibrary::instance->followerRagdoll->gameObject();
    std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>> ragdolls;
    for (int i = 0; i < made; ++i) {
        Platform::GameObject* copy = Platform::Instantiate(original, &topFloor);
        copy->transform().SetLocalPosition(positions[static_cast<std::size_t>(i)]);
        auto* ragdoll = copy->GetComponent<RagdollBase::FollowerRagdoll>();
        ragdoll->ReserveForPlay();
        ragdolls.emplace_back(ragdoll);
    }
    return ragdolls;
}

std::vector<Platform::Vec3> RagdollCreator::GetCreationPositions(int count) const {
    switch (count) {
    case 1:
        return {{0, 1, 0}};
    case 2:
        return {{-0.5f, 1, 0}, {0.5f, 1, 0}};
    case 3:
        return {{-0.33f, 1, -0.33f}, {0.33f, 1, -0.33f}, {0, 1, 0.33f}};
    case 4:
        return {{-0.5f, 1, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 1, -0.5f}, {-0.5f, 1, -0.5f}};
    case 5:
        return {{-0.5f, 1, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 1, -0.5f}, {-0.5f, 1, -0.5f}, {0, 1, 0}};
    default:
        return {ragdollSpawnLocalPositions.begin(), ragdollSpawnLocalPositions.end()};
    }
}

} // namespace Gameplay::MapBase::Buildings

TT_COMPONENT(Gameplay::MapBase::Buildings::RagdollCreator) {
    using Gameplay::MapBase::Buildings::RagdollCreator;
    type.Field("neutralRagdollCount", &RagdollCreator::neutralRagdollCount, 0, 64);
    // CreateNeutralRagdolls reaches straight through the library to the template, so the data has
    // to provide it.
    type.Check([](const RagdollCreator& r, Platform::DataCheck& check) {
        return Libraries::PrefabLibrary::CheckProvides(
            r, [](const Libraries::PrefabLibrary& l) { return bool(l.followerRagdoll); }, "followerRagdoll",
            check);
    });
}
