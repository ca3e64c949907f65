#pragma once
// The leaderboard of the heads-up display: one row per contestant with its share of all floors,
// ranked greatest first (ties keep roster order, so the player wins every tie), a crown icon on
// the leading bar and a crown on the leading contestant's leader character. The match result
// is read from it.
//
// A live board follows every change of floor owner while enabled; a fill-once board
// (justUpdateOnce) fills itself on its first frame, leaves every crown alone and stops listening.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/ui/Ui.h"

#include <vector>

namespace UI::Leaderboard {

class ContestantRank;

class LeaderboardPanel : public Platform::Component {
public:
    // Parent of the rows; it lists its children in sibling order and holds nothing else.
    Platform::Ref<Platform::GameObject> rankHolder;
    // The crown icon that rides on the leading bar; placed by the scene at its resting place.
    Platform::Ref<Platform::UiRect> crown;
    bool justUpdateOnce = false;
    // x of the crown's upper-right offset as the scene placed it, captured on the first frame.
    float crownOffsetMaxX = 0.0f;
    // One row per contestant, in roster order.
    std::vector<Platform::Ref<ContestantRank>> contestantRanks;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    // The player's 1-based rank after the last update; 1 when the player has no row.
    int GetPlayerRank() const;
    // How many percentage points of all floors the player trails the leader by, after the last
    // update (0 when the player leads or has no row).
    float GetPlayerMarginBehindLeader() const;

private:
    void Initialize();
    void UpdateTable();
    void AdjustLeaderCrown();

    bool initialized_ = false;
    // The rows in rank order, refilled by each update (kept so that updating allocates nothing).
    std::vector<ContestantRank*> sorted_;
};

} // namespace UI::Leaderboard
