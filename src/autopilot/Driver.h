#pragma once
// The autopilot: a small bot that plays the game in place of a person, for attract mode, soak
// runs and balancing. It is no part of the game's rules and acts only through what a player has:
// it presses the shown start and continue controls (after they have been on screen a moment),
// and steers the player's on-screen joystick, first to the player's own paint pickups, then into
// the shooting area of a building that still has floors to take, where it stands still while the
// crowd throws. Once a result panel has been shown for a while it ends the run.
//
// Step() is called once a frame, before the frame's updates (the autopilot module does so in
// the input step), so the joystick value it sets is read by this frame's player motor.
//
// The driver watches for the result and chooses where to go; pressing controls is its
// ControlPresser's part, and walking a path its PathFollower's.
#include "autopilot/ControlPresser.h"
#include "autopilot/PathFollower.h"
#include "platform/core/Ref.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace Platform {
class Joystick;
} // namespace Platform
namespace Gameplay::MapBase {
class PaintAmmoSpawner;
}
namespace Gameplay::Shooting {
class PaintAmmo;
}
namespace Gameplay::ContestantBase {
class Player;
}
namespace Gameplay::MapBase::Buildings {
class Building;
}

namespace Autopilot {

class Driver {
public:
    struct Tuning {
        // Seconds of game time a start or continue control is shown before it is pressed.
        float pressDelay = 0.8f;
        // Seconds of game time between two choices of where to go.
        float replanInterval = 0.25f;
        // Paint units the crowd gathers before it heads for a building (when pickups exist).
        int ammoToAttack = 8;
        // Seconds of game time a result panel is shown before the run ends.
        float resultHold = 3.0f;
        // Whether the run ends after the result (LaunchOptions::RequestExit).
        bool endRunAtResult = true;
        // Seconds inside a shooting area with paint and free floors but no throws before the
        // crowd steps out and in again.
        float idleInAreaLimit = 1.5f;
    };

    enum class Goal { None, Pickup, Building, LeaveArea };

    Driver();
    explicit Driver(Tuning tuning);

    // One frame of `dt` seconds of game time.
    void Step(float dt);

    // What it has done so far.
    const std::vector<std::string>& ScenesSeen() const { return scenesSeen_; }
    int StartPresses() const { return presser_.StartPresses(); }
    int ContinuePresses() const { return presser_.ContinuePresses(); }
    // "win" or "lose" once a result panel has been shown in the current scene, else empty.
    const std::string& Result() const { return result_; }
    bool RunEnded() const { return runEnded_; }
    Goal CurrentGoal() const { return goal_; }
    Platform::Vec2 LastStick() const { return stick_; }
    nlohmann::json Describe() const;

    // The stick values that make PlayerMotor steer the leader along the world direction `d`
    // (horizontal) under a view turned by cameraRotationYDeg: the inverse of its stick turn.
    static Platform::Vec2 WorldToStick(Platform::Vec3 d, float cameraRotationYDeg);

private:
    void OnSceneChanged(const std::string& name);
    void WatchResult(float dt);
    void Steer(float dt);
    void ChooseGoal(Gameplay::ContestantBase::Player& player);
    // Fills pickups_ with the shown pickups.
    void FindPickups();
    void SetStick(Platform::Joystick* joystick, Platform::Vec2 value);

    Tuning tuning_;
    std::string scene_;
    bool sceneKnown_ = false;
    std::vector<std::string> scenesSeen_;
    ControlPresser presser_;
    std::string result_;
    float resultShownFor_ = 0;
    bool runEnded_ = false;

    Goal goal_ = Goal::None;
    Platform::Vec3 goalPoint_{};
    Platform::Ref<Gameplay::MapBase::Buildings::Building> goalBuilding_;
    float sincePlan_ = 1e9f;
    float idleInArea_ = 0;
    float leaveFor_ = 0;
    Platform::Vec3 stuckAnchor_{};
    float stuckClock_ = 0;
    float dodgeFor_ = 0;
    float dodgeSign_ = 1;
    Platform::Vec2 stick_{};
    Platform::Ref<Platform::Joystick> joystick_;
    PathFollower path_;
    // Reused list of the last scan for pickups.
    std::vector<Gameplay::Shooting::PaintAmmo*> pickups_;
    Platform::Ref<Gameplay::MapBase::PaintAmmoSpawner> spawner_;
};

} // namespace Autopilot
