#pragma once
// A scene that holds the HUD the way the main scene does: a roster of one, a match manager with
// every reference it needs set on the HUD's copy from outside, and the restart buttons bound to
// it (`bindNameInput` also binds the start card's name box). For tests that drive the match
// through its panels.
#include <string>

namespace MatchTest {

inline std::string HudSceneText(const std::string& sceneName, int gameDuration, bool bindNameInput) {
    return R"({
  "scene": ")" +
           sceneName + R"(",
  "objects": [
    { "id": "libraries", "name": "Libraries", "components": [
        { "type": "Libraries::ColorLibrary",
          "playerColorData": { "ragdollColor": "#2F7BF5", "ammoColor": "#000000", "bulletColor": "#000000",
            "floorColor": "#000000", "textColor": "#000000", "bulletParticleColor": "#000000", "bagColor": "#000000" } },
        { "type": "Libraries::PrefabLibrary", "contestantRank": "template:ContestantRank" } ] },
    { "id": "contestants", "name": "Contestants", "components": [
        { "type": "Gameplay::ContestantBase::ContestantManager", "contestans": ["@player:Contestant"] } ],
      "children": [ { "id": "player", "name": "Player", "components": [
          { "type": "Gameplay::ContestantBase::Contestant", "contestantIndex": 0 } ] } ] },
    { "id": "match", "name": "Match", "components": [
        { "type": "GameManager",
          "winPanel": "@hud/WinPanel", "startPanel": "@hud/StartPanel", "gamePanel": "@hud/GamePanel",
          "losePanel": "@hud/LosePanel:UI::LosePanel",
          "leaderboardPanel": "@hud/Leaderboard:UI::Leaderboard::LeaderboardPanel",
          "timePanel": "@hud/GamePanel:UI::TimePanel",
          "nameInput": "@hud/StartPanel/Card/NameInput:Platform::InputField",
          "contestantManager": "@contestants:ContestantManager", "gameDuration": )" +
           std::to_string(gameDuration) + R"( } ] },
    { "id": "hud", "template": "Hud", "set": {)" +
           std::string(bindNameInput ? R"(
        "StartPanel/Card/NameInput:Platform::InputField.onEndEdit":
          { "target": "@match:GameManager", "operation": "OnPlayerNameEntered" },)"
                                     : "") +
           R"(
        "WinPanel/Card/RestartButton:Platform::Button.onClick":
          [ { "target": "@match:GameManager", "operation": "OnRestartButton" } ],
        "LosePanel/Card/RestartButton:Platform::Button.onClick":
          [ { "target": "@match:GameManager", "operation": "OnRestartButton" } ] } }
  ]
})";
}

} // namespace MatchTest
