// A whole game without a person: the autopilot starts from the entry scene with a fresh
// settings file, plays the tutorial to its end panel and presses continue, plays the main match
// to its result panel and ends the run; the run report then agrees with itself and with the
// board. And the main scene's HUD as a player meets it: the start card over the joystick, the
// camera on the player's leader, the paint bubble above it.
#include "autopilot/AutopilotModule.h"
#include "contestants/ContestantManager.h"
#include "contestants/Player.h"
#include "control/PlayerMotor.h"
#include "map/MapManager.h"
#include "match/GameManager.h"
#include "match/MatchTestSupport.h"
#include "match/TutorialManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "platform/core/RunReport.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Ui.h"
#include "presentation/AmmoBubble.h"
#include "presentation/CameraFollow.h"
#include "presentation/LosePanel.h"
#include "presentation/SeeThroughCamera.h"
#include "ragdolls/Ragdoll.h"
#include "scenarios/MainSceneFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// About 333 seconds of game time at 60 frames a second; it stops a run that never asks to exit.
constexpr int kFrameLimit = 20000;

// The process id in the name keeps test processes running side by side off each other's file. The
// file is removed before use as well, since a leftover would make the run something other than a
// first launch; removing a missing file does no harm.
struct FreshSettingsFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("towertint-fullgame-" + std::to_string(::getpid()) + ".json");
    FreshSettingsFile() { std::filesystem::remove(path); }
    ~FreshSettingsFile() { std::filesystem::remove(path); }
};

// Owns one whole autopilot run and the process-wide settings it changes. Member order matters: the
// file is declared first and so is deleted last, after the store that uses it, and the engine
// outlives the modules. The driver pointer comes from a module and is good only as long as the
// modules are.
struct DrivenRun {
    FreshSettingsFile file;
    std::unique_ptr<Platform::SettingsStore> store;
    MatchTest::RecordingAnalytics analytics;
    Platform::Engine engine;
    std::vector<std::unique_ptr<Platform::EngineModule>> modules;
    const Autopilot::Driver* driver = nullptr;
    std::vector<std::string> scenes;
    int frames = 0;
    // Bad frames are counted rather than failed on the spot, so a long run gives one result at its
    // end.
    int framesWithBadSums = 0;

    DrivenRun() {
        store = std::make_unique<Platform::SettingsStore>(file.path);
        // Made current before the modules are created and the entry scene is loaded, so that they
        // find the empty settings file.
        Platform::SettingsStore::SetCurrent(store.get());
        Platform::LaunchOptions options;
        options.autopilot = true;
        Platform::LaunchOptions::Set(options);
        // The exit request is process-wide; one left by an earlier test would end the loop in Play
        // before its first frame.
        Platform::LaunchOptions::ClearExitRequest();
        Platform::Random::InitState(20261222);
        modules = Platform::ModuleRegistry::CreateAll({.headless = true});
        for (auto& m : modules) {
            engine.AddModule(*m);
            // The driver is read after its module has been added to the engine. It stays null if
            // there is no autopilot module or the module has no driver, and the test checks for
            // that before it plays.
            if (auto* a = dynamic_cast<Autopilot::AutopilotModule*>(m.get()))
                driver = a->driver();
        }
    }
    ~DrivenRun() {
        // Objects first, then modules, while the settings store is still current for anything that
        // runs during the teardown.
        engine.scene().DestroyEverything();
        for (auto& m : modules)
            engine.RemoveModule(*m);
        // Back to default options, or later tests in this process would start with the autopilot
        // on.
        Platform::LaunchOptions::Set({});
        Platform::LaunchOptions::ClearExitRequest();
        // The store is destroyed right after this body, so the global pointer to it must be
        // cleared here.
        Platform::SettingsStore::SetCurrent(nullptr);
        Platform::Input::Reset();
    }

    // Ticks until something asks to exit or the frame limit is reached. A failed load returns from
    // this method only; the caller notices because no exit was requested.
    void Play() {
        ASSERT_TRUE(engine.LoadSceneNow("Entry")) << engine.lastLoadError();
        for (frames = 0; frames < kFrameLimit && !Platform::LaunchOptions::ExitRequested(); ++frames) {
            engine.Tick(kFrame);
            // Read after the tick and noted only on a change of name. A scene left within its
            // first tick is therefore missing from the list, and loading the same scene again adds
            // nothing.
            if (scenes.empty() || scenes.back() != engine.sceneName())
                scenes.push_back(engine.sceneName());
            CheckFloorSums();
        }
    }

    // The map's floors are shared out, never more than the map holds.
    void CheckFloorSums() {
        // Scenes without a map have nothing to check.
        const auto* map = Gameplay::MapBase::MapManager::instance.Get();
        if (!map)
            return;
        int sum = 0;
        for (int n : map->floorCountsByContestantIndex)
            sum += n;
        // Floors nobody owns make the sum smaller, so only an excess is wrong: of 100 floors, 60 +
        // 40 passes and 60 + 41 is counted.
        if (sum > map->TotalFloorCount())
            ++framesWithBadSums;
    }
};

} // namespace

