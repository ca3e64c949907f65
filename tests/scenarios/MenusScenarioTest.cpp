// The menus as a player meets them in the real scenes: Enter, Space and the gamepad press the
// visible card's main button, the back control and a hidden window pause any scene however the
// program was started (here the main scene loaded directly), the pause card holds the game until
// continue, and the settings card turns settings on and off and takes the nickname. And the
// layouts at three window shapes: no card covers the tutorial's hint or the leaderboard.
#include "match/GameManager.h"
#include "match/MatchTestSupport.h"
#include "match/TutorialManager.h"
#include "platform/core/AppEvents.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/services/Haptics.h"
#include "platform/ui/PauseModule.h"
#include "platform/ui/SettingToggle.h"
#include "platform/ui/SettingsCard.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiModule.h"
#include "presentation/LosePanel.h"
#include "presentation/TimePanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Platform::Key;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct SceneRun {
    MatchTest::SettingsScope settings;
    MatchTest::RecordingAnalytics analytics;
    Platform::Engine engine;
    std::vector<std::unique_ptr<Platform::EngineModule>> modules;

    explicit SceneRun(const char* scene, Platform::Vec2 screen = {720, 1280}) {
        Platform::LaunchOptions::Set({});
        Platform::LaunchOptions::ClearExitRequest();
        Platform::Input::Reset();
        Platform::Input::SetScreenSize(screen);
        Platform::Random::InitState(11);
        modules = Platform::ModuleRegistry::CreateAll({.headless = true});
        for (auto& m : modules)
            engine.AddModule(*m);
        EXPECT_TRUE(engine.LoadSceneNow(scene)) << engine.lastLoadError();
        Tick();
    }
    ~SceneRun() {
        engine.scene().DestroyEverything();
        for (auto& m : modules)
            engine.RemoveModule(*m);
        Platform::Input::Reset();
        Platform::Input::SetScreenSize({1280, 720});
        Platform::LaunchOptions::ClearExitRequest();
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Platform::Input::BeginFrame();
            engine.Tick(kFrame);
        }
    }
    // One frame in which `k` goes down, then one in which it comes up.
    void Press(Key k) {
        Platform::Input::BeginFrame();
        Platform::Input::SetKey(k, true);
        engine.Tick(kFrame);
        Platform::Input::BeginFrame();
        Platform::Input::SetKey(k, false);
        engine.Tick(kFrame);
    }
    void Type(const std::string& text) {
        Platform::Input::BeginFrame();
        Platform::Input::AddText(text);
        engine.Tick(kFrame);
    }
    // The first shown object of that name (several cards have a "SettingsButton"), below `under` if given.
    Platform::GameObject* FindShown(const char* name, Platform::GameObject* under = nullptr) {
        std::vector<Platform::Transform*> open(engine.scene().roots().begin(), engine.scene().roots().end());
        if (under)
            open.assign(1, &under->transform());
        for (std::size_t i = 0; i < open.size(); ++i) {
            Platform::GameObject& o = open[i]->gameObject();
            if (!o.activeInHierarchy())
                continue;
            if (o.name == name)
                return &o;
            for (Platform::Transform* c : open[i]->children())
                open.push_back(c);
        }
        return nullptr;
    }
    void Tap(const char* name, Platform::GameObject* under = nullptr) {
        Tick(); // a frame passes between taps
        // Headless runs lay out only for input; lay out what the last tap opened to aim at it.
        if (Platform::UiModule* ui = Platform::UiModule::Current())
            ui->Layout();
        Platform::GameObject* o = FindShown(name, under);
        ASSERT_NE(o, nullptr) << name;
        const Platform::Rect2D r = o->GetComponent<Platform::UiRect>()->ScreenRect();
        const Platform::Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
        Platform::Input::BeginFrame();
        Platform::Input::SetPointer(true, c);
        engine.Tick(kFrame);
        Platform::Input::BeginFrame();
        Platform::Input::SetPointer(false, c);
        engine.Tick(kFrame);
    }
    Platform::GameObject& Find(const char* name) {
        Platform::GameObject* o = engine.scene().Find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    bool Shown(const char* name) {
        Platform::GameObject* o = engine.scene().Find(name);
        return o && o->activeInHierarchy();
    }
};

} // namespace

