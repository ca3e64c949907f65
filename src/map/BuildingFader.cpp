/*
 * Keeps one list of shared materials and switches them all between blended and opaque drawing. The
 * first fade in either direction fills the list from the building's floors; later fades reuse it.
 * Materials of effects are appended and stay in the list, so they follow every later fade too.
 */
#include "map/BuildingFader.h"

#include "map/Building.h"
#include "map/Floor.h"

namespace Gameplay::MapBase::Buildings {

namespace {
// Spare places beyond the floors: a building of 5 floors reserves 21.
constexpr std::size_t kEffectRoom = 16;
} // namespace

BuildingFader::BuildingFader(const Building& building) : building(&building) {
    room_.reserve(building.Floors().size() + kEffectRoom);
}

void BuildingFader::GetMaterials() {
    // Moving the vector hands over its reserved storage, so the pushes below need no allocation.
    // This works once, which is why callers check that the list is absent.
    materials.emplace(std::move(room_));
    materials->clear();
    for (const auto& floor : building->Floors())
        materials->push_back(floor->meshRenderer->material());
}

void BuildingFader::FadeOut() {
    if (!materials)
        GetMaterials();
    for (const auto& m : *materials)
        FadeMaterialOut(*m);
}

void BuildingFader::FadeIn() {
    if (!materials)
        GetMaterials();
    for (const auto& m : *materials)
        FadeMaterialIn(*m);
}

void BuildingFader::AddMaterialToFadeOut(std::shared_ptr<Platform::Material> material) {
    // Only called while the building is faded, so the list exists; gather it anyway if not.
    if (!materials)
        GetMaterials();
    materials->push_back(material);
    // The building's own fade has already run, so the newcomer must be faded here.
    FadeMaterialOut(*material);
}

void BuildingFader::FadeMaterialOut(Platform::Material& material) {
    material.SetInt("_SrcBlend", 5);  // source alpha
    material.SetInt("_DstBlend", 10); // one minus source alpha
    material.SetInt("z_Write", 0);
    material.EnableKeyword("_ALPHABLEND_ON");
    // Blended surfaces have to be drawn after the opaque ones they let through.
    material.SetRenderQueue(Platform::Material::kTransparentQueue);
    Platform::RgbaF c = material.color();
    c.a = 0.5f;
    material.SetColor(c);
}

// Undoes each setting of FadeMaterialOut; a setting added to one belongs in the other.
void BuildingFader::FadeMaterialIn(Platform::Material& material) {
    Platform::RgbaF c = material.color();
    c.a = 1.0f;
    material.SetColor(c);
    material.SetInt("_SrcBlend", 1); // one
    material.SetInt("_DstBlend", 0); // zero
    material.SetInt("z_Write", 1);
    material.DisableKeyword("_ALPHABLEND_ON");
    material.SetRenderQueue(Platform::Material::kOpaqueQueue);
}

} // namespace Gameplay::MapBase::Buildings
