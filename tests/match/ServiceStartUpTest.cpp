// The service object: it survives scene loads, starts analytics and the social-network client on
// its first frame, reports an app activation only once that client is up, and stops game time
// while the client hides the game.
#include "MatchTestSupport.h"

#include "match/SDKManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>

using namespace Platform;
using namespace MatchTest;

namespace {

// The recorders are installed before the engine exists and outlive it, so the service object finds
// them on its first frame and they are still there while it is destroyed.
struct ServiceScene {
    RecordingAnalytics analytics;
    RecordingSocial social;
    Engine engine;
    GameObject* object = nullptr;

    explicit ServiceScene(bool socialAlreadyUp) {
        // Set before the first frame, when the service object decides between initialising the
        // client and reporting the activation at once.
        social.initialized = socialAlreadyUp;
        object = engine.scene().CreateObject("Services");
        object->AddComponent<SDKManager>();
    }
    void Step() { engine.Tick(1.0f / 60.0f); }
};

} // namespace

TEST(ServiceStartUp, SurvivesSceneLoadsAndStartsTheClientsOnItsFirstFrame) {
    ServiceScene s(false);
    EXPECT_TRUE(s.object->persistent());
    EXPECT_EQ(s.analytics.initializeCalls, 0);
    EXPECT_EQ(s.social.initializeCalls, 0);
    s.Step();
    EXPECT_EQ(s.analytics.initializeCalls, 1);
    EXPECT_EQ(s.social.initializeCalls, 1);
    EXPECT_TRUE(s.social.initComplete);
    EXPECT_TRUE(s.social.hideOrShow);
    // The recorder only keeps the two callbacks, so initialisation stays unfinished until a test
    // calls them.
    EXPECT_EQ(s.social.activations, 0) << "not before the client is up";
    EXPECT_TRUE(s.analytics.progressions.empty());
    s.Step();
    EXPECT_EQ(s.analytics.initializeCalls, 1) << "once";
    EXPECT_EQ(s.social.initializeCalls, 1);
}

TEST(ServiceStartUp, AppActivationIsReportedOnlyWhenTheClientIsUp) {
    {
        SCOPED_TRACE("already initialised");
        ServiceScene s(true);
        s.Step();
        EXPECT_EQ(s.social.initializeCalls, 0);
        EXPECT_EQ(s.social.activations, 1);
    }
    {
        SCOPED_TRACE("initialisation succeeds");
        ServiceScene s(false);
        s.Step();
        // The flag has to be set before the callback runs: the callback reports the activation
        // only if the client then says it is up, as the failing case below shows.
        s.social.initialized = true;
        s.social.initComplete();
        EXPECT_EQ(s.social.activations, 1);
    }
    {
        SCOPED_TRACE("initialisation fails: no retry, no activation");
        ServiceScene s(false);
        s.Step();
        s.social.initComplete();
        s.Step();
        EXPECT_EQ(s.social.activations, 0);
        EXPECT_EQ(s.social.initializeCalls, 1);
    }
}

TEST(ServiceStartUp, HidingStopsGameTimeAndShowingRestartsIt) {
    TimeScaleGuard guard;
    ServiceScene s(false);
    // The first frame hands over the callback; calling it earlier would throw, as an empty
    // std::function does.
    s.Step();
    s.social.hideOrShow(false);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    const float before = Time::time();
    // Half a second of frames, which would move the clock if the time scale were not 0.
    for (int i = 0; i < 30; ++i)
        s.Step();
    EXPECT_EQ(Time::time(), before) << "frames go on, game time does not";
    // Hiding twice needs only one showing to undo, so the calls are not counted.
    s.social.hideOrShow(false);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    s.social.hideOrShow(true);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    s.Step();
    EXPECT_GT(Time::time(), before);
}
