#pragma once
// The common base of every character: the player's leader, each opponent's leader and every
// follower (also the neutral characters waiting on roofs). It ties the character to its
// contestant and paints it, reports the contestant's pickups that touch the character's trigger
// volume, keeps the character's paint count together with the contestant's total, and performs
// the character's share of a throw: it reserves the paint, arms its bullet thrower (which starts
// the throwing animation) and faces the target at once; an abort cancels the armed bullet.
#include "ammo/BulletThrower.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Rgba8.h"
#include "platform/core/Vec3.h"
#include "platform/render/MeshRenderer.h"
#include "ragdolls/Bag.h"
#include "ragdolls/RagdollAnimationController.h"

#include <vector>

namespace Gameplay::ContestantBase {
class Contestant;
}
namespace Gameplay::MapBase::Buildings {
class Building;
class Floor;
} // namespace Gameplay::MapBase::Buildings
namespace Gameplay::Shooting {
class PaintAmmo;
}

namespace Gameplay::RagdollBase {

class Ragdoll : public Platform::Component {
public:
    // Units of paint the character carries.
    int Ammo() const { return ammo_; }

    Platform::Ref<Platform::MeshRenderer> meshRenderer;
    Platform::Ref<BulletThrower> bulletThrower;
    // Where a received pickup flies to and is parented under.
    Platform::Ref<Platform::GameObject> ammoCollectPoint;
    Platform::Ref<Bag> bag;
    Platform::Ref<Controllers::RagdollAnimationController> ragdollAnimationController;
    // Shown over a leader whose contestant tops the leaderboard.
    Platform::Ref<Platform::GameObject> crown;
    // None until Prepare.
    Platform::Ref<ContestantBase::Contestant> contestant;
    // Written only by the leaders while they stand in a building's shooting area.
    bool insideShootingArea = false;
    // Throws prepared and not yet thrown.
    int ammoToShoot = 0;

    // Ties the character to `contestant`, paints its body in `color` and its backpack in the
    // contestant's bag colours.
    virtual void Prepare(ContestantBase::Contestant& contestant, Platform::Rgba8 color);
    // Makes now what the character would otherwise make the first time it is used in play: the
    // own material instances of its body and backpack (coloured when it joins a crowd) and room
    // under its collect point for the pickups flying in at once. Called where characters are
    // made or a crowd is prepared.
    void ReserveForPlay();
    // A pickup of the character's own contestant touching the trigger volume is reported to the
    // contestant, whose distributor chooses the receiver.
    void OnTriggerEnter(Platform::Collider& other) override;

    // One unit of paint from the pickup: the counts rise at once, the pickup flies to the collect
    // point and refreshes the backpack when it arrives.
    void RecieveAmmo(Shooting::PaintAmmo& paintAmmo);
    // A bullet has left the hand: the paint is spent.
    void OnBulletThrowed();
    // Reserves one unit for a throw at `target`, arms the thrower at the target's face nearest
    // to the character and faces that face at once.
    void PrepareForThrow(MapBase::Buildings::Floor& target);
    // Cancels the armed throw and releases every reserved unit; no paint is spent.
    void AbortThrow();
    int GetAvailableAmmoCount() const { return ammo_ - ammoToShoot; }
    void PlayShootingAnimation();
    void EndShootingAnimaiton();
    // Faces `lookVec` at once. A zero vector keeps the current facing.
    void LookRotation(Platform::Vec3 lookVec);
    void OpenCrown();
    void CloseCrown();
    bool IsInsideShootingArea() const { return insideShootingArea; }

    // The scene-data declaration shared by every character class.
    template <class T> static void DeclareFields(Platform::TypeBuilder<T>& type) {
        using Platform::GameObject;
        using Platform::Ref;
        type.Field("meshRenderer", static_cast<Ref<Platform::MeshRenderer> T::*>(&Ragdoll::meshRenderer));
        type.Field("bulletThrower", static_cast<Ref<BulletThrower> T::*>(&Ragdoll::bulletThrower));
        type.Field("ammoCollectPoint", static_cast<Ref<GameObject> T::*>(&Ragdoll::ammoCollectPoint));
        type.Field("bag", static_cast<Ref<Bag> T::*>(&Ragdoll::bag));
        type.Field("ragdollAnimationController",
                   static_cast<Ref<Controllers::RagdollAnimationController> T::*>(
                       &Ragdoll::ragdollAnimationController));
        type.Field("crown", static_cast<Ref<GameObject> T::*>(&Ragdoll::crown));
    }

protected:
    void SetAmmo(int ammo) { ammo_ = ammo; }
    void UpdateBackpack();
    // Whether moveVector counts as a movement for the animation: not the zero vector.
    static bool IsMoving(Platform::Vec3 moveVector) { return !(moveVector == Platform::Vec3::Zero()); }
    // Inside a building's shooting area a character faces the building's second floor (a
    // one-floor building: its only floor). Gives the flat vector from the character to that
    // floor's nearest face; false when the building has no floor to face.
    bool GetBuildingFacing(const MapBase::Buildings::Building& building, Platform::Vec3& facing) const;
    // Shooting areas of neighbouring buildings may overlap, so a character can stand in several
    // at once: these keep the areas it is in, in the order it entered them, and
    // insideShootingArea true while there is any. Leaving gives the area entered last among
    // those the character is still in, or null when it has left them all.
    void EnterShootingArea(MapBase::Buildings::Building& building);
    MapBase::Buildings::Building* LeaveShootingArea(MapBase::Buildings::Building& building);

private:
    bool CanCollectAmmo(const Shooting::PaintAmmo& paintAmmo) const;

    int ammo_ = 0;
    std::vector<Platform::Ref<MapBase::Buildings::Building>> shootingAreas_;
};

} // namespace Gameplay::RagdollBase
