/*
 * Builds a JSON snapshot of the running scene from the engine, map, match and roster, any of which
 * may be absent. Collect looks up the map and leaderboard first, because each contestant entry
 * takes its floor count from the one and possibly its name from the other. Missing sources leave
 * zeros, empty strings, nulls or absent keys and do not stop the report.
 */
#include "autopilot/MatchReport.h"

#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "contestants/Opponent.h"
#include "map/MapManager.h"
#include "match/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/Time.h"
#include "presentation/ContestantRank.h"
#include "presentation/LeaderboardPanel.h"
#include "presentation/LosePanel.h"
#include "ragdolls/Ragdoll.h"

#include <cmath>
#include <string>

namespace Autopilot {

namespace {

// Tries its sources in order: the leaderboard row with the contestant's index, the opponent's
// nickname, then, for roster position 0 alone, the stored player name or its default. Anyone else
// gets an empty string.
std::string NameOf(const Gameplay::ContestantBase::Contestant& c, std::size_t position,
                   const UI::Leaderboard::LeaderboardPanel* board) {
    if (board)
        for (const auto& row : board->contestantRanks)
            if (row && row->contestantIndex() == c.contestantIndex)
                return row->contestantName;
    if (const auto* opponent = dynamic_cast<const Gameplay::ContestantBase::Opponent*>(&c))
        return opponent->contestantNickname();
    if (position == 0)
        return Platform::SettingsStore::Current().GetString(GameManager::playerNameKey,
                                                            GameManager::defaultPlayerName);
    return {};
}

// Entry 0 of the counts is taken as the player. The rank starts at 1 and grows by one for each
// strictly larger count, so ties do not push the player down: counts of 9, 12, 9 and 4 give rank
// 2.
int PlayerRankFromFloors(const Gameplay::MapBase::MapManager* map) {
    if (!map || map->floorCountsByContestantIndex.empty())
        return 1;
    const auto& counts = map->floorCountsByContestantIndex;
    int rank = 1;
    for (std::size_t k = 1; k < counts.size(); ++k)
        if (counts[k] > counts[0])
            ++rank;
    return rank;
}

} // namespace

void MatchReport::AddLiveState(nlohmann::json& j) {
    // Stays null unless the roster, its first slot and that contestant's leader all exist; the key
    // is written either way.
    nlohmann::json leaderPosition = nullptr;
    if (const auto* roster = Gameplay::ContestantBase::ContestantManager::instance.Get();
        roster && !roster->contestans.empty())
        if (const Gameplay::ContestantBase::Contestant* player = roster->contestans[0].Get())
            if (const Gameplay::RagdollBase::Ragdoll* leader = player->LeaderRagdoll()) {
                const Platform::Vec3 p = leader->transform().position();
                leaderPosition = {p.x, p.y, p.z};
            }
    j["playerLeaderPosition"] = std::move(leaderPosition);
    j["timeScale"] = Platform::Time::timeScale();
}

nlohmann::json MatchReport::Collect() {
    nlohmann::json j = nlohmann::json::object();
    Platform::Engine* engine = Platform::Engine::TryCurrent();
    j["scene"] = engine ? engine->sceneName() : std::string();

    const Gameplay::MapBase::MapManager* map = Gameplay::MapBase::MapManager::instance.Get();
    const int total = map ? map->TotalFloorCount() : 0;
    j["totalFloors"] = total;

    GameManager* match = GameManager::instance.Get();
    const UI::Leaderboard::LeaderboardPanel* board = match ? match->leaderboardPanel.Get() : nullptr;

    nlohmann::json contestants = nlohmann::json::array();
    if (const auto* roster = Gameplay::ContestantBase::ContestantManager::instance.Get()) {
        // Empty slots are skipped yet still counted in k, so position 0 means the first roster
        // slot when NameOf falls back to the player's name.
        for (std::size_t k = 0; k < roster->contestans.size(); ++k) {
            const Gameplay::ContestantBase::Contestant* c = roster->contestans[k].Get();
            if (!c)
                continue;
            const int index = c->contestantIndex;
            int floors = 0;
            if (map && index >= 0 &&
                static_cast<std::size_t>(index) < map->floorCountsByContestantIndex.size())
                floors = map->floorCountsByContestantIndex[static_cast<std::size_t>(index)];
            // A total of 0, as without a map, gives a share of 0 instead of a division by zero.
            const double share = total > 0 ? static_cast<double>(floors) / static_cast<double>(total) : 0.0;
            contestants.push_back({{"index", index},
                                   {"name", NameOf(*c, k, board)},
                                   {"floors", floors},
                                   {"share", share},
                                   {"totalAmmo", c->TotalAmmo()},
                                   {"crowdSize", c->Ragdolls().size()}});
        }
    }
    j["contestants"] = std::move(contestants);
    AddLiveState(j);

    // The board freezes when the result shows, so the rank is worked out from the floor counts
    // (by the board's rule: only a greater share ranks above the player) to hold at any moment.
    j["playerRank"] = board ? nlohmann::json(PlayerRankFromFloors(map)) : nlohmann::json(nullptr);
    // Win is tested before lose, so it prevails if both panels show. Without a match the result
    // stays null and the three match keys are left out.
    nlohmann::json result = nullptr;
    if (match) {
        if (match->winPanel && match->winPanel->activeInHierarchy())
            result = "win";
        else if (match->losePanel && match->losePanel->gameObject().activeInHierarchy())
            result = "lose";
        // With no start panel to look at, elapsed time above zero stands in as the sign of a
        // start.
        j["matchStarted"] = match->startPanel ? !match->startPanel->activeSelf() : match->TimePassed() > 0;
        j["timePassed"] = match->TimePassed();
        j["gameDuration"] = match->gameDuration;
    }
    j["result"] = std::move(result);
    return j;
}

} // namespace Autopilot
