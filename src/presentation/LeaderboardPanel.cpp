/*
 * Builds one row per contestant and keeps the rows scored, ordered and crowned. Start creates the
 * rows through Initialize, which ends in a first UpdateTable; later updates come from the map's
 * percentage event while the panel is enabled. Each update writes the scores, sorts the rows,
 * hands out ranks and then moves the crowns, and each of these steps relies on the one before. The
 * player queries read what the last update left in the rows.
 */
#include "presentation/LeaderboardPanel.h"

#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "contestants/Opponent.h"
#include "libraries/PrefabLibrary.h"
#include "map/MapManager.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/SettingsStore.h"
#include "presentation/ContestantRank.h"

#include <algorithm>
#include <string>

namespace UI::Leaderboard {

using Gameplay::ContestantBase::Contestant;
using Gameplay::ContestantBase::ContestantManager;
using Gameplay::ContestantBase::Opponent;
using Gameplay::MapBase::MapManager;

void LeaderboardPanel::OnEnable() {
    MapManager::OnPercentagesUpdated.Subscribe(this, &LeaderboardPanel::UpdateTable);
}

void LeaderboardPanel::OnDisable() {
    MapManager::OnPercentagesUpdated.Unsubscribe(this, &LeaderboardPanel::UpdateTable);
}

void LeaderboardPanel::Start() {
    // Captured before Initialize, whose first update already shifts the crown. Taken later, the
    // value would include an inset, and each update would add another on top.
    if (crown)
        crownOffsetMaxX = crown->offsetMax.x;
    Initialize();
    // Comes after the first fill, so the board keeps the shares it has just shown.
    if (justUpdateOnce)
        SetEnabled(false);
}

void LeaderboardPanel::Initialize() {
    contestantRanks.clear();
    // Set even when the roster or the row template is absent; updates then run over an empty list.
    initialized_ = true;
    const ContestantManager* roster = ContestantManager::instance.Get();
    const Libraries::PrefabLibrary* prefabs = Libraries::PrefabLibrary::instance.Get();
    if (roster && prefabs && prefabs->contestantRank && rankHolder) {
        const auto& contestants = roster->contestans;
        for (std::size_t k = 0; k < contestants.size(); ++k) {
            const Contestant* contestant = contestants[k].Get();
            if (!contestant)
                continue;
            Platform::GameObject* copy =
                Platform::Instantiate(*prefabs->contestantRank, &rankHolder->transform());
            ContestantRank* row = copy ? copy->GetComponent<ContestantRank>() : nullptr;
            if (!row)
                continue;
            std::string name;
            // The first roster entry is the player, named from the settings with "You" as the
            // fallback. Other entries are named only if they are Opponents; the name stays empty
            // otherwise.
            if (k == 0)
                name = Platform::SettingsStore::Current().GetString("playerName", "You");
            else if (const auto* opponent = dynamic_cast<const Opponent*>(contestant))
                name = opponent->contestantNickname();
            row->Prepare(contestant->contestantIndex, name);
            contestantRanks.emplace_back(row);
        }
    }
    UpdateTable();
}

void LeaderboardPanel::UpdateTable() {
    // A notice before the rows exist has nothing to rank.
    if (!initialized_)
        return;
    const MapManager* map = MapManager::instance.Get();
    // Raw pointers, collected afresh from the live references on every call, so none is carried
    // over from an earlier update.
    std::vector<ContestantRank*>& sorted = sorted_;
    sorted.clear();
    for (std::size_t k = 0; k < contestantRanks.size(); ++k) {
        ContestantRank* row = contestantRanks[k].Get();
        if (!row)
            continue;
        // The row at list position k carries contestant k's share.
        row->UpdateScore(map ? map->GetPercentage(static_cast<int>(k)) * 100.0f : 0.0f);
        sorted.push_back(row);
    }
    // Highest share first, ties in list order: a stable insertion sort, which (unlike
    // std::stable_sort) takes no buffer from the heap; there are only a few rows.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        ContestantRank* row = sorted[i];
        std::size_t j = i;
        // The strict comparison keeps ties in place: shares 10, 30, 30 end up as rows 1, 2, 0.
        // With <= the two equal rows would swap.
        for (; j > 0 && sorted[j - 1]->score() < row->score(); --j)
            sorted[j] = sorted[j - 1];
        sorted[j] = row;
    }
    // Ranks are given from 0 upwards, so each row is placed after the ones ahead of it have taken
    // their sibling positions.
    for (std::size_t r = 0; r < sorted.size(); ++r)
        sorted[r]->SetRank(static_cast<int>(r));
    if (!justUpdateOnce)
        AdjustLeaderCrown();
}

void LeaderboardPanel::AdjustLeaderCrown() {
    // These defaults stand when no row has rank 0; the zero score then leaves the characters'
    // crowns untouched.
    int leaderIndex = 0;
    float leaderScore = 0.0f;
    for (const auto& ref : contestantRanks)
        if (const ContestantRank* row = ref.Get(); row && row->rank == 0) {
            leaderIndex = row->contestantIndex();
            leaderScore = row->score();
            break;
        }
    // Nobody leads while every share is 0: no character's crown changes.
    if (leaderScore != 0.0f)
        if (const ContestantManager* roster = ContestantManager::instance.Get())
            for (const auto& ref : roster->contestans)
                if (Contestant* contestant = ref.Get()) {
                    // Matched by contestantIndex rather than list position, and all others are
                    // closed in the same pass, so the crown moves over when the lead changes.
                    if (contestant->contestantIndex == leaderIndex)
                        contestant->OpenRagdollCrown();
                    else
                        contestant->CloseRagdollCrown();
                }
    if (crown) {
        // Both horizontal offsets shift by the same inset, which keeps the icon's width. A leader
        // at 20 percent gives 150 - 100 = 50, and the crown follows the bar's left end.
        const float inset = ContestantRank::InsetFor(leaderScore);
        crown->offsetMin.x = inset;
        crown->offsetMax.x = crownOffsetMaxX + inset;
    }
}

int LeaderboardPanel::GetPlayerRank() const {
    for (const auto& ref : contestantRanks)
        if (const ContestantRank* row = ref.Get(); row && row->contestantIndex() == 0)
            return row->GetRank() + 1;
    return 1;
}

float LeaderboardPanel::GetPlayerMarginBehindLeader() const {
    float best = 0.0f;
    // Shares are not negative, so -1 marks a player without a row. With a best share of 40 and the
    // player at 25 the result is 15.
    float player = -1.0f;
    for (const auto& ref : contestantRanks)
        if (const ContestantRank* row = ref.Get()) {
            best = std::max(best, row->score());
            if (row->contestantIndex() == 0)
                player = row->score();
        }
    return player < 0.0f ? 0.0f : best - player;
}

} // namespace UI::Leaderboard

TT_COMPONENT(UI::Leaderboard::LeaderboardPanel) {
    using UI::Leaderboard::LeaderboardPanel;
    type.Field("rankHolder", &LeaderboardPanel::rankHolder);
    type.Field("crown", &LeaderboardPanel::crown);
    type.Field("justUpdateOnce", &LeaderboardPanel::justUpdateOnce);
}
