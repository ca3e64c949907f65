#pragma once
// Runs one match of the main scene: the nickname entry before it, the start control, the
// countdown in whole seconds on the timer, and at the end the win or lose panel decided by the
// player's rank on the leaderboard. A restart reloads the scene.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/ui/Ui.h"

#include <cstdint>
#include <string>

namespace Gameplay::ContestantBase {
class ContestantManager;
}
namespace UI {
class LosePanel;
class TimePanel;
namespace Leaderboard {
class LeaderboardPanel;
}
} // namespace UI

class GameManager : public Platform::Component {
public:
    static inline Platform::Ref<GameManager> instance;

    static constexpr const char* playerNameKey = "playerName";
    static constexpr const char* defaultPlayerName = "You";
    static constexpr const char* placeholderForDefaultName = "Player";
    static constexpr const char* progressionName = "MainLevel";

    Platform::Ref<Platform::GameObject> winPanel;
    Platform::Ref<Platform::GameObject> startPanel;
    Platform::Ref<Platform::GameObject> gamePanel;
    Platform::Ref<UI::LosePanel> losePanel;
    Platform::Ref<UI::Leaderboard::LeaderboardPanel> leaderboardPanel;
    Platform::Ref<UI::TimePanel> timePanel;
    Platform::Ref<Platform::InputField> nameInput;
    Platform::Ref<Gameplay::ContestantBase::ContestantManager> contestantManager;
    // Length of the match in seconds.
    int gameDuration = 180;

    void Awake() override;
    void Start() override;
    // While enabled, a closed settings card (where the nickname may have changed) refreshes the placeholder.
    void OnEnable() override;
    void OnDisable() override;

    // The nickname entry's placeholder shows the stored nickname, or "Player" for the default "You".
    void SetPlaceholder();
    // Bound to the nickname entry: a non-empty text is stored as it is; an empty one changes nothing.
    void OnPlayerNameEntered();
    // Called by the start control: hides the start panel, shows the game panel, wakes every
    // contestant, starts the countdown (its first step runs at once) and reports the start.
    void StartGame();
    // Shows the win panel for rank 1, otherwise the lose panel naming the rank, and freezes the
    // leaderboard at the standings of this moment.
    void EndGame(int rank);
    void OpenWinPanel();
    void OpenLosePanel(int rank);
    // Bound to the restart control: reloads the scene, discarding the match.
    void OnRestartButton();

    // "YOU FINISHED 2nd!", "YOU FINISHED 3rd!", "YOU FINISHED 4th!", ... "YOU FINISHED 21st!".
    static std::string LoseMessage(int rank);
    // Whole seconds counted so far.
    int TimePassed() const { return timePassed; }

private:
    Platform::Routine Countdown();

    int timePassed = 0;
    std::uint64_t settingsClosedSubscription_ = 0;
};