TEST(FullGameScenario, TheAutopilotPlaysFromTheEntryThroughTheTutorialToAResultPanel) {
    DrivenRun run;
    ASSERT_NE(run.driver, nullptr) << "the autopilot module drives when the launch asks for it";
    run.Play();

    ASSERT_TRUE(Platform::LaunchOptions::ExitRequested())
        << "the run ended by itself within " << kFrameLimit << " frames, in scene " << run.engine.sceneName();
    const std::vector<std::string> expected{"Tutorial", "Main"};
    EXPECT_EQ(run.scenes, expected) << "the entry routes at once on a first launch";
    // The driver keeps its own list, which does include the entry scene that the list above
    // misses.
    EXPECT_EQ(run.driver->ScenesSeen().front(), "Entry");
    EXPECT_EQ(run.driver->ContinuePresses(), 1);
    EXPECT_EQ(run.driver->StartPresses(), 2) << "one start in the tutorial, one in the match";
    EXPECT_EQ(run.framesWithBadSums, 0);

    // The tutorial was remembered on disk.
    Platform::SettingsStore reread(run.file.path);
    // A second store opened on the same path shows what reached the disk, not what the run's own
    // store holds in memory. The default of 0 makes a missing key fail.
    EXPECT_EQ(reread.GetInt(Tutorial::TutorialManager::tutorialDoneKey, 0), 1);
    EXPECT_EQ(run.analytics.progressions.size(), 1u) << "one match start, none from the tutorial";

    // The match ran its full time and shows its result.
    GameManager* match = GameManager::instance.Get();
    // The main scene is still loaded here, because the run is torn down only when it goes out of
    // scope.
    ASSERT_NE(match, nullptr);
    // The match clock stops exactly at the duration, while the report's game time, checked further
    // down, must be larger.
    EXPECT_EQ(match->TimePassed(), match->gameDuration);
    const bool won = match->winPanel->activeSelf();
    const bool lost = match->losePanel->gameObject().activeSelf();
    EXPECT_NE(won, lost) << "exactly one result panel";
    EXPECT_FALSE(match->gamePanel->activeSelf());
    EXPECT_EQ(run.driver->Result(), won ? "win" : "lose");

    const nlohmann::json report =
        Platform::RunReport::Build(run.engine.sceneName(), run.frames, Platform::Time::timeAsDouble(), false);
    EXPECT_EQ(report["scene"], "Main");
    EXPECT_EQ(report["frames"], run.frames);
    EXPECT_GT(report["gameTime"].get<double>(), match->gameDuration);
    ASSERT_TRUE(report.contains("frameTime"));
    for (const char* key : {"medianMs", "p99Ms", "samples"})
        EXPECT_TRUE(report["frameTime"].contains(key)) << key;

    // The standings that decided the result, taken when its panel showed; the match goes on
    // behind the panel, and the standings at exit come under "final".
    const nlohmann::json& m = report["match"];
    EXPECT_EQ(m["standingsAt"], "result");
    EXPECT_GE(m["gameTimeAtResult"].get<double>(), match->gameDuration);
    ASSERT_EQ(m["final"]["contestants"].size(), 4u);
    // The standings at exit may differ from those that decided the result, so they are held only
    // to the map's total and not compared with the rank.
    int finalSum = 0;
    for (const nlohmann::json& c : m["final"]["contestants"])
        finalSum += c["floors"].get<int>();
    EXPECT_LE(finalSum, m["totalFloors"].get<int>());
    EXPECT_EQ(m["scene"], "Main");
    EXPECT_EQ(m["result"], won ? "win" : "lose");
    const int total = m["totalFloors"];
    // Checked before the loop, which divides by the total.
    ASSERT_GT(total, 0);
    ASSERT_EQ(m["contestants"].size(), 4u);
    int sum = 0;
    int playerFloors = 0;
    int opponentsAhead = 0;
    for (std::size_t k = 0; k < m["contestants"].size(); ++k) {
        const nlohmann::json& c = m["contestants"][k];
        EXPECT_EQ(c["index"], static_cast<int>(k));
        EXPECT_FALSE(c["name"].get<std::string>().empty()) << k;
        const int floors = c["floors"];
        EXPECT_GE(floors, 0);
        // The share is a fraction, not a percentage: 30 of 120 floors is 0.25.
        EXPECT_NEAR(c["share"].get<double>(), static_cast<double>(floors) / total, 1e-9) << k;
        EXPECT_GE(c["totalAmmo"].get<int>(), 0);
        EXPECT_GE(c["crowdSize"].get<int>(), 3) << "characters only ever join";
        sum += floors;
        // The player has index 0 and comes first, so its floors are known before an opponent is
        // compared with them.
        if (k == 0)
            playerFloors = floors;
        else if (floors > playerFloors)
            ++opponentsAhead;
    }
    EXPECT_LE(sum, total);
    EXPECT_EQ(m["contestants"][0]["name"], "You");
    // The player wins ties, so its rank counts only the opponents strictly ahead.
    EXPECT_EQ(m["playerRank"], 1 + opponentsAhead);
    EXPECT_EQ(m["playerRank"] == 1, won);
    EXPECT_EQ(report["autopilot"]["active"], true);
}

