#include "map/Floor.h"

#include "feedback/FloatingTexts.h"
#include "feedback/GameSounds.h"
#include "libraries/ColorLibrary.h"
#include "map/Building.h"
#include "map/FloorAnimation.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/ObjectLifecycle.h"

namespace Gameplay::MapBase::Buildings {

void Floor::Prepare(Buildings::Building& building) {
    building_ = &building;
    // The floor is recoloured and faded during play through its own material instance: it is
    // made now, with the building, with room for the see-through keyword.
    if (meshRenderer)
        meshRenderer->material()->ReserveKeywords(1);
}

void Floor::CaptureFloor(int ammoContestantIndex) {
    contestantIndex = ammoContestantIndex;
}

void Floor::AbortCaptureFloor() {
    contestantIndex = coloredContestanIndex;
}

void Floor::OnAmmoHit(int ammoContestantIndex) {
    contestantIndex = ammoContestantIndex;
    ColorizeFloor();
    // On a roof this is where the building counts as captured, before the map score hears of it.
    if (!onAmmoHit.Empty())
        onAmmoHit(contestantIndex);
    if (!onFloorCaptured.Empty())
        onFloorCaptured(coloredContestanIndex, ammoContestantIndex);
    if (coloredContestanIndex != ammoContestantIndex) {
        Feedback::GameSounds::FloorCaptured(ammoContestantIndex, transform().position());
        Feedback::FloatingTexts::FloorCaptured(ammoContestantIndex, transform().position());
    }
    coloredContestanIndex = contestantIndex;
}

void Floor::ColorizeFloor() {
    const Platform::Rgba8 floorColor =
        Libraries::ColorLibrary::instance->GetColorDataByContestantIndex(contestantIndex).floorColor;
    // Making a copy and setting it up (its material instance is made on first use) is object
    // creation; allocation measurements count it apart.
    Platform::ObjectLifecycle::Scope making;
    Platform::GameObject* copy =
        Platform::Instantiate(animationPrefab->gameObject(), &scaleParent->transform());
    auto* animation = copy->GetComponent<FloorAnimation>();
    // The colour is fixed now: of several effects playing at once, the last to end decides.
    const Platform::RgbaF endColor = Platform::RgbaF::From(floorColor);
    Platform::Ref<Floor> self(this);
    animation->Prepare(floorColor, coloredLuminocity, [self, endColor] {
        if (self)
            self->FloorAnimationCallback(endColor);
    });
    // An effect that starts on a see-through building is see-through too.
    if (Buildings::Building* b = Building(); b && b->IsFaded())
        b->FadeFloorAnimation(animation->meshRenderer->material());
}

void Floor::FloorAnimationCallback(Platform::RgbaF floorColor) {
    if (Buildings::Building* b = Building(); b && b->IsFaded())
        floorColor.a = b->fadeAlpha;
    const auto& material = meshRenderer->material();
    material->SetColor(floorColor);
    material->SetFloat("_Lumin", coloredLuminocity);
}

Platform::Vec3 Floor::GetClosestFacePositon(Platform::Vec3 pos) const {
    Platform::Vec3 best = faces[0]->transform().position();
    float bestDistance = (best - pos).SqrMagnitude();
    for (std::size_t i = 1; i < faces.size(); ++i) {
        const Platform::Vec3 p = faces[i]->transform().position();
        const float d = (p - pos).SqrMagnitude();
        if (d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace Gameplay::MapBase::Buildings

TT_COMPONENT(Gameplay::MapBase::Buildings::Floor) {
    using Gameplay::MapBase::Buildings::Floor;
    type.Field("scaleParent", &Floor::scaleParent);
    type.Field("faces", &Floor::faces);
    type.Field("meshRenderer", &Floor::meshRenderer);
    type.Field("animationPrefab", &Floor::animationPrefab);
}
