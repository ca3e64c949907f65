// The match manager: the nickname entry, the start, the countdown on the timer, the result
// panels with the lose message, the single analytics event and the restart.
#include "MatchTestSupport.h"

#include "contestants/ContestantManager.h"
#include "match/GameManager.h"
#include "match/SDKManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Ui.h"
#include "presentation/LeaderboardPanel.h"
#include "presentation/LosePanel.h"
#include "presentation/TimePanel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Platform;
using namespace MatchTest;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A match scene built in code: the panels, the timer, the lose panel's message, the nickname
// entry with its placeholder, a roster of one counting contestant and an empty leaderboard.
struct MatchScene {
    // The settings store and the analytics recorder come before the engine, since members are
    // destroyed in reverse order: the engine and its components go first, while both are still
    // installed.
    SettingsScope settings;
    RecordingAnalytics analytics;
    Engine engine;
    GameManager* match = nullptr;
    GameObject* startPanel = nullptr;
    GameObject* gamePanel = nullptr;
    GameObject* winPanel = nullptr;
    UI::LosePanel* losePanel = nullptr;
    Text* timerText = nullptr;
    Text* loseText = nullptr;
    InputField* nameInput = nullptr;
    Text* placeholder = nullptr;
    CountingContestant* contestant = nullptr;

    // Runs the first frame unless told otherwise, so settings can be stored before it.
    explicit MatchScene(int gameDuration = 180, bool runFirstFrame = true) {
        Scene& s = engine.scene();
        match = s.CreateObject("Match")->AddComponent<GameManager>();
        match->gameDuration = gameDuration;
        startPanel = s.CreateObject("StartPanel");
        gamePanel = s.CreateObject("GamePanel");
        gamePanel->SetActive(false);
        winPanel = s.CreateObject("WinPanel");
        winPanel->SetActive(false);
        GameObject* lose = s.CreateObject("LosePanel");
        losePanel = lose->AddComponent<UI::LosePanel>();
        loseText = s.CreateObject("Message", &lose->transform())->AddComponent<Text>();
        // A marker text: after a win it must still read "unset", which shows that only a loss
        // writes the message.
        loseText->text = "unset";
        losePanel->text = loseText;
        lose->SetActive(false);
        auto* timer = s.CreateObject("Timer", &gamePanel->transform())->AddComponent<UI::TimePanel>();
        timerText = timer->gameObject().AddComponent<Text>();
        timer->remainingTimeText = timerText;
        GameObject* input = s.CreateObject("NameInput", &startPanel->transform());
        nameInput = input->AddComponent<InputField>();
        placeholder = s.CreateObject("Placeholder", &input->transform())->AddComponent<Text>();
        placeholder->text = "template";
        nameInput->placeholder = placeholder;
        GameObject* roster = s.CreateObject("Contestants");
        auto* manager = roster->AddComponent<Gameplay::ContestantBase::ContestantManager>();
        contestant = s.CreateObject("Player", &roster->transform())->AddComponent<CountingContestant>();
        manager->contestans.emplace_back(contestant);
        auto* board = s.CreateObject("Leaderboard")->AddComponent<UI::Leaderboard::LeaderboardPanel>();

        // The references are set before the first tick because the manager reads the stored name
        // and fills the placeholder on that frame.
        match->startPanel = startPanel;
        match->gamePanel = gamePanel;
        match->winPanel = winPanel;
        match->losePanel = losePanel;
        match->timePanel = timer;
        match->nameInput = nameInput;
        match->contestantManager = manager;
        match->leaderboardPanel = board;
        if (runFirstFrame)
            Step();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.Tick(kFrame);
    }
    // Rounds to the nearest whole frame, since the cast alone would truncate: 1.5 seconds becomes
    // 90 frames.
    void StepSeconds(float seconds) { Step(static_cast<int>(seconds * 60.0f + 0.5f)); }
    // A roster of one finishes first, so a finished match shows the win panel; the lose panel is
    // not looked at.
    bool Ended() const { return !gamePanel->activeSelf() && winPanel->activeSelf(); }
};

} // namespace

TEST(MatchNickname, ThePlaceholderShowsTheStoredNameOrPlayerForTheDefault) {
    // Only the exact spelling "You" counts as the default name; "you" and "YOU" are shown as
    // ordinary names, and a missing key is treated like the default.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "Player"}, {"You", "Player"}, {"you", "you"}, {"YOU", "YOU"}, {"Ann", "Ann"}};
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored.value_or("no key"));
        // The first frame is held back so the name is in the store when the manager first looks
        // for it.
        MatchScene m(180, false);
        if (stored)
            m.settings.store.SetString("playerName", *stored);
        m.nameInput->text = "typed";
        m.Step();
        EXPECT_EQ(m.placeholder->text, shown);
        EXPECT_EQ(m.nameInput->text, "typed") << "the input's own text is left alone";
    }
}

