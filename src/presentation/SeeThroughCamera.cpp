/*
 * Fades out the buildings found between the camera and the player, and fades them back in once the
 * ray misses them. Start prepares the layer mask and the buffers, then launches a routine that
 * repeats Check at a fixed period. Each check casts the ray, fades newly met buildings, releases
 * those no longer met and empties the hit buffer, in that order.
 */
#include "presentation/SeeThroughCamera.h"

#include "map/Building.h"
#include "map/Floor.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Layers.h"
#include "platform/physics/Collider.h"

#include <algorithm>

namespace CameraBase {

using Gameplay::MapBase::Buildings::Building;
using Gameplay::MapBase::Buildings::Floor;

namespace {

// The building of the floor on the hit's object, if any.
Building* BuildingOf(const Platform::RaycastHit& hit) {
    if (!hit.collider)
        return nullptr;
    const Floor* floor = hit.collider->gameObject().GetComponent<Floor>();
    return floor ? floor->Building() : nullptr;
}

} // namespace

void SeeThroughCamera::Start() {
    layerMask_ = 0;
    for (const std::string& name : seeThroughLayerMask) {
        const int layer = Platform::Layers::NameToLayer(name);
        // Names that resolve to no layer are skipped. Layers 3 and 5 together give the mask 8 + 32
        // = 40.
        if (layer >= 0)
            layerMask_ |= 1u << layer;
    }
    // Sized before the routine starts, because the ray writes straight into this storage and may
    // fill up to maxHits entries.
    hits.assign(maxHits, Platform::RaycastHit{});
    fadedBuildings.clear();
    // Room for the buildings of the last check and of this one together, so appending never
    // allocates.
    fadedBuildings.reserve(2 * maxHits);
    StartRoutine(CheckForObjects());
}

Platform::Routine SeeThroughCamera::CheckForObjects() {
    // Taken once: later changes of checksPerSecond do not apply.
    const float period = 1.0f / static_cast<float>(checksPerSecond);
    for (;;) {
        Check();
        co_await Platform::Seconds{period};
    }
}

void SeeThroughCamera::Check() {
    // Without a player the count stays 0, so every building still faded is brought back by the
    // pass below.
    int count = 0;
    if (player) {
        const Platform::Vec3 origin = transform().position();
        const Platform::Vec3 direction = player->transform().position() - origin;
        count = Platform::Physics::Raycast(origin, direction, maxRaycastDistance, hits.data(), maxHits,
                                           layerMask_);
    }
    for (int i = 0; i < count; ++i) {
        Building* building = BuildingOf(hits[static_cast<std::size_t>(i)]);
        if (!building)
            continue;
        // A ray can meet several floors of one building, and a building can stay in view over many
        // checks; FadeOut is called just once for each such spell.
        const bool listed = std::any_of(fadedBuildings.begin(), fadedBuildings.end(),
                                        [building](const auto& b) { return b.Get() == building; });
        if (!listed) {
            building->FadeOut();
            fadedBuildings.emplace_back(building);
        }
    }
    FadeObjectsNoLongerBeingHit();
    // IsStillHit scans the whole buffer, not just the entries of this ray. If a ray with 2 hits
    // followed one with 5, three leftovers would keep their buildings faded. Clearing must also
    // wait until the release pass has read the hits.
    ClearHits();
}

bool SeeThroughCamera::IsStillHit(const Building& building) const {
    return std::any_of(hits.begin(), hits.end(),
                       [&building](const Platform::RaycastHit& h) { return BuildingOf(h) == &building; });
}

void SeeThroughCamera::FadeObjectsNoLongerBeingHit() {
    std::erase_if(fadedBuildings, [this](const Platform::Ref<Building>& ref) {
        Building* building = ref.Get();
        if (!building)
            return true; // destroyed with its scene: nothing left to fade in
        if (IsStillHit(*building))
            return false;
        // Fading in and dropping the entry go together, so the next hit on this building fades it
        // out again.
        building->FadeIn();
        return true;
    });
}

void SeeThroughCamera::ClearHits() {
    std::fill(hits.begin(), hits.end(), Platform::RaycastHit{});
}

} // namespace CameraBase

TT_COMPONENT(CameraBase::SeeThroughCamera) {
    using CameraBase::SeeThroughCamera;
    type.Field("seeThroughLayerMask", &SeeThroughCamera::seeThroughLayerMask);
    type.Field("player", &SeeThroughCamera::player);
    type.FieldAtLeast("checksPerSecond", &SeeThroughCamera::checksPerSecond, 1);
    type.Field("maxRaycastDistance", &SeeThroughCamera::maxRaycastDistance, 0, 100000);
}