using MatchTest::MainScene;

TEST(MainSceneHud, TheStartCardTakesTheFirstTapAndTheJoystickTheNextOnes) {
    MainScene s;
    GameManager* match = GameManager::instance.Get();
    ASSERT_NE(match, nullptr);
    auto* player = dynamic_cast<Gameplay::ContestantBase::Player*>(
        Gameplay::ContestantBase::ContestantManager::instance->contestans[0].Get());
    ASSERT_NE(player, nullptr);
    Platform::Joystick* stick = player->playerMotor->joystick.Get();
    ASSERT_NE(stick, nullptr) << "the player's motor reads the on-screen joystick";
    EXPECT_EQ(player->ammoBubble->Count(), player->TotalAmmo()) << "the bubble shows the start stock";

    // A drag low on the screen while the start card is up does not move the stick.
    s.Pointer(true, {360, 200});
    s.Pointer(true, {460, 200});
    EXPECT_FALSE(stick->IsHeld());
    EXPECT_EQ(stick->Horizontal(), 0.0f);
    // Let go before the button is tried, so that the press on it begins a new touch.
    s.Pointer(false, {460, 200});
    EXPECT_TRUE(match->startPanel->activeSelf()) << "a tap beside the card does not start";

    // The card's play button starts the match; from then on a drag steers.
    auto* play = s.engine.scene().Find("StartButton")->GetComponent<Platform::Button>();
    ASSERT_NE(play, nullptr);
    const Platform::Rect2D r = play->GetComponent<Platform::UiRect>()->ScreenRect();
    const Platform::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    // The tap is a frame held and a frame released at the same point, the middle of the button's
    // rectangle on screen.
    s.Pointer(true, centre);
    s.Pointer(false, centre);
    EXPECT_FALSE(match->startPanel->activeSelf());
    EXPECT_TRUE(match->gamePanel->activeSelf());
    EXPECT_TRUE(player->playerMotor->enabled());

    // The same drag as before the start, so the started match is all that differs.
    s.Pointer(true, {360, 200});
    s.Pointer(true, {460, 200});
    EXPECT_TRUE(stick->IsHeld());
    EXPECT_GT(stick->Horizontal(), 0.5f);
    s.Pointer(false, {460, 200});
    EXPECT_FALSE(stick->IsHeld());
}

TEST(MainSceneHud, TheCameraFollowsThePlayersLeaderAndTheBubbleFloatsOverIt) {
    MainScene s;
    auto* player = Gameplay::ContestantBase::ContestantManager::instance->contestans[0].Get();
    Platform::Camera* cam = Platform::Camera::Main();
    ASSERT_NE(cam, nullptr);
    auto* follow = cam->GetComponent<CameraBase::CameraFollow>();
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->target.Get(), &player->LeaderRagdoll()->gameObject());
    auto* seeThrough = cam->GetComponent<CameraBase::SeeThroughCamera>();
    ASSERT_NE(seeThrough, nullptr);
    // The whole list is compared, so a further layer in the mask fails too.
    EXPECT_EQ(seeThrough->seeThroughLayerMask, std::vector<std::string>{"Floor"});

    GameManager::instance->StartGame();
    auto* motorStick = dynamic_cast<Gameplay::ContestantBase::Player&>(*player).playerMotor->joystick.Get();
    // Feeds the stick directly, full to the right, without going through the pointer.
    motorStick->SetDriverInput({1, 0});
    // Two seconds of walking.
    for (int i = 0; i < 120; ++i)
        s.engine.Tick(kFrame);
    motorStick->SetDriverInput({});
    const Platform::Vec3 leader = player->GetLeaderPosition();
    // No tick has run since the last walking frame, so a camera that trails its target while it
    // moves would fail here.
    EXPECT_TRUE(cam->transform().position() - leader == follow->offset) << "the camera kept its offset";
    // Ten seconds with the stick at rest, to let the crowd and the bubble come to a stand before
    // positions are compared.
    for (int i = 0; i < 600; ++i)
        s.engine.Tick(kFrame);
    // Settled: the bubble stands where the point above the leader shows on screen.
    auto* bubble = dynamic_cast<Gameplay::ContestantBase::Player&>(*player).ammoBubble.Get();
    // The leader's position plus the bubble's offset is a point in the world; projected, it can be
    // compared with the bubble's own position, which is in screen pixels.
    const Platform::Vec3 want = cam->WorldToScreenPoint(player->GetLeaderPosition() + bubble->offset);
    const Platform::Vec3 at = bubble->transform().position();
    // Two pixels either way are allowed for what is left of the motion.
    EXPECT_NEAR(at.x, want.x, 2.0f);
    EXPECT_NEAR(at.y, want.y, 2.0f);
}
