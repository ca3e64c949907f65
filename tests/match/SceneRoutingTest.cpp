// Scene routing from the entry scene, the tutorial's start, end and continue control, and the
// start panel starting whatever the scene holds.
#include "MatchTestSupport.h"

#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "match/GameManager.h"
#include "match/SDKManager.h"
#include "match/SceneMaster.h"
#include "match/StartPanel.h"
#include "match/TutorialManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Platform;
using namespace MatchTest;
using SceneManagement::SceneMaster;
using Tutorial::TutorialManager;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The real entry scene beside one-object stand-ins of the tutorial and main scenes, so a load
// shows where the router sent the player without building a whole map.
struct RoutingAssets : TempAssets {
    RoutingAssets() {
        // The entry scene is read from the assets folder that was in use before the temporary one
        // replaced it, so the real file drives the routing.
        CopyRealScene("Entry");
        for (std::string name : {"Tutorial", "Main"})
            WriteScene(name,
                       R"({ "scene": ")" + name + R"(", "objects": [ { "name": ")" + name + R"(Root" } ] })");
    }
};

void Step(Engine& engine, int frames = 1) {
    for (int i = 0; i < frames; ++i)
        engine.Tick(kFrame);
}

void StepSeconds(Engine& engine, float seconds) {
    Step(engine, static_cast<int>(seconds * 60.0f + 0.5f));
}

} // namespace

TEST(SceneRouting, OnlyAStoredOneSendsTheEntrySceneToTheMainScene) {
    struct Case {
        std::optional<int> stored;
        const char* expected;
    };
    // A stored value other than exactly 1 leads to the tutorial, here 0, 2 and -1, so it is not
    // enough for the key to be set or positive.
    const Case cases[] = {
        {std::nullopt, "Tutorial"}, {0, "Tutorial"}, {1, "Main"}, {2, "Tutorial"}, {-1, "Tutorial"}};
    RoutingAssets assets;
    RecordingAnalytics analytics;
    RecordingSocial social;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : std::string("no key"));
        // Each case gets its own store, so a value from an earlier case cannot reach the next.
        SettingsScope settings;
        if (c.stored)
            settings.store.SetInt("tutorialDone", *c.stored);
        EXPECT_STREQ(SceneMaster::DestinationSceneName(), c.expected);
        EXPECT_EQ(TutorialManager::IsTutorialDone(), std::string(c.expected) == "Main");

        Engine engine;
        ASSERT_TRUE(engine.LoadSceneNow("Entry")) << engine.lastLoadError();
        // Loading alone does not route; the switch comes with the first tick.
        EXPECT_EQ(engine.sceneName(), "Entry");
        Step(engine);
        EXPECT_EQ(engine.sceneName(), c.expected) << "routed at the end of the first frame";
        EXPECT_NE(engine.scene().Find(std::string(c.expected) + "Root"), nullptr);
        EXPECT_NE(engine.scene().FindObjectOfType<SDKManager>(), nullptr) << "the service object survives";
        // The router belongs to the entry scene and goes with it, unlike the persistent service
        // object.
        EXPECT_EQ(engine.scene().FindObjectOfType<SceneMaster>(), nullptr);
    }
}

namespace {

// A tutorial built in code with a roster of one, its end panel and paint counter hidden and no
// match manager. The constructor runs the first frame; the store is declared before the engine and
// so outlives it.
struct TutorialScene {
    SettingsScope settings;
    Engine engine;
    TutorialManager* tutorial = nullptr;
    CountingContestant* contestant = nullptr;
    GameObject* endPanel = nullptr;
    GameObject* bubble = nullptr;
    GameObject* startPanelObject = nullptr;
    UI::StartPanel* startPanel = nullptr;

    TutorialScene() {
        Scene& s = engine.scene();
        GameObject* rosterObject = s.CreateObject("Contestants");
        auto* roster = rosterObject->AddComponent<Gameplay::ContestantBase::ContestantManager>();
        contestant = s.CreateObject("Player", &rosterObject->transform())->AddComponent<CountingContestant>();
        roster->contestans.emplace_back(contestant);
        endPanel = s.CreateObject("EndPanel");
        endPanel->SetActive(false);
        bubble = s.CreateObject("AmmoBubble");
        bubble->SetActive(false);
        tutorial = s.CreateObject("Tutorial")->AddComponent<TutorialManager>();
        tutorial->contestantManager = roster;
        tutorial->endPanel = endPanel;
        tutorial->ammoCountBubble = bubble;
        startPanelObject = s.CreateObject("StartPanel");
        startPanel = startPanelObject->AddComponent<UI::StartPanel>();
        Step(engine);
    }
    int StoredDone() const { return settings.store.GetInt("tutorialDone", 0); }
    // All three effects of the end together: panel shown, counter hidden and the done value stored
    // as 1.
    bool Ended() const { return endPanel->activeSelf() && !bubble->activeSelf() && StoredDone() == 1; }
};

} // namespace

