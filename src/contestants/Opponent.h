#pragma once
// A computer contestant with a random nickname, steered by the opponent motor.
#include "contestants/Contestant.h"

#include <string>

namespace Gameplay::Motors {
class OpponentMotor;
}

namespace Gameplay::ContestantBase {

class Opponent : public Contestant {
public:
    // Disabled in the scene until the match starts.
    Platform::Ref<Motors::OpponentMotor> opponentMotor;
    // The name shown for this opponent on the leaderboard.
    const std::string& contestantNickname() const { return contestantNickname_; }

    // Draws the nickname.
    void Awake() override;
    // Enables the opponent motor, whose first frame makes the first decision.
    void Activate() override;

private:
    // A uniformly drawn entry of the opponents' nickname list; each opponent draws on its own.
    static std::string GetRandomName();

    std::string contestantNickname_;
};

} // namespace Gameplay::ContestantBase
