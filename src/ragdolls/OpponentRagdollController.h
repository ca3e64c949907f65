#pragma once
// The movement controller of an opponent's leader, fed every frame by its motor through the character.
#include "ragdolls/RagdollController.h"

namespace Gameplay::RagdollBase::Controllers {

class OpponentRagdollController : public RagdollController {};

} // namespace Gameplay::RagdollBase::Controllers
