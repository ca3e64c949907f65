// The HUD and leaderboard-row templates as a scene uses them: a copy of the HUD bound to a match
// manager by the references the scene sets, the start button starting the match, the rows made
// from the row template, and the end of a match showing its result panel with a bound restart.
#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "match/GameManager.h"
#include "match/HudSceneText.h"
#include "match/MatchTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneLoader.h"
#include "platform/ui/Ui.h"
#include "presentation/ContestantRank.h"
#include "presentation/LeaderboardPanel.h"
#include "presentation/LosePanel.h"
#include "presentation/TimePanel.h"

#include <gtest/gtest.h>

#include <string>

using namespace Platform;

namespace {

struct HudScene {
    MatchTest::SettingsScope settings;
    MatchTest::RecordingAnalytics analytics;
    Engine engine;
    GameManager* match = nullptr;

    explicit HudScene(int gameDuration) {
        SceneLoader loader(engine);
        EXPECT_TRUE(
            loader.PrepareText("HudCheck.json", MatchTest::HudSceneText("HudCheck", gameDuration, true)))
            << loader.error();
        loader.Create();
        match = GameManager::instance.Get();
        engine.Tick(1.0f / 60.0f);
    }
    GameObject& Find(const char* name) { return *engine.scene().Find(name); }
};

} // namespace

TEST(HudTemplate, DropsIntoASceneBoundToTheMatchManager) {
    HudScene h(180);
    ASSERT_NE(h.match, nullptr);
    ASSERT_TRUE(h.match->startPanel && h.match->gamePanel && h.match->winPanel && h.match->losePanel &&
                h.match->leaderboardPanel && h.match->timePanel && h.match->nameInput);
    EXPECT_TRUE(h.match->startPanel->activeSelf());
    EXPECT_FALSE(h.match->gamePanel->activeSelf());
    EXPECT_FALSE(h.match->winPanel->activeSelf());
    EXPECT_FALSE(h.match->losePanel->gameObject().activeSelf());
    EXPECT_EQ(h.match->nameInput->placeholder->text, "Player");

    // The leaderboard made one row from the row template, named and coloured.
    const auto& rows = h.match->leaderboardPanel->contestantRanks;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->nameText->text, "You");
    EXPECT_EQ(rows[0]->scoreText->text, "0.0%");
    EXPECT_FLOAT_EQ(rows[0]->rect->offsetMin.x, 150);
    EXPECT_EQ(rows[0]->nameText->color, RgbaF::From(Rgba8(0x2F, 0x7B, 0xF5, 255)));

    // Entering a nickname reaches the match manager.
    h.match->nameInput->SetText("Ann");
    h.match->nameInput->EndEdit();
    EXPECT_EQ(h.settings.store.GetString("playerName", "?"), "Ann");

    // The start button runs the start panel's StartGame.
    auto* start = h.Find("StartButton").GetComponent<Button>();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->Click());
    EXPECT_FALSE(h.match->startPanel->activeSelf());
    EXPECT_TRUE(h.match->gamePanel->activeSelf());
    EXPECT_EQ(h.match->timePanel->remainingTimeText->text, "2:59");
    EXPECT_EQ(h.analytics.progressions.size(), 1u);
}

TEST(HudTemplate, TheEndShowsTheResultPanelAndBothRestartButtonsCallTheMatchManager) {
    HudScene h(0);
    h.Find("StartButton").GetComponent<Button>()->Click();
    ASSERT_TRUE(h.match->winPanel->activeSelf()) << "alone on the board: first";
    auto* restart =
        h.match->winPanel->transform().children().back()->gameObject().GetComponentInChildren<Button>();
    ASSERT_NE(restart, nullptr);
    ASSERT_EQ(restart->onClick.size(), 1u);
    EXPECT_EQ(restart->onClick[0].target.Get(), h.match);
    EXPECT_EQ(restart->onClick[0].operation, "OnRestartButton");
    auto* loseRestart =
        h.match->losePanel->transform().children().back()->gameObject().GetComponentInChildren<Button>(true);
    ASSERT_NE(loseRestart, nullptr);
    ASSERT_EQ(loseRestart->onClick.size(), 1u);
    EXPECT_EQ(loseRestart->onClick[0].target.Get(), h.match);
    h.match->OpenLosePanel(4);
    EXPECT_EQ(h.match->losePanel->text->text, "YOU FINISHED 4th!");
    // Alone on the board the player trails nobody: the close-finish line.
    ASSERT_TRUE(h.match->losePanel->marginText);
    EXPECT_EQ(h.match->losePanel->marginText->text, "So close! Try again.");
}
