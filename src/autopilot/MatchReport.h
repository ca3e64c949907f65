#pragma once
// The standings of the scene as it stands, for the "match" section of the run report (see
// AutopilotModule for which moment the section shows).
//
//   {
//     "scene": "Main",
//     "totalFloors": 62,
//     "contestants": [ { "index": 0, "name": "You", "floors": 9, "share": 0.145, "totalAmmo": 4,
//                        "crowdSize": 7 }, ... ],           roster order; share = floors / totalFloors
//     "playerLeaderPosition": [x, y, z],                    the player's leader now; null without one
//     "timeScale": 1,                                        the game's time scale now (0 while hidden)
//     "playerRank": 2,                                       the leaderboard's rank; null without one
//     "result": "lose",                                      "win", "lose", or null while no result
//                                                            panel is shown
//     "matchStarted": true, "timePassed": 180, "gameDuration": 180      (scenes with a match)
//   }
#include <nlohmann/json.hpp>

namespace Autopilot {

class MatchReport {
public:
    static nlohmann::json Collect();
    // Sets "playerLeaderPosition" and "timeScale" in `j` to their values at this moment (they
    // follow the game even in a section that otherwise shows an earlier moment).
    static void AddLiveState(nlohmann::json& j);
};

} // namespace Autopilot
