#pragma once
// The decisions and steering of a computer opponent. The scene holds it disabled until the
// match starts.
//
// For now it carries its leader and remembers the last way out its leader reported (a shooting
// area walked into, the map's border bumped into). Later work adds the decisions (collect,
// attack, roam), the paths and the movement routines, and turning that report into the leader's
// new direction while it roams.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vec3.h"

namespace Gameplay::RagdollBase {
class OpponentRagdoll;
}

namespace Gameplay::Motors {

class OpponentMotor : public Platform::Component {
public:
    Platform::Ref<RagdollBase::OpponentRagdoll> opponentRagdoll;

    // The leader reports a place to turn away from, with the direction that leads away.
    void OnRestrictedAreaEnter(Platform::Vec3 getAwayDirection);
    Platform::Vec3 LastGetAwayDirection() const { return lastGetAwayDirection_; }

private:
    Platform::Vec3 lastGetAwayDirection_{};
};

} // namespace Gameplay::Motors