TEST(MenusScenario, EveryMainButtonKeyStartsTheMatchAndTheNameBoxKeepsEnter) {
    for (Key k : {Key::Enter, Key::Space, Key::GamepadA, Key::GamepadStart}) {
        SCOPED_TRACE(static_cast<int>(k));
        SceneRun s("Main");
        GameManager* match = GameManager::instance.Get();
        ASSERT_NE(match, nullptr);
        s.Press(k);
        EXPECT_FALSE(match->startPanel->activeSelf()) << "the start card's PLAY was pressed";
        EXPECT_TRUE(match->gamePanel->activeSelf());
    }

    // While the name box has the keyboard, Enter finishes the name and does not start.
    SceneRun s("Main");
    GameManager* match = GameManager::instance.Get();
    s.Tap("NameInput");
    s.Type("Ann");
    s.Press(Key::Enter);
    EXPECT_EQ(s.settings.store.GetString("playerName", "?"), "Ann");
    EXPECT_TRUE(match->startPanel->activeSelf());
    s.Press(Key::Enter);
    EXPECT_FALSE(match->startPanel->activeSelf()) << "the next Enter presses PLAY";
}

TEST(MenusScenario, AHiddenWindowPausesTheMainSceneUntilThePlayerContinues) {
    SceneRun s("Main");
    s.Press(Key::Enter); // the match runs
    GameManager* match = GameManager::instance.Get();
    const std::string timerAtPause = match->timePanel->remainingTimeText->text;

    Platform::AppEvents::VisibilityChanged().Call(false);
    s.Tick();
    EXPECT_TRUE(Platform::Time::paused());
    EXPECT_TRUE(s.Shown("PauseCard"));
    const float gameTime = Platform::Time::time();
    s.Tick(180);
    EXPECT_EQ(Platform::Time::time(), gameTime) << "game time stands still";
    EXPECT_EQ(match->timePanel->remainingTimeText->text, timerAtPause);

    // Shown again (also when a service sets the time scale back to 1): still paused, card up.
    Platform::AppEvents::VisibilityChanged().Call(true);
    Platform::Time::SetTimeScale(1);
    s.Tick(10);
    EXPECT_TRUE(Platform::Time::paused());
    EXPECT_EQ(Platform::Time::time(), gameTime);
    EXPECT_TRUE(s.Shown("PauseCard"));

    // The card's main button is CONTINUE.
    s.Press(Key::Enter);
    EXPECT_FALSE(Platform::Time::paused());
    EXPECT_FALSE(s.Shown("PauseCard"));
    s.Tick(70);
    EXPECT_GT(Platform::Time::time(), gameTime);
    EXPECT_NE(match->timePanel->remainingTimeText->text, timerAtPause) << "the countdown goes on";
}

TEST(MenusScenario, TheBackControlPausesAndResumesAndThePauseCardRestartsOrQuits) {
    for (Key k : {Key::Escape, Key::GamepadBack, Key::GamepadB}) {
        SCOPED_TRACE(static_cast<int>(k));
        SceneRun s("Tutorial");
        s.Press(k);
        EXPECT_TRUE(Platform::Time::paused());
        EXPECT_TRUE(s.Shown("PauseCard"));
        s.Press(k);
        EXPECT_FALSE(Platform::Time::paused());
        EXPECT_FALSE(s.Shown("PauseCard"));
        EXPECT_FALSE(Platform::LaunchOptions::ExitRequested()) << "Esc no longer quits";
    }

    SceneRun s("Main");
    s.Press(Key::Enter);
    // A weak reference, not the address: the new match may well be made where the old one was.
    const Platform::Ref<GameManager> before = GameManager::instance;
    ASSERT_TRUE(before);
    s.Press(Key::Escape);
    s.Tap("RestartButton");
    s.Tick();
    EXPECT_FALSE(before) << "the old match went with its scene";
    ASSERT_TRUE(GameManager::instance) << "the scene was loaded again";
    EXPECT_FALSE(Platform::Time::paused());
    EXPECT_TRUE(GameManager::instance->startPanel->activeSelf());

    s.Press(Key::Escape);
    s.Tap("QuitButton");
    EXPECT_TRUE(Platform::LaunchOptions::ExitRequested());
}

