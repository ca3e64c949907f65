#pragma once
// One side of the match: the player or a computer opponent, the hub of its crowd. It keeps the
// contestant's paint total, wires its crowd to the followers motor and the ammo distributor on
// its first frame, receives every pickup one of its characters touches, and takes in the
// neutral characters of a building it has captured, and runs the shooting sequence against a
// building: a routine that claims the free floors from the ground up, one for each throw of the
// characters holding paint in turn, with short pauses between throws and a longer one after
// every full turn of the crowd.
#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Vec3.h"

#include <vector>

namespace Gameplay::RagdollBase {
class Ragdoll;
class FollowerRagdoll;
} // namespace Gameplay::RagdollBase
namespace Gameplay::Motors {
class FollowersMotor;
}
namespace Gameplay::Shooting {
class PaintAmmo;
}
namespace Gameplay::MapBase::Buildings {
class Building;
class Floor;
} // namespace Gameplay::MapBase::Buildings

namespace Gameplay::ContestantBase {

class AmmoDistributor;

class Contestant : public Platform::Component {
public:
    int contestantIndex = 0;
    Platform::Ref<Motors::FollowersMotor> followersMotor;
    Platform::Ref<AmmoDistributor> ammoDistributor;
    // Paint units carried by all the contestant's characters together; the characters keep it.
    int TotalAmmo() const { return totalAmmo_; }
    void SetTotalAmmo(int totalAmmo) { totalAmmo_ = totalAmmo; }
    // Parent under which joining characters are placed.
    Platform::Ref<Platform::GameObject> ragdollsParent;
    bool IsShooting() const { return isShooting_; }
    // Told after every pickup the contestant collects.
    Platform::Callback<Contestant&> AmmoCollected;

    // Called for every contestant when the match or the tutorial starts.
    virtual void Activate() {}
    // A character of this contestant touched one of its pickups: the distributor hands the unit
    // to one character, then the subscribers of AmmoCollected are told.
    virtual void OnPaintAmmoCollected(Shooting::PaintAmmo& paintAmmo, RagdollBase::Ragdoll& collectorRagdoll);
    // Called by the characters after every change of TotalAmmo.
    virtual void OnAmmoCountChanged() {}

    // First frame: the crowd is prepared and wired to the followers motor and the distributor.
    void Start() override;
    // Every subscriber of AmmoCollected is dropped.
    void OnDisable() override;

    // A character joins the crowd: list, followers motor, distributor, and under ragdollsParent
    // keeping its world position.
    void AddRagdoll(RagdollBase::FollowerRagdoll& ragdoll);
    // Prepares each released character for this contestant and launches it towards the crowd's
    // middle (taken once, before the first launch).
    void CaptureBuildingRagdolls(const std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>>& ragdolls);
    // Takes room for the crowd at its largest (its own characters and `joining` more) and for
    // shooting at buildings of up to `floorsPerBuilding` floors, in every list that holds them,
    // so that characters joining and shooting runs during the match take no memory.
    void ReserveCrowdRoom(std::size_t joining, std::size_t floorsPerBuilding);
    Platform::Vec3 GetLeaderPosition() const;
    // The mean world position of the crowd.
    Platform::Vec3 GetMiddlePosition() const;

    // Starts a new run of the shooting routine at `building` (also while a run is active: only
    // the newer handle is kept). A run that finds nothing to do ends inside this call.
    void StartShooting(MapBase::Buildings::Building& building);
    // Stops the run; with `abort`, every throw prepared and not yet released is cancelled.
    // Every character leaves its shooting pose.
    void EndShooting(bool abort);

    // Pauses of the shooting routine, in seconds of game time: after each throw, and after a
    // full turn of the characters (a crowd of one, or several).
    static constexpr float throwInterval = 0.2f;
    static constexpr float singleTurnPause = 0.25f;
    static constexpr float crowdTurnPause = 0.35f;

    void OpenRagdollCrown();
    void CloseRagdollCrown();
    // The leader left a shooting area: the last attacked building is forgotten.
    void OnLeaderRagdollExitBuilding();

    // The crowd, leader first; empty before the first frame.
    const std::vector<Platform::Ref<RagdollBase::Ragdoll>>& Ragdolls() const { return ragdolls; }
    // Characters that joined after the start, in order of joining.
    const std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>>& JoinedRagdolls() const { return joined_; }
    RagdollBase::Ragdoll* LeaderRagdoll() const { return leaderRagdoll.Get(); }
    MapBase::Buildings::Building* LastAttackedBuilding() const { return lastAttackedBuilding.Get(); }

    // The scene-data declaration shared by every contestant class.
    template <class T> static void DeclareFields(Platform::TypeBuilder<T>& type) {
        using Platform::Ref;
        type.Field("contestantIndex", static_cast<int T::*>(&Contestant::contestantIndex), 0,
                   kMaxContestants - 1);
        type.Field("followersMotor",
                   static_cast<Ref<Motors::FollowersMotor> T::*>(&Contestant::followersMotor));
        type.Field("ammoDistributor", static_cast<Ref<AmmoDistributor> T::*>(&Contestant::ammoDistributor));
        type.Field("ragdollsParent",
                   static_cast<Ref<Platform::GameObject> T::*>(&Contestant::ragdollsParent));
        type.Field("leaderRagdoll", static_cast<Ref<RagdollBase::Ragdoll> T::*>(&Contestant::leaderRagdoll));
        type.Field("startFollowerRagdolls", static_cast<std::vector<Ref<RagdollBase::FollowerRagdoll>> T::*>(
                                                &Contestant::startFollowerRagdolls));
        type.Check([](const T& c, Platform::DataCheck& check) { return CheckColours(c, check); });
    }
    // Contestant indices a scene may use.
    static constexpr int kMaxContestants = 64;
    // Scene-data rule: the scene's colour registry has colours for this contestant's index.
    static bool CheckColours(const Contestant& contestant, Platform::DataCheck& check);

protected:
    Platform::Ref<MapBase::Buildings::Building> lastAttackedBuilding;

public:
    // Scene data (kept public for the crowd's wiring in scenes built in code).
    Platform::Ref<RagdollBase::Ragdoll> leaderRagdoll;
    std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>> startFollowerRagdolls;

private:
    void PrepareRagdolls();
    // One run of the shooting sequence against `building`, passes repeated while paint remains.
    Platform::Routine Shooting(Platform::Ref<MapBase::Buildings::Building> building);
    // Claims the floor for this contestant and prepares the character's throw at it.
    void SetRagdollShootTarget(RagdollBase::Ragdoll& ragdoll, MapBase::Buildings::Floor& floor);
    void InitializeFollowersMotor();
    void InitializeAmmoDistributor();

    int totalAmmo_ = 0;
    bool isShooting_ = false;
    std::vector<Platform::Ref<RagdollBase::Ragdoll>> ragdolls;
    Platform::RoutineHandle shootingCoroutine{};
    std::vector<Platform::Ref<RagdollBase::FollowerRagdoll>> joined_;
    // The lists a shooting run works on, kept between runs so that a run allocates nothing once
    // they have grown; a run that starts while another still holds them uses lists of its own.
    struct ShootingLists {
        std::vector<Platform::Ref<MapBase::Buildings::Floor>> floors;
        std::vector<Platform::Ref<RagdollBase::Ragdoll>> ragdollsWithAmmo;
        bool inUse = false;
    };
    ShootingLists shootingLists_;
};

} // namespace Gameplay::ContestantBase
