// What the player sees and hears of a gain in the main scene: "+1" over a floor the player
// captures (and nothing for an opponent's capture or a floor painted again by its owner), joins in
// quick succession adding up in one "+N", the crowd counter beside the paint bubble, the player's
// characters drawn in the overlay queue, and opponents' sounds fading with distance.
#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "feedback/CrowdCounter.h"
#include "feedback/CrowdOnTop.h"
#include "feedback/FloatingTexts.h"
#include "feedback/GameSounds.h"
#include "map/Building.h"
#include "map/Floor.h"
#include "map/MapManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/AppEvents.h"
#include "platform/core/GameObject.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/PauseModule.h"
#include "platform/ui/SettingToggle.h"
#include "presentation/CameraFollow.h"
#include "ragdolls/Ragdoll.h"
#include "scenarios/MainSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = MatchTest::MainScene::kFrame;

struct MainScene : MatchTest::MainScene {
    static Gameplay::ContestantBase::Contestant& Contestant(std::size_t k) {
        return *Gameplay::ContestantBase::ContestantManager::instance->contestans[k];
    }
    static Gameplay::MapBase::Buildings::Floor& AFloor(std::size_t building, std::size_t floor) {
        return *Gameplay::MapBase::MapManager::instance->buildings[building]->Floors()[floor];
    }
};

std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (const std::string& s : Feedback::FloatingTexts::instance->ShownTexts())
        if (!s.empty())
            shown.push_back(s);
    return shown;
}

TEST(FeedbackScenario, APlayersCaptureShowsPlusOneAndOthersShowNothing) {
    MainScene s;
    ASSERT_TRUE(Feedback::FloatingTexts::instance);
    EXPECT_TRUE(Shown().empty());
    MainScene::AFloor(0, 0).OnAmmoHit(1); // an opponent's capture
    EXPECT_TRUE(Shown().empty());
    MainScene::AFloor(0, 1).OnAmmoHit(0);
    EXPECT_EQ(Shown(), std::vector<std::string>{"+1"});
    MainScene::AFloor(0, 1).OnAmmoHit(0); // painted again by its owner: no gain
    EXPECT_EQ(Shown(), std::vector<std::string>{"+1"});
    MainScene::AFloor(0, 0).OnAmmoHit(0); // taken from the opponent
    EXPECT_EQ(Shown(), (std::vector<std::string>{"+1", "+1"}));
    // The texts go once their time is up.
    s.Frames(static_cast<int>(Feedback::FloatingTexts::instance->lifetime / kFrame) + 2);
    EXPECT_TRUE(Shown().empty());
}

TEST(FeedbackScenario, JoinsInQuickSuccessionAddUpInOneText) {
    MainScene s;
    auto& texts = *Feedback::FloatingTexts::instance;
    const auto& player = MainScene::Contestant(0);
    Feedback::FloatingTexts::Joined(MainScene::Contestant(1)); // not the player's crowd
    EXPECT_TRUE(Shown().empty());
    Feedback::FloatingTexts::Joined(player);
    s.Frames(10);
    Feedback::FloatingTexts::Joined(player);
    Feedback::FloatingTexts::Joined(player);
    EXPECT_EQ(Shown(), std::vector<std::string>{"+3"});
    // Later than the merge window after the last join: a text of its own.
    s.Frames(static_cast<int>(texts.joinMergeSeconds / kFrame) + 2);
    Feedback::FloatingTexts::Joined(player);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"+3", "+1"}));
}

TEST(FeedbackScenario, ThePoolReusesTheOldestTextWhenEveryOneIsShown) {
    MainScene s;
    const std::size_t pool = Feedback::FloatingTexts::instance->texts.size();
    ASSERT_GE(pool, 2u);
    for (std::size_t i = 0; i < pool; ++i)
        MainScene::AFloor(i, 0).OnAmmoHit(0);
    Feedback::FloatingTexts::Joined(MainScene::Contestant(0));
    Feedback::FloatingTexts::Joined(MainScene::Contestant(0));
    const std::vector<std::string> shown = Shown();
    EXPECT_EQ(shown.size(), pool);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "+1"), static_cast<long>(pool) - 1);
    EXPECT_EQ(Feedback::FloatingTexts::instance->ShownTexts().front(), "+2") << "the oldest went";
}

TEST(FeedbackScenario, TheCrowdCounterAndTheOverlayQueueFollowThePlayersCrowd) {
    MainScene s;
    s.Frames(1);
    auto* counter = s.engine.scene().Find("CrowdCounter")->GetComponent<Feedback::CrowdCounter>();
    ASSERT_NE(counter, nullptr);
    const auto& crowd = MainScene::Contestant(0).Ragdolls();
    EXPECT_EQ(counter->Count(), static_cast<int>(crowd.size()));
    const auto queuesOf = [](const Gameplay::ContestantBase::Contestant& c) {
        std::vector<int> queues;
        for (const auto& ragdoll : c.Ragdolls()) {
            std::vector<Platform::MeshRenderer*> renderers;
            ragdoll->gameObject().GetComponentsInChildren<Platform::MeshRenderer>(renderers, true);
            for (auto* r : renderers)
                queues.push_back(r->drawnMaterial()->renderQueue());
        }
        return queues;
    };
    const auto all = [](const std::vector<int>& queues, auto pred) {
        return !queues.empty() && std::all_of(queues.begin(), queues.end(), pred);
    };
    const auto overlay = [](int q) { return q >= Platform::Material::kFirstOverlayQueue; };
    const auto own = [](int q) { return q < Platform::Material::kFirstOverlayQueue; };
    // Nothing faded: everyone draws in their own queue.
    EXPECT_TRUE(all(queuesOf(MainScene::Contestant(0)), own));
    // A faded building lifts the player's characters over it, and only theirs, until it is solid.
    auto& building = *Gameplay::MapBase::MapManager::instance->buildings[0];
    building.FadeOut();
    s.Frames(1);
    EXPECT_TRUE(all(queuesOf(MainScene::Contestant(0)), overlay));
    EXPECT_TRUE(all(queuesOf(MainScene::Contestant(1)), own));
    building.FadeIn();
    s.Frames(1);
    EXPECT_TRUE(all(queuesOf(MainScene::Contestant(0)), own));
}