TEST(TutorialFlow, TheStartControlWakesTheContestantsAndShowsThePaintCounter) {
    TutorialScene t;
    EXPECT_EQ(TutorialManager::instance.Get(), t.tutorial);
    // With no match manager present, the activation below can only come from the tutorial.
    EXPECT_EQ(GameManager::instance.Get(), nullptr);
    t.startPanel->StartGame();
    EXPECT_EQ(t.contestant->activations, 1);
    EXPECT_TRUE(t.bubble->activeSelf());
    EXPECT_FALSE(t.startPanelObject->activeSelf());
    EXPECT_FALSE(t.endPanel->activeSelf());
}

TEST(TutorialFlow, EndsTwoSecondsOfGameTimeAfterACapture) {
    TutorialScene t;
    t.tutorial->StartTutorial();
    t.tutorial->OnBuildingCaptured();
    // The two checks bracket the two-second delay: 114 frames make 1.9 seconds, and 12 more make
    // 2.1.
    StepSeconds(t.engine, 1.9f);
    EXPECT_FALSE(t.endPanel->activeSelf());
    EXPECT_TRUE(t.bubble->activeSelf());
    EXPECT_EQ(t.StoredDone(), 0);
    StepSeconds(t.engine, 0.2f);
    EXPECT_TRUE(t.Ended());
}

TEST(TutorialFlow, TwoCapturesEndItTwiceWithTheSameEffects) {
    TutorialScene t;
    t.tutorial->StartTutorial();
    t.tutorial->OnBuildingCaptured();
    // Each capture starts its own delay and does not restart or cancel the earlier one. With
    // captures at 0 and 1 second, the ends fall at 2 and 3; the checks come at 2.05, 2.95 and
    // 3.05.
    StepSeconds(t.engine, 1.0f);
    t.tutorial->OnBuildingCaptured();
    StepSeconds(t.engine, 1.05f);
    ASSERT_TRUE(t.Ended());
    // Undo the visible effects: the second end call puts them back.
    t.endPanel->SetActive(false);
    t.bubble->SetActive(true);
    StepSeconds(t.engine, 0.9f);
    EXPECT_FALSE(t.endPanel->activeSelf());
    StepSeconds(t.engine, 0.1f);
    EXPECT_TRUE(t.Ended());
}

TEST(TutorialFlow, TheEndWaitsWhileGameTimeStandsStill) {
    TimeScaleGuard guard;
    TutorialScene t;
    // A capture sets off the end even without a start. The counter is still hidden here, so the
    // end shows in the panel and the stored value.
    t.tutorial->OnBuildingCaptured();
    StepSeconds(t.engine, 1.0f);
    SDKManager::OnHideOrShow(false);
    StepSeconds(t.engine, 10.0f);
    EXPECT_FALSE(t.endPanel->activeSelf());
    EXPECT_EQ(t.StoredDone(), 0);
    SDKManager::OnHideOrShow(true);
    // One second passed before the hiding, so 0.9 more makes 1.9 of game time and the next 0.2
    // crosses the limit; the ten hidden seconds count for nothing.
    StepSeconds(t.engine, 0.9f);
    EXPECT_FALSE(t.endPanel->activeSelf());
    StepSeconds(t.engine, 0.2f);
    EXPECT_TRUE(t.Ended());
}

TEST(TutorialFlow, ContinueLeavesForTheMainSceneEvenBeforeTheEnd) {
    RoutingAssets assets;
    TutorialScene t;
    // Neither a start nor a capture has happened, so no end is pending that could store the done
    // value.
    t.tutorial->OnContinueButton();
    EXPECT_EQ(TutorialManager::instance.Get(), nullptr) << "cleared before the load";
    Step(t.engine);
    EXPECT_EQ(t.engine.sceneName(), "Main");
    EXPECT_EQ(t.StoredDone(), 0) << "leaving early does not mark the tutorial done";
}

TEST(StartPanel, StartsTheMatchThenTheTutorialAndHidesItself) {
    RecordingAnalytics analytics;
    TutorialScene t;
    auto* match = t.engine.scene().CreateObject("Match")->AddComponent<GameManager>();
    GameObject* gamePanel = t.engine.scene().CreateObject("GamePanel");
    gamePanel->SetActive(false);
    match->gamePanel = gamePanel;
    // Both managers share one roster, so the same contestant is woken by each and the count
    // reaches 2.
    match->contestantManager = t.tutorial->contestantManager;
    Step(t.engine);
    t.startPanel->StartGame();
    EXPECT_TRUE(gamePanel->activeSelf());
    EXPECT_EQ(t.contestant->activations, 2) << "once by the match, once by the tutorial";
    EXPECT_TRUE(t.bubble->activeSelf());
    EXPECT_FALSE(t.startPanelObject->activeSelf());
    EXPECT_EQ(analytics.progressions.size(), 1u);
}

TEST(StartPanel, WithNeitherManagerItOnlyHidesItself) {
    SettingsScope settings;
    Engine engine;
    GameObject* o = engine.scene().CreateObject("StartPanel");
    auto* panel = o->AddComponent<UI::StartPanel>();
    Step(engine);
    // The instances are static, so this first makes sure that no manager from an earlier test is
    // still registered; otherwise the start would reach it.
    ASSERT_EQ(TutorialManager::instance.Get(), nullptr);
    ASSERT_EQ(GameManager::instance.Get(), nullptr);
    panel->StartGame();
    EXPECT_FALSE(o->activeSelf());
}