TEST(MatchNickname, AnEnteredNameIsStoredAsTypedAndAnEmptyOneChangesNothing) {
    // An empty optional means the key must not exist afterwards. Spaces around a name are kept,
    // and "You" is stored like any other name.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Zed", "Zed"}, {"  spaced ", "  spaced "}, {"You", "You"}, {"", std::nullopt}};
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE("typed \"" + typed + "\"");
        MatchScene m;
        m.nameInput->text = typed;
        m.match->OnPlayerNameEntered();
        EXPECT_EQ(m.settings.store.HasKey("playerName"), stored.has_value());
        if (stored) {
            EXPECT_EQ(m.settings.store.GetString("playerName", "?"), *stored);
        }
    }
    MatchScene m;
    m.settings.store.SetString("playerName", "Ann");
    m.nameInput->text = "";
    m.match->OnPlayerNameEntered();
    EXPECT_EQ(m.settings.store.GetString("playerName", "?"), "Ann") << "an empty entry keeps the stored name";
}

TEST(MatchStart, HidesTheStartPanelShowsTheGameWakesTheRosterAndReportsOnce) {
    MatchScene m;
    EXPECT_EQ(GameManager::instance.Get(), m.match);
    EXPECT_TRUE(m.analytics.progressions.empty());
    m.match->StartGame();
    EXPECT_FALSE(m.startPanel->activeSelf());
    EXPECT_TRUE(m.gamePanel->activeSelf());
    EXPECT_EQ(m.contestant->activations, 1);
    ASSERT_EQ(m.analytics.progressions.size(), 1u);
    EXPECT_EQ(m.analytics.progressions[0].first, ProgressionStatus::Start);
    EXPECT_EQ(m.analytics.progressions[0].second, "MainLevel");
    // One second past the default 180, so the whole match has run and a second event at its end
    // would have been recorded.
    m.StepSeconds(181);
    ASSERT_TRUE(m.Ended());
    EXPECT_EQ(m.analytics.progressions.size(), 1u) << "nothing is sent at the end";
}