TEST(FeedbackScenario, OpponentsSoundsFadeWithDistanceFromTheCamerasTarget) {
    MainScene s;
    const auto& sounds = *Feedback::GameSounds::instance;
    ASSERT_TRUE(sounds.cameraFollow && sounds.cameraFollow->target);
    const Platform::Vec3 at = sounds.cameraFollow->target->transform().position();
    const float mid = (sounds.fadeStart + sounds.fadeEnd) / 2;
    const struct {
        int contestant;
        float distance;
        float heard;
    } cases[] = {
        {0, 100, 1}, // the player's own: always full
        {1, 0, 1},   {1, sounds.fadeStart, 1}, {1, mid, 0.5f}, {2, sounds.fadeEnd, 0}, {3, 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(sounds.HeardVolume(c.contestant, at + Platform::Vec3{c.distance, 0, 0}), c.heard, 1e-5f)
            << c.contestant << " at " << c.distance;
    // Heights do not count: a roof straight above is next to the listener.
    EXPECT_EQ(sounds.HeardVolume(1, at + Platform::Vec3{0, 40, 0}), 1.0f);
    // Panned by the place on screen: the target is near the middle, far left is left.
    EXPECT_NEAR(sounds.PanOf(at), 0.0f, 0.15f);
    EXPECT_LT(sounds.PanOf(at + Platform::Vec3{-20, 0, 0}), -0.3f);
    EXPECT_GT(sounds.PanOf(at + Platform::Vec3{20, 0, 0}), 0.3f);
}

TEST(FeedbackScenario, TheSettingsCardsSoundSwitchesSilenceEffectsAndMusicApart) {
    MainScene s;
    Platform::AudioMixer& mixer = Platform::Audio::Current().mixer();
    auto* effects =
        s.engine.scene().Find("Toggle soundEffectsEnabled")->GetComponent<Platform::SettingToggle>();
    auto* music = s.engine.scene().Find("Toggle musicEnabled")->GetComponent<Platform::SettingToggle>();
    ASSERT_TRUE(effects && music) << "both switches are rows of the settings card";
    EXPECT_TRUE(effects->IsOn());
    EXPECT_EQ(mixer.BusGain(Platform::AudioBus::Effects), 1.0f);

    effects->Toggle();
    s.Frames(1);
    EXPECT_EQ(Platform::SettingsStore::Current().GetInt(Platform::Audio::kEffectsKey, -1), 0);
    EXPECT_EQ(mixer.BusGain(Platform::AudioBus::Effects), 0.0f);
    EXPECT_EQ(mixer.BusGain(Platform::AudioBus::Music), 1.0f) << "music is a switch of its own";
    music->Toggle();
    s.Frames(1);
    EXPECT_EQ(mixer.BusGain(Platform::AudioBus::Music), 0.0f);
    effects->Toggle();
    s.Frames(1);
    EXPECT_EQ(mixer.BusGain(Platform::AudioBus::Effects), 1.0f);
    EXPECT_EQ(mixer.BusGain(Platform::AudioBus::Music), 0.0f);
}

TEST(FeedbackScenario, TheSoundIsHeldWhileTheGameIsHiddenOrItsTimeStandsStill) {
    MainScene s;
    Platform::Audio& audio = Platform::Audio::Current();
    ASSERT_TRUE(audio.HasSound("hit")) << "the audio module's sounds are the current ones";
    EXPECT_FALSE(audio.Held());
    Platform::Time::SetTimeScale(0);
    s.Frames(1);
    EXPECT_TRUE(audio.Held());
    Platform::Time::SetTimeScale(1);
    s.Frames(1);
    EXPECT_FALSE(audio.Held());
    Platform::Time::SetPaused(true); // the pause card
    s.Frames(1);
    EXPECT_TRUE(audio.Held());
    Platform::Time::SetPaused(false);
    s.Frames(1);
    EXPECT_FALSE(audio.Held());
    // Hidden, the game pauses; shown again it stays paused, and silent, until it is resumed.
    Platform::AppEvents::VisibilityChanged().Call(false);
    s.Frames(1);
    EXPECT_TRUE(audio.Held());
    Platform::AppEvents::VisibilityChanged().Call(true);
    s.Frames(1);
    EXPECT_EQ(audio.Held(), Platform::Time::paused());
    Platform::PauseModule::Resume();
    s.Frames(1);
    EXPECT_FALSE(audio.Held());
}

} // namespace
