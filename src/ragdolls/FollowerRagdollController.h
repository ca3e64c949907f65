#pragma once
// The movement controller of every follower, fed every frame by its motor through the character.
#include "ragdolls/RagdollController.h"

namespace Gameplay::RagdollBase::Controllers {

class FollowerRagdollController : public RagdollController {};

} // namespace Gameplay::RagdollBase::Controllers
