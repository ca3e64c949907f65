/*
 * Takes a match from the start button through a counted number of seconds to a result panel.
 * StartGame starts the Countdown routine, which counts timePassed up to gameDuration, reads the
 * player's rank and passes it to EndGame, which chooses the panel. The panels and managers are
 * optional references, tested before use, so a scene can leave them out. The nickname runs beside
 * this: OnPlayerNameEntered stores it and SetPlaceholder reads it back.
 */
#include "match/GameManager.h"

#include "contestants/ContestantManager.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/SettingsStore.h"
#include "platform/services/Analytics.h"
#include "platform/ui/SettingsCard.h"
#include "presentation/LeaderboardPanel.h"
#include "presentation/LosePanel.h"
#include "presentation/TimePanel.h"

void GameManager::Awake() {
    instance = this;
}

void GameManager::Start() {
    SetPlaceholder();
}

void GameManager::OnEnable() {
    settingsClosedSubscription_ =
        Platform::SettingsCard::Closed().Subscribe(this, &GameManager::SetPlaceholder);
}

void GameManager::OnDisable() {
    // The token kept by OnEnable names the subscription to end; without this step the event would
    // go on calling a disabled manager.
    Platform::SettingsCard::Closed().Unsubscribe(settingsClosedSubscription_);
    settingsClosedSubscription_ = 0;
}

void GameManager::SetPlaceholder() {
    if (!nameInput || !nameInput->placeholder)
        return;
    // A missing key and a stored "You" come out alike: both give the default name, which is shown
    // as "Player".
    const std::string stored = Platform::SettingsStore::Current().GetString(playerNameKey, defaultPlayerName);
    nameInput->placeholder->text = stored == defaultPlayerName ? placeholderForDefaultName : stored;
}

void GameManager::OnPlayerNameEntered() {
    if (nameInput && !nameInput->text.empty())
        Platform::SettingsStore::Current().SetString(playerNameKey, nameInput->text);
}

void GameManager::StartGame() {
    if (startPanel)
        startPanel->SetActive(false);
    if (gamePanel)
        gamePanel->SetActive(true);
    if (contestantManager)
        contestantManager->ActivateContestants();
    StartRoutine(Countdown());
    Platform::AnalyticsClient::Current().ProgressionEvent(Platform::ProgressionStatus::Start,
                                                          progressionName);
}

Platform::Routine GameManager::Countdown() {
    for (;;) {
        // The count goes up before the wait, so with gameDuration 3 the timer shows 2, 1 and 0 a
        // second apart, and EndGame follows one second after the 0. A gameDuration of 0 ends the
        // match on the first step.
        if (timePassed >= gameDuration) {
            if (timePanel)
                timePanel->ShowTime(0);
            // Without a leaderboard the rank falls back to 1, which opens the win panel. The rank
            // is read before EndGame disables the board.
            EndGame(leaderboardPanel ? leaderboardPanel->GetPlayerRank() : 1);
            co_return;
        }
        ++timePassed;
        if (timePanel)
            timePanel->ShowTime(gameDuration - timePassed);
        co_await Platform::Seconds{1.0f};
    }
}

void GameManager::EndGame(int rank) {
    // The match goes on behind the result panel, but the board beside it keeps the standings
    // that decided the result: it stops listening now (a restart brings a fresh, listening one).
    if (leaderboardPanel)
        leaderboardPanel->SetEnabled(false);
    if (gamePanel)
        gamePanel->SetActive(false);
    if (rank == 1)
        OpenWinPanel();
    else
        OpenLosePanel(rank);
}

void GameManager::OpenWinPanel() {
    if (winPanel)
        winPanel->SetActive(true);
}

void GameManager::OpenLosePanel(int rank) {
    if (!losePanel)
        return;
    if (losePanel->text)
        losePanel->text->text = LoseMessage(rank);
    // EndGame has disabled the board by now, so the margin belongs to the same standings as the
    // rank.
    if (leaderboardPanel)
        losePanel->ShowMargin(leaderboardPanel->GetPlayerMarginBehindLeader());
    losePanel->gameObject().SetActive(true);
}

void GameManager::OnRestartButton() {
    Platform::SceneManager::ReloadCurrentScene();
}

std::string GameManager::LoseMessage(int rank) {
    // English ordinals: 1st, 2nd, 3rd, 4th ... 11th, 12th, 13th ... 21st, 22nd, 23rd ... 111th.
    const int lastTwo = (rank < 0 ? -rank : rank) % 100;
    const char* suffix = "th";
    // Rank 112 leaves 12 and keeps "th"; rank 102 leaves 2 and gets "nd".
    if (lastTwo < 11 || lastTwo > 13) {
        switch (lastTwo % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return "YOU FINISHED " + std::to_string(rank) + suffix + "!";
}

TT_COMPONENT(GameManager) {
    type.Field("winPanel", &GameManager::winPanel);
    type.Field("startPanel", &GameManager::startPanel);
    type.Field("gamePanel", &GameManager::gamePanel);
    type.Field("losePanel", &GameManager::losePanel);
    type.Field("leaderboardPanel", &GameManager::leaderboardPanel);
    type.Field("timePanel", &GameManager::timePanel);
    type.Field("nameInput", &GameManager::nameInput);
    type.Field("contestantManager", &GameManager::contestantManager);
    type.Field("gameDuration", &GameManager::gameDuration, 0, 3600); // seconds
    type.Operation("StartGame", &GameManager::StartGame);
    type.Operation("OnPlayerNameEntered", &GameManager::OnPlayerNameEntered);
    type.Operation("OnRestartButton", &GameManager::OnRestartButton);
}
