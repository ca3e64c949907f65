#pragma once
// One row of the leaderboard: a bar that grows with the contestant's share of all floors, the
// contestant's name and the share as a percentage, in the contestant's colour.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Ui.h"

#include <string>

namespace UI::Leaderboard {

class ContestantRank : public Platform::Component {
public:
    // Inset of the bar's left end at a share of 0; it shrinks by barInsetPerPercent per point.
    static constexpr float maxBarInset = 150.0f;
    static constexpr float barInsetPerPercent = 5.0f;

    // The row's bar (set in the template); its right end stays where the template put it.
    Platform::Ref<Platform::UiRect> rect;
    std::string contestantName;
    Platform::Ref<Platform::Text> nameText;
    Platform::Ref<Platform::Text> scoreText;
    // 0-based place in the ranking: 0 is the leader.
    int rank = 0;

    int contestantIndex() const { return contestantIndex_; }
    // Share of all floors in percent (0 to 100).
    float score() const { return score_; }

    // Names the row and colours its texts (and the bar) in the contestant's colour; score 0.
    void Prepare(int contestantIndex, const std::string& contestantName);
    // Shows the share as "12.5%" and sets the bar's length.
    void UpdateScore(float score);
    // Stores the place and moves the row there among its siblings.
    void SetRank(int rank);
    int GetRank() const { return rank; }

    // The left inset of a bar (and of the crown on the leader's bar) for a share in percent.
    static float InsetFor(float score);

private:
    void AdjustLength();

    int contestantIndex_ = 0;
    float score_ = 0.0f;
};

} // namespace UI::Leaderboard
