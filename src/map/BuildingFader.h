#pragma once
// Switches the materials of one building's floors between opaque and half-transparent, and takes
// in the materials of capture effects that start while the building is see-through. A plain
// object owned by its building; it shares ownership of the materials it fades, so an effect's
// material stays valid here after the effect is gone.
#include "platform/render/Material.h"

#include <memory>
#include <optional>
#include <vector>

namespace Gameplay::MapBase::Buildings {

class Building;

class BuildingFader {
public:
    // Made with the building, after its floors: the list's room is taken now, so that the
    // first fade during play gathers it without taking memory.
    explicit BuildingFader(const Building& building);

    void FadeOut();
    void FadeIn();
    void AddMaterialToFadeOut(std::shared_ptr<Platform::Material> material);

    // For inspection: how many materials fade with the building (0 before the first fade).
    std::size_t MaterialCount() const { return materials ? materials->size() : 0; }
    bool HasGatheredMaterials() const { return materials.has_value(); }

private:
    void GetMaterials();
    static void FadeMaterialOut(Platform::Material& material);
    static void FadeMaterialIn(Platform::Material& material);

    // The floors' own materials, ground floor first, then effects' materials in order of arrival;
    // absent until the first fade.
    std::optional<std::vector<std::shared_ptr<Platform::Material>>> materials;
    const Building* const building;
    // Storage for `materials` until the first fade: room for every floor and for the capture
    // effects that usually start while the building is see-through (more grow the list).
    std::vector<std::shared_ptr<Platform::Material>> room_;
};

} // namespace Gameplay::MapBase::Buildings