// The first second is counted inside the start call, so the timer never shows the full duration:
// 180 gives 179 left, or "2:59", and 61 gives 60, or "1:00". The timer therefore reaches 0 one
// second before the match ends.
TEST(MatchCountdown, FirstAndLastTimerValuesForEachDuration) {
    struct Case {
        int duration;
        const char* atStart;
    };
    const Case cases[] = {{180, "2:59"}, {61, "1:00"}, {1, "0:00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        MatchScene m(c.duration);
        m.match->StartGame();
        EXPECT_EQ(m.timerText->text, c.atStart);
        EXPECT_EQ(m.match->TimePassed(), 1);
        // Checks fall half a second between the countdown's steps, so a small rounding error in
        // game time cannot tip them. For 180 the timer is read at 1.5 seconds, when it shows 178
        // left, then at 179.5, after it reached 0 at 179, and at 180.5, after the end at 180.
        float elapsed = 0.0f;
        if (c.duration > 1) {
            m.StepSeconds(1.5f);
            elapsed = 1.5f;
            EXPECT_EQ(m.timerText->text, NumberFormat::Clock(c.duration - 2));
        }
        // Half a second after the timer reached 0 the match still runs...
        m.StepSeconds(static_cast<float>(c.duration) - 0.5f - elapsed);
        EXPECT_EQ(m.timerText->text, "0:00");
        EXPECT_TRUE(m.gamePanel->activeSelf());
        EXPECT_FALSE(m.winPanel->activeSelf());
        // ...and one second after it reached 0 it has ended.
        m.StepSeconds(1.0f);
        EXPECT_TRUE(m.Ended());
        EXPECT_EQ(m.timerText->text, "0:00");
        EXPECT_EQ(m.match->TimePassed(), c.duration);
    }
}

// No frame is stepped after the start, so what follows has to happen inside that one call. No
// second is counted, and the timer shows 0:00 for -5 as well, not a negative time.
TEST(MatchCountdown, ADurationOfZeroOrLessEndsInTheSameCallAsTheStart) {
    for (int duration : {0, -5}) {
        SCOPED_TRACE(duration);
        MatchScene m(duration);
        m.timerText->text = "untouched";
        m.match->StartGame();
        EXPECT_TRUE(m.Ended());
        EXPECT_EQ(m.timerText->text, "0:00");
        EXPECT_EQ(m.match->TimePassed(), 0);
        EXPECT_EQ(m.analytics.progressions.size(), 1u) << "the start is still reported";
    }
}

TEST(MatchCountdown, StandsStillWhileTheGameIsHidden) {
    // The time scale is global, so without the guard a test that left while the game was hidden
    // would stop time for the tests after it.
    TimeScaleGuard guard;
    MatchScene m(10);
    m.match->StartGame();
    // The start shows 0:09, then the steps at 1 and 2 seconds bring it to 0:07; the next is due at
    // 3.
    m.StepSeconds(2.5f);
    EXPECT_EQ(m.timerText->text, "0:07");
    SDKManager::OnHideOrShow(false);
    // Three times the length of the match in frames, so a countdown that ignored the time scale
    // would have ended it.
    m.StepSeconds(30.0f);
    EXPECT_EQ(m.timerText->text, "0:07");
    EXPECT_FALSE(m.Ended());
    SDKManager::OnHideOrShow(true);
    m.StepSeconds(1.0f);
    EXPECT_EQ(m.timerText->text, "0:06");
}

TEST(MatchResult, TheRankChoosesTheWinPanelOrTheLoseMessage) {
    // A null message stands for the win: rank 1 shows the win panel and leaves the lose message at
    // "unset".
    const std::pair<int, const char*> cases[] = {{1, nullptr},
                                                 {2, "YOU FINISHED 2nd!"},
                                                 {3, "YOU FINISHED 3rd!"},
                                                 {4, "YOU FINISHED 4th!"},
                                                 {5, "YOU FINISHED 5th!"}};
    for (const auto& [rank, message] : cases) {
        SCOPED_TRACE(rank);
        MatchScene m;
        // The match is ended without having been started, so the game panel is shown by hand to
        // make its hiding visible.
        m.gamePanel->SetActive(true);
        m.match->EndGame(rank);
        EXPECT_FALSE(m.gamePanel->activeSelf());
        EXPECT_EQ(m.winPanel->activeSelf(), message == nullptr);
        EXPECT_EQ(m.losePanel->gameObject().activeSelf(), message != nullptr);
        EXPECT_EQ(m.loseText->text, message ? message : "unset");
        if (message) {
            EXPECT_EQ(GameManager::LoseMessage(rank), message);
        }
    }
}

TEST(MatchResult, TheLoseMessageUsesEnglishOrdinalsForAnyRosterSize) {
    // The ending follows the last digit except for 11 to 13 in each hundred: 21 gives 21st and 101
    // gives 101st, but 11 and 111 give 11th and 111th. Rank 1 is covered here although ending with
    // it shows the win panel.
    const std::pair<int, const char*> cases[] = {
        {1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},     {10, "10th"},
        {11, "11th"},   {12, "12th"},   {13, "13th"},   {14, "14th"},   {21, "21st"},
        {22, "22nd"},   {23, "23rd"},   {24, "24th"},   {100, "100th"}, {101, "101st"},
        {102, "102nd"}, {111, "111th"}, {112, "112th"}, {113, "113th"}, {121, "121st"}};
    for (const auto& [rank, ordinal] : cases)
        EXPECT_EQ(GameManager::LoseMessage(rank), std::string("YOU FINISHED ") + ordinal + "!") << rank;
}

TEST(MatchRestart, ReloadsTheSceneWithFreshObjects) {
    TempAssets assets;
    // The scene holds only the manager with no panel, roster or timer set, so start and restart
    // must also work without them.
    assets.WriteScene("Arena", R"({ "scene": "Arena", "objects": [
        { "name": "Match", "components": [ { "type": "GameManager", "gameDuration": 5 } ] } ] })");
    SettingsScope settings;
    RecordingAnalytics analytics;
    Engine engine;
    ASSERT_TRUE(engine.LoadSceneNow("Arena")) << engine.lastLoadError();
    engine.Tick(kFrame);
    Ref<GameManager> first = GameManager::instance;
    ASSERT_TRUE(first);
    // Starting counts the first second at once, so the 0 read after the restart can only come from
    // a new manager.
    first->StartGame();
    engine.Tick(kFrame);
    first->OnRestartButton();
    engine.Tick(kFrame);
    EXPECT_FALSE(first) << "the old match is gone";
    ASSERT_TRUE(GameManager::instance);
    EXPECT_EQ(GameManager::instance->TimePassed(), 0);
    EXPECT_EQ(GameManager::instance->gameDuration, 5);
    EXPECT_EQ(engine.sceneName(), "Arena");
}
