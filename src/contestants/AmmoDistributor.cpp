/*
 * Picks the receiver and updates the list order or the recorded minimum from the counts before the
 * gain, and only then hands over the unit. Nodes made by ReserveRoom are relinked by AddRagdoll,
 * so joining allocates only when none are spare.
 */
#include "contestants/AmmoDistributor.h"

#include "platform/core/FieldCodec.h"
#include "ragdolls/Ragdoll.h"

#include <iterator>

namespace Gameplay::ContestantBase {

namespace {

int AmmoOf(const Platform::Ref<RagdollBase::Ragdoll>& ragdoll) {
    return ragdoll ? ragdoll->Ammo() : 0;
}

} // namespace

void AmmoDistributor::Initialize(const std::vector<Platform::Ref<RagdollBase::Ragdoll>>& ragdolls) {
    ragdollsFromLeastToMostAmmo.assign(ragdolls.begin(), ragdolls.end());
}

void AmmoDistributor::AddRagdoll(RagdollBase::Ragdoll& ragdoll) {
    if (spareNodes_.empty()) {
        ragdollsFromLeastToMostAmmo.emplace_front(&ragdoll);
    } else {
        ragdollsFromLeastToMostAmmo.splice(ragdollsFromLeastToMostAmmo.begin(), spareNodes_,
                                           spareNodes_.begin());
        ragdollsFromLeastToMostAmmo.front() = &ragdoll;
    }
    minAmmo = 0;
}

void AmmoDistributor::ReserveRoom(std::size_t crowd) {
    // Nodes in use count too: with 3 listed, 2 spare and a crowd of 8, only 3 more are made, and a
    // repeated call adds none.
    for (std::size_t n = ragdollsFromLeastToMostAmmo.size() + spareNodes_.size(); n < crowd; ++n)
        spareNodes_.emplace_back();
}

void AmmoDistributor::DistributeAmmo(Shooting::PaintAmmo& paintAmmo, RagdollBase::Ragdoll& collectorRagdoll) {
    RagdollBase::Ragdoll* receiver = &collectorRagdoll;
    if (!IsRagdollWithMinAmmo(collectorRagdoll) && !ragdollsFromLeastToMostAmmo.empty()) {
        if (RagdollBase::Ragdoll* front = ragdollsFromLeastToMostAmmo.front().Get())
            receiver = front;
    }
    // Must precede RecieveAmmo, since both branches compare old counts. With 1, 2, 2 the front
    // character rises to 2 in place and minAmmo grows; with 1, 1, 2 it moves behind the second 1
    // and minAmmo stays.
    if (IsOnlyRagdollWithMinAmmo(*receiver))
        minAmmo += 1;
    else
        MoveFurtherInTheList(*receiver);
    receiver->RecieveAmmo(paintAmmo);
}

bool AmmoDistributor::IsRagdollWithMinAmmo(const RagdollBase::Ragdoll& ragdoll) const {
    // Throws can take a count below the recorded minimum, so equality alone would miss such a
    // character.
    return minAmmo >= ragdoll.Ammo();
}

bool AmmoDistributor::IsOnlyRagdollWithMinAmmo(const RagdollBase::Ragdoll& ragdoll) const {
    if (ragdollsFromLeastToMostAmmo.empty() || ragdollsFromLeastToMostAmmo.front().Get() != &ragdoll)
        return false;
    const auto second = std::next(ragdollsFromLeastToMostAmmo.begin());
    return second == ragdollsFromLeastToMostAmmo.end() || ragdoll.Ammo() < AmmoOf(*second);
}

void AmmoDistributor::MoveFurtherInTheList(const RagdollBase::Ragdoll& ragdoll) {
    auto& list = ragdollsFromLeastToMostAmmo;
    if (list.empty())
        return;
    // The character's node, or the last node when it is not in the list.
    auto node = list.begin();
    while (node->Get() != &ragdoll && std::next(node) != list.end())
        ++node;
    // The last node of the run of equal counts that starts there.
    auto last = node;
    while (std::next(last) != list.end() && AmmoOf(*std::next(last)) == AmmoOf(*last))
        ++last;
    // A character missing from the list ends the search at the last node, which has nothing behind
    // it, so nothing moves.
    if (last != node)
        list.splice(std::next(last), list, node);
}

} // namespace Gameplay::ContestantBase

TT_COMPONENT(Gameplay::ContestantBase::AmmoDistributor) {}
