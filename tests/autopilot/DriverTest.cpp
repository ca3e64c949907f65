// The autopilot's own behaviour: its stick turns undo the player motor's, it presses the start
// control only after it has been shown a moment and never a restart control, and it ends the run
// a while after a result panel appears.
#include "autopilot/Driver.h"
#include "control/PlayerMotor.h"
#include "match/GameManager.h"
#include "match/HudSceneText.h"
#include "match/MatchTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/SceneLoader.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <string>

using namespace Platform;

namespace {

// Sixty frames make one second; the frame counts below are worked out from this.
constexpr float kFrame = 1.0f / 60.0f;

// Members are destroyed in reverse order, so the settings scope and the recording analytics,
// declared before the engine, outlive it.
struct DriverScene {
    MatchTest::SettingsScope settings;
    MatchTest::RecordingAnalytics analytics;
    Engine engine;
    GameManager* match = nullptr;
    Autopilot::Driver driver;

    // The exit request is kept outside this scene, so it is cleared on both construction and
    // destruction; otherwise a case that ends its run would leak into the next one. The match is
    // looked up after Create, since the scene text brings it in.
    DriverScene(int gameDuration, Autopilot::Driver::Tuning tuning) : driver(tuning) {
        LaunchOptions::ClearExitRequest();
        SceneLoader loader(engine);
        EXPECT_TRUE(loader.PrepareText("DriverCheck.json",
                                       MatchTest::HudSceneText("DriverCheck", gameDuration, false)))
            << loader.error();
        loader.Create();
        match = GameManager::instance.Get();
    }
    ~DriverScene() { LaunchOptions::ClearExitRequest(); }
    // One frame as the program runs it: the driver in the input step, then the frame.
    void Frame() {
        // The driver steps first, so what it does takes effect in the same frame.
        driver.Step(kFrame);
        engine.Tick(kFrame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
};

} // namespace

// A round trip: a direction becomes a stick value and PlayerMotor turns it back, which must give
// the flattened unit direction. The inputs are deliberately not of unit length and one has y = 5,
// so both normalising and dropping the height are covered.
TEST(AutopilotDriver, StickValuesUndoThePlayerMotorsTurnForEveryView) {
    const float views[] = {0, 30, 90, -45, 180, 270, 12.5f};
    const Vec3 directions[] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, -1}, {0.3f, 5, -0.8f}, {-2, 0, 7}};
    for (float view : views)
        for (Vec3 d : directions) {
            const Vec2 stick = Autopilot::Driver::WorldToStick(d, view);
            const Vec3 walked = Gameplay::Motors::PlayerMotor::StickToWorld(stick.x, stick.y, view);
            const Vec3 wanted = Vec3{d.x, 0, d.z}.Normalized();
            EXPECT_NEAR(walked.x, wanted.x, 1e-5) << view;
            EXPECT_NEAR(walked.y, 0, 1e-6) << view;
            EXPECT_NEAR(walked.z, wanted.z, 1e-5) << view;
            EXPECT_NEAR(stick.Magnitude(), 1, 1e-5) << "a full deflection";
        }
    // No horizontal part is left to normalise, so the result must be zero and not a division by
    // zero.
    EXPECT_TRUE(Autopilot::Driver::WorldToStick({0, 3, 0}, 40) == Vec2{}) << "straight up: no walking";
}

TEST(AutopilotDriver, PressesTheStartControlOnlyAfterItHasBeenShownAMoment) {
    Autopilot::Driver::Tuning tuning;
    // Half a second is 30 frames: the check after 20 falls before the press, the one after 60
    // behind it.
    tuning.pressDelay = 0.5f;
    DriverScene s(180, tuning);
    ASSERT_NE(s.match, nullptr);
    s.Frames(20); // a third of a second
    EXPECT_TRUE(s.match->startPanel->activeSelf()) << "not yet";
    EXPECT_EQ(s.driver.StartPresses(), 0);
    s.Frames(40);
    EXPECT_FALSE(s.match->startPanel->activeSelf()) << "pressed within a second";
    EXPECT_TRUE(s.match->gamePanel->activeSelf());
    EXPECT_EQ(s.driver.StartPresses(), 1);
    EXPECT_EQ(s.analytics.progressions.size(), 1u) << "pressed once";
    // Two more seconds would reveal a second press.
    s.Frames(120);
    EXPECT_EQ(s.driver.StartPresses(), 1);
    EXPECT_EQ(s.driver.ScenesSeen().size(), 1u) << "the scene was never left";
}

TEST(AutopilotDriver, EndsTheRunAWhileAfterTheResultAndNeverPressesRestart) {
    struct Case {
        bool endRunAtResult;
        bool exitExpected;
    };
    // In both cases the driver counts the run as ended; the flag only decides whether it also asks
    // the program to exit.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        Autopilot::Driver::Tuning tuning;
        tuning.pressDelay = 0.1f;
        tuning.resultHold = 1.0f;
        tuning.endRunAtResult = c.endRunAtResult;
        DriverScene s(1, tuning);
        // 100 frames are about 1.67 s. The press comes after about 0.1 s and the match lasts 1 s,
        // so the result is up at about 1.1 s and its hold runs until about 2.1 s. A hold counted
        // from the start of the scene would already be over here.
        s.Frames(30 + 70); // started, and the one-second match is over
        ASSERT_TRUE(s.match->winPanel->activeSelf()) << "alone on the board: first";
        EXPECT_EQ(s.driver.Result(), "win");
        EXPECT_FALSE(s.driver.RunEnded()) << "the result stays on screen a while";
        EXPECT_FALSE(LaunchOptions::ExitRequested());
        // Now 170 frames, about 2.83 s, well past the end of the hold.
        s.Frames(70);
        EXPECT_TRUE(s.driver.RunEnded());
        EXPECT_EQ(LaunchOptions::ExitRequested(), c.exitExpected);
        s.Frames(120);
        EXPECT_TRUE(s.match->winPanel->activeSelf()) << "the restart control is left alone";
        EXPECT_EQ(s.driver.ScenesSeen().size(), 1u) << "the scene was never left";
        // A reloaded scene would have put another GameManager here.
        EXPECT_EQ(GameManager::instance.Get(), s.match) << "no reload";
    }
}
