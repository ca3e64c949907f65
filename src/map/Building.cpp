/*
 * Runs one building from its floors to its capture. Initialize makes the floors, puts a neutral
 * crowd on the roof and subscribes two handlers to the roof's hits; the fading calls and the roof
 * handlers rely on it having run. Every roof hit drops a new flag for the contestant who made it,
 * and the first one also hands over the crowd. The falling flag becomes the current one only when
 * it lands.
 */
#include "map/Building.h"

#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "feedback/GameSounds.h"
#include "libraries/PrefabLibrary.h"
#include "map/BuildingCreator.h"
#include "map/Flag.h"
#include "map/Floor.h"
#include "map/RagdollCreator.h"
#include "match/TutorialManager.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/ObjectLifecycle.h"
#include "platform/core/Trig.h"
#include "platform/physics/Collider.h"
#include "ragdolls/FollowerRagdoll.h"

#include <algorithm>
#include <cmath>

namespace Gameplay::MapBase::Buildings {

Building::Building() = default;
Building::~Building() = default;

// The floors must come first: the crowd's size is worked out from their number and the footprint
// from their colliders.
void Building::Initialize() {
    floors_ = buildingCreator->CreateFloors(*groundFloor, *topFloor);
    for (const auto& floor : floors_)
        floor->Prepare(*this);
    const int crowd = BuildingCreator::GetRagdollCount(static_cast<int>(floors_.size()));
    neutralRagdolls = ragdollCreator->CreateNeutralRagdolls(topFloor->transform(), crowd);
    const float footprint = FootprintRadius();
    for (const auto& ragdoll : neutralRagdolls)
        if (ragdoll)
            ragdoll->WaitOnRoof(topFloor->transform(), footprint);
    // The roof runs these in this order: capture first, then the one-time hand-over.
    Platform::Ref<Building> self(this);
    // The handlers hold a Ref and test it instead of using a bare this, so they do nothing once
    // the building is gone.
    topFloor->onAmmoHit.Subscribe([self](int c) {
        if (self)
            self->OnBuildingCaptured(c);
    });
    // Only this subscription's id is kept, because only the hand-over is ever cancelled.
    releaseSubscription_ = topFloor->onAmmoHit.Subscribe([self](int c) {
        if (self)
            self->ReleaseRagdolls(c);
    });
    // FadeOut, FadeIn and FadeFloorAnimation use the fader without testing it, so none of them may
    // be called before this point.
    buildingFader = std::make_unique<BuildingFader>(*this);
}

float Building::FootprintRadius() const {
    // The floors turn against each other, so the circle around the roof's centre through the
    // farthest corner of any floor holds the whole building.
    const Platform::Vec3 axis = topFloor ? topFloor->transform().position() : transform().position();
    float radius = 0.0f;
    for (const auto& floor : floors_) {
        // Floors without a box collider do not count; if no floor has one, the radius is 0.
        const auto* box = floor ? floor->gameObject().GetComponent<Platform::BoxCollider>() : nullptr;
        if (!box)
            continue;
        const Platform::Transform& t = floor->transform();
        const Platform::Vec3 s = t.lossyScale();
        const float halfX = 0.5f * std::fabs(box->size.x * s.x), halfZ = 0.5f * std::fabs(box->size.z * s.z);
        const Platform::Vec3 centre = t.TransformPoint(box->center);
        const float offset = Platform::Trig::Hypot(centre.x - axis.x, centre.z - axis.z);
        // Offset plus half diagonal reaches the farthest corner at any turn of the floor. A 6 by 8
        // box has half sides 3 and 4, so a half diagonal of 5; with its centre 1 off the axis it
        // needs a radius of 6.
        radius = std::max(radius, offset + Platform::Trig::Hypot(halfX, halfZ));
    }
    return radius;
}

std::vector<Platform::Ref<Floor>> Building::GetAvailableFloors(int contestantIndex) const {
    std::vector<Platform::Ref<Floor>> available;
    GetAvailableFloors(contestantIndex, available);
    return available;
}

// Empties out before filling it, so a caller can reuse one vector and spare the allocation. An
// index that owns no floor here gets all the floors.
void Building::GetAvailableFloors(int contestantIndex, std::vector<Platform::Ref<Floor>>& out) const {
    out.clear();
    for (const auto& floor : floors_)
        if (floor->contestantIndex != contestantIndex)
            out.push_back(floor);
}

// Counts by the same test as GetAvailableFloors without building a list; change the two together.
int Building::GetAvailableFloorCount(int contestantIndex) const {
    int count = 0;
    for (const auto& floor : floors_)
        if (floor->contestantIndex != contestantIndex)
            ++count;
    return count;
}

// Runs on every roof hit, also when the same contestant hits again. A scene without a tutorial
// just gets the flag.
void Building::OnBuildingCaptured(int contestantIndex) {
    if (Tutorial::TutorialManager* tutorial = Tutorial::TutorialManager::instance.Get())
        tutorial->OnBuildingCaptured();
    CreateFlag(contestantIndex);
}

// An index outside the roster gets no crowd: with four contestants, -1 and 4 are both passed over.
// The hand-over is spent all the same, since the list is cleared and the handler removed in either
// case.
void Building::ReleaseRagdolls(int contestantIndex) {
    if (auto* roster = ContestantBase::ContestantManager::instance.Get();
        roster && contestantIndex >= 0 &&
        static_cast<std::size_t>(contestantIndex) < roster->contestans.size())
        if (ContestantBase::Contestant* contestant =
                roster->contestans[static_cast<std::size_t>(contestantIndex)].Get())
            contestant->CaptureBuildingRagdolls(neutralRagdolls);
    // Cleared only after the contestant has been given the list, which is passed to it directly.
    neutralRagdolls.clear();
    // Only the first roof hit releases the crowd; unsubscribing from inside the call is safe.
    topFloor->onAmmoHit.Unsubscribe(releaseSubscription_);
}

void Building::CreateFlag(int contestantIndex) {
    // Making the flag and setting it up is object creation; allocation measurements count it apart.
    Platform::ObjectLifecycle::Scope making;
    // The registry and its flag are used untested; the check registered at the end of the file
    // refuses a scene that lacks either.
    const Platform::GameObject& original = Libraries::PrefabLibrary::instance->flag->gameObject();
    Platform::GameObject* copy = Platform::Instantiate(original, &topFloor->transform());
    copy->transform().SetLocalPosition({0, 13, 0});
    Flag* newflag = copy->GetComponent<Flag>();
    newflag->Prepare(contestantIndex);
    Feedback::GameSounds::FlagPlanted(contestantIndex, topFloor->transform().position());
    // The landing is reported through a callback, so the building is held by a Ref and tested
    // again when it runs.
    Platform::Ref<Building> self(this);
    Platform::Ref<Flag> landed(newflag);
    newflag->Fall({0, 1, 0}, 0.3f, 0.3f, [self, landed] {
        if (self)
            self->SetNewFlag(landed.Get());
    });
}

void Building::SetNewFlag(Flag* newflag) {
    // The old flag stays until the new one has landed; of two falling at once, the later stays.
    if (flag)
        flag->Captured();
    flag = newflag;
}

// Asks the creator, not floors_, so the answer does not depend on Initialize having filled the
// list.
int Building::GetFloorCount() const {
    return buildingCreator->floorCount;
}

void Building::FadeOut() {
    isFaded_ = true;
    buildingFader->FadeOut();
}

void Building::FadeIn() {
    isFaded_ = false;
    buildingFader->FadeIn();
}

void Building::FadeFloorAnimation(std::shared_ptr<Platform::Material> material) {
    buildingFader->AddMaterialToFadeOut(std::move(material));
}

// Null until the first flag has landed; while a replacement is falling, this is still the old one.
Flag* Building::CurrentFlag() const {
    return flag.Get();
}

} // namespace Gameplay::MapBase::Buildings

TT_COMPONENT(Gameplay::MapBase::Buildings::Building) {
    using Gameplay::MapBase::Buildings::Building;
    // A captured building copies the registry's flag.
    type.Check([](const Building& b, Platform::DataCheck& check) {
        // The lambda captures nothing, which lets it convert to the plain function pointer
        // CheckProvides takes.
        return Libraries::PrefabLibrary::CheckProvides(
            b, [](const Libraries::PrefabLibrary& l) { return bool(l.flag); }, "flag", check);
    });
    type.Field("groundFloor", &Building::groundFloor);
    type.Field("topFloor", &Building::topFloor);
    type.Field("buildingCreator", &Building::buildingCreator);
    type.Field("ragdollCreator", &Building::ragdollCreator);
    type.Field("shootingAreaCollider", &Building::shootingAreaCollider);
    type.Field("shootingRange", &Building::shootingRange, 0, 1000);
    type.Field("shootingAreaCircle", &Building::shootingAreaCircle);
    type.Field("fadeAlpha", &Building::fadeAlpha, 0, 1);
}