TEST(MenusScenario, TheSettingsCardTurnsVibrationOffAndTakesTheNickname) {
    SceneRun s("Main");
    GameManager* match = GameManager::instance.Get();
    Platform::SettingsCard* card = Platform::SettingsCard::Current();
    ASSERT_NE(card, nullptr);
    s.Tap("SettingsButton"); // on the start card
    ASSERT_TRUE(card->IsOpen());
    EXPECT_TRUE(Platform::Haptics::Enabled());
    s.Tap("Toggle hapticsEnabled");
    EXPECT_FALSE(Platform::Haptics::Enabled());
    EXPECT_EQ(s.settings.store.GetInt("hapticsEnabled", -1), 0);
    auto* vibration = s.Find("Toggle hapticsEnabled").GetComponent<Platform::SettingToggle>();
    EXPECT_EQ(vibration->knob->anchorMin.x, 0.0f) << "the knob shows off";
    s.Tap("Toggle hapticsEnabled");
    EXPECT_TRUE(Platform::Haptics::Enabled());
    EXPECT_EQ(vibration->knob->anchorMin.x, 1.0f);

    // A further setting is one call; its row works like the others.
    Platform::SettingToggle* sound = card->AddToggle("Sound", "soundEnabled", 1);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->label->text, "Sound");
    s.Tick();
    s.Tap("Toggle soundEnabled");
    EXPECT_EQ(s.settings.store.GetInt("soundEnabled", -1), 0);

    // The nickname: Enter finishes it without closing the card; the start card then shows it.
    s.Tap("NameInput", &s.Find("SettingsCard"));
    s.Type("Zoë");
    s.Press(Key::Enter);
    EXPECT_EQ(s.settings.store.GetString("playerName", "?"), "Zoë");
    EXPECT_TRUE(card->IsOpen());
    s.Press(Key::Enter); // DONE
    EXPECT_FALSE(card->IsOpen());
    EXPECT_EQ(match->nameInput->placeholder->text, "Zoë");
    EXPECT_TRUE(match->startPanel->activeSelf()) << "the Enter that closed the card did not also start";

    // From the pause card; back closes the settings and shows the pause card again.
    s.Press(Key::Escape);
    s.Tap("SettingsButton", &s.Find("PauseCard"));
    EXPECT_TRUE(card->IsOpen());
    EXPECT_FALSE(s.Shown("PauseCard"));
    s.Press(Key::Escape);
    EXPECT_FALSE(card->IsOpen());
    EXPECT_TRUE(Platform::Time::paused());
    EXPECT_TRUE(s.Shown("PauseCard"));
}

namespace {

bool Overlap(const Platform::Rect2D& a, const Platform::Rect2D& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Where `o` is drawn now (headless runs lay out only for input, so lay out first).
Platform::Rect2D RectOf(Platform::GameObject& o) {
    if (Platform::UiModule* ui = Platform::UiModule::Current())
        ui->Layout();
    return o.GetComponent<Platform::UiRect>()->ScreenRect();
}

// The first child named `name` below `parent`.
Platform::GameObject* Below(Platform::GameObject& parent, const char* name) {
    for (Platform::Transform* c : parent.transform().children()) {
        if (c->gameObject().name == name)
            return &c->gameObject();
        if (Platform::GameObject* deeper = Below(c->gameObject(), name))
            return deeper;
    }
    return nullptr;
}

const Platform::Vec2 kScreens[] = {{720, 1280}, {1280, 720}, {480, 854}};

} // namespace

TEST(MenusLayout, NoCardCoversTheTutorialHintAtAnyWindowShape) {
    for (Platform::Vec2 screen : kScreens) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        SceneRun s("Tutorial", screen);
        Platform::GameObject& hint = s.Find("Hint");
        Platform::GameObject* card = Below(s.Find("StartPanel"), "Card");
        ASSERT_NE(card, nullptr);
        EXPECT_FALSE(Overlap(RectOf(hint), RectOf(*card)));
        EXPECT_GT(RectOf(hint).y, 0.0f);
        EXPECT_LE(RectOf(hint).y + RectOf(hint).h, screen.y) << "the hint is on screen";

        // The hint goes once the tower is painted, and so is not under the end card.
        Tutorial::TutorialManager::instance->OnBuildingCaptured();
        EXPECT_FALSE(hint.activeSelf());
    }
}

TEST(MenusLayout, NoCardCoversTheLeaderboardsFiguresAtAnyWindowShape) {
    for (Platform::Vec2 screen : kScreens) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        SceneRun s("Main", screen);
        GameManager* match = GameManager::instance.Get();
        Platform::GameObject& board = s.Find("Leaderboard");
        Platform::GameObject* startCard = Below(*match->startPanel, "Card");
        ASSERT_NE(startCard, nullptr);
        EXPECT_FALSE(Overlap(RectOf(board), RectOf(*startCard)));
        EXPECT_FALSE(Overlap(RectOf(board), RectOf(s.Find("SettingsButton"))));
        for (int rank : {1, 2}) {
            match->EndGame(rank);
            s.Tick();
            Platform::GameObject& panel = rank == 1 ? *match->winPanel : match->losePanel->gameObject();
            Platform::GameObject* card = Below(panel, "Card");
            ASSERT_NE(card, nullptr);
            EXPECT_FALSE(Overlap(RectOf(board), RectOf(*card))) << "rank " << rank;
            panel.SetActive(false);
        }
    }
}
