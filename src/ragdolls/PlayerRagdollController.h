#pragma once
// The movement controller of the player's leader, fed every frame by its motor through the character.
#include "ragdolls/RagdollController.h"

namespace Gameplay::RagdollBase::Controllers {

class PlayerRagdollController : public RagdollController {};

} // namespace Gameplay::RagdollBase::Controllers
