#pragma once
// Decides which of a contestant's characters receives each paint unit it collects. The
// collector keeps the unit only while it is among the characters holding the least paint;
// otherwise the unit goes to the front of a list kept from least to most paint. The list is
// kept in order by moving one node per gain, never by sorting. Throws lower counts without
// touching the list or minAmmo: those are the distributor's record of past gains.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <list>
#include <vector>

namespace Gameplay::RagdollBase {
class Ragdoll;
}
namespace Gameplay::Shooting {
class PaintAmmo;
}

namespace Gameplay::ContestantBase {

class AmmoDistributor : public Platform::Component {
public:
    std::list<Platform::Ref<RagdollBase::Ragdoll>> ragdollsFromLeastToMostAmmo;
    // The distributor's record of the smallest paint count in the crowd.
    int minAmmo = 0;

    // A new list in the sequence's order, unsorted; minAmmo unchanged.
    void Initialize(const std::vector<Platform::Ref<RagdollBase::Ragdoll>>& ragdolls);
    // A joining character goes to the front and minAmmo falls to 0.
    void AddRagdoll(RagdollBase::Ragdoll& ragdoll);
    // Makes list nodes for a crowd of up to `crowd` characters now; a joining character then
    // takes a made node instead of a new one.
    void ReserveRoom(std::size_t crowd);
    // Hands the unit to one character and ends with that character's RecieveAmmo.
    void DistributeAmmo(Shooting::PaintAmmo& paintAmmo, RagdollBase::Ragdoll& collectorRagdoll);

private:
    bool IsRagdollWithMinAmmo(const RagdollBase::Ragdoll& ragdoll) const;
    bool IsOnlyRagdollWithMinAmmo(const RagdollBase::Ragdoll& ragdoll) const;
    // Moves the character behind the run of characters holding the same count as it.
    void MoveFurtherInTheList(const RagdollBase::Ragdoll& ragdoll);

    // Nodes made ahead for joining characters (spliced over, never freed one by one).
    std::list<Platform::Ref<RagdollBase::Ragdoll>> spareNodes_;
};

} // namespace Gameplay::ContestantBase
