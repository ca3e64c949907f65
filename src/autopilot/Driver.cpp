/*
 * Plays the game from one call a frame: Step notices a scene change, watches for a result, lets
 * the presser work and then steers. Steering runs every frame, while ChooseGoal runs once per
 * replan interval and leaves its decision in goal_, goalPoint_ and goalBuilding_ for the frames
 * between. The path follower turns that point into a next waypoint, and WorldToStick turns the
 * direction there into a joystick value. Once result_ is set the stick is held at zero until the
 * scene changes.
 */
#include "autopilot/Driver.h"

#include "ammo/PaintAmmo.h"
#include "ammo/PaintAmmoSpawner.h"
#include "autopilot/SceneScan.h"
#include "contestants/ContestantManager.h"
#include "contestants/Player.h"
#include "control/PlayerMotor.h"
#include "map/Building.h"
#include "map/MapManager.h"
#include "match/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/Transform.h"
#include "platform/core/Trig.h"
#include "platform/ui/Joystick.h"
#include "presentation/LosePanel.h"
#include "ragdolls/Ragdoll.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Autopilot {

using Gameplay::ContestantBase::ContestantManager;
using Gameplay::ContestantBase::Player;
using Gameplay::MapBase::MapManager;
using Gameplay::MapBase::Buildings::Building;
using Platform::Vec2;
using Platform::Vec3;

namespace {

Vec3 Flat(Vec3 v) {
    return {v.x, 0.0f, v.z};
}

float FlatDistance(Vec3 a, Vec3 b) {
    return Flat(b - a).Magnitude();
}

// The building whose shooting area holds `p` (the nearest one when areas overlap), or none.
Building* BuildingAround(Vec3 p) {
    MapManager* map = MapManager::instance.Get();
    if (!map)
        return nullptr;
    Building* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const auto& ref : map->buildings) {
        Building* b = ref.Get();
        if (!b)
            continue;
        const float d = FlatDistance(p, b->transform().position());
        // The extra unit keeps a leader at the very edge matched to its building: with a range of
        // 6, a distance of up to 7 counts.
        if (d <= b->shootingRange + 1.0f && d < bestDistance) {
            bestDistance = d;
            best = b;
        }
    }
    return best;
}

Player* ThePlayer() {
    ContestantManager* roster = ContestantManager::instance.Get();
    if (!roster || roster->contestans.empty())
        return nullptr;
    // Null when the first of the roster is not a Player, which Steer treats like a missing player.
    return dynamic_cast<Player*>(roster->contestans[0].Get());
}

const char* GoalName(Driver::Goal g) {
    switch (g) {
    case Driver::Goal::Pickup:
        return "pickup";
    case Driver::Goal::Building:
        return "building";
    case Driver::Goal::LeaveArea:
        return "leave area";
    case Driver::Goal::None:
        break;
    }
    return "none";
}

} // namespace

Driver::Driver() : Driver(Tuning{}) {}

Driver::Driver(Tuning tuning) : tuning_(tuning), presser_(tuning.pressDelay, tuning.replanInterval) {}

// Height is dropped and the length normalised, so only the heading of d matters. With the view at
// 90 degrees (s = 1, c = 0), world direction (1, 0, 0) gives the stick (0, 1), which the motor's
// turn maps back to (1, 0).
Vec2 Driver::WorldToStick(Vec3 d, float cameraRotationYDeg) {
    const Vec3 flat = Flat(d).Normalized();
    const float theta = cameraRotationYDeg * std::numbers::pi_v<float> / 180.0f;
    float s, c;
    Platform::Trig::SinCos(theta, s, c);
    // PlayerMotor turns (h, v) into (h c + v s, -h s + v c); this is the opposite turn.
    return {flat.x * c - flat.z * s, flat.x * s + flat.z * c};
}

void Driver::Step(float dt) {
    Platform::Engine* engine = Platform::Engine::TryCurrent();
    if (!engine)
        return;
    // A NaN added to one of the clocks would stay there and make its comparisons fail from then
    // on.
    if (!std::isfinite(dt) || dt < 0)
        dt = 0;
    if (!sceneKnown_ || engine->sceneName() != scene_)
        OnSceneChanged(engine->sceneName());
    // The result is checked before steering so that the stick is released in the same frame in
    // which a panel is first seen.
    WatchResult(dt);
    presser_.Step(dt);
    Steer(dt);
}

void Driver::OnSceneChanged(const std::string& name) {
    scene_ = name;
    sceneKnown_ = true;
    scenesSeen_.push_back(name);
    presser_.Reset();
    // runEnded_ is deliberately absent from this reset: the exit is requested at most once per
    // driver, not once per scene.
    result_.clear();
    resultShownFor_ = 0;
    goal_ = Goal::None;
    goalBuilding_ = nullptr;
    // Makes the first steered frame of the scene choose a goal at once.
    sincePlan_ = 1e9f;
    idleInArea_ = leaveFor_ = stuckClock_ = dodgeFor_ = 0;
    stick_ = {};
    joystick_ = nullptr;
    spawner_ = nullptr;
}

void Driver::WatchResult(float dt) {
    GameManager* match = GameManager::instance.Get();
    if (!match)
        return;
    if (result_.empty()) {
        if (match->winPanel && match->winPanel->activeInHierarchy())
            result_ = "win";
        else if (match->losePanel && match->losePanel->gameObject().activeInHierarchy())
            result_ = "lose";
        // The hold time starts with the next frame. The result stays set even if the panel is
        // hidden again.
        return;
    }
    resultShownFor_ += dt;
    if (!runEnded_ && resultShownFor_ >= tuning_.resultHold) {
        runEnded_ = true;
        if (tuning_.endRunAtResult)
            Platform::LaunchOptions::RequestExit();
    }
}

void Driver::FindPickups() {
    // Pickups lie below the spawner that made them (a collected one hangs under its character,
    // its trigger off); the spawner is found once per scene.
    if (!spawner_) {
        const std::vector<Gameplay::MapBase::PaintAmmoSpawner*>& spawners =
            ShownInScene<Gameplay::MapBase::PaintAmmoSpawner>();
        if (!spawners.empty())
            spawner_ = spawners.front();
        // The map keeps about as many pickups as it starts with; room for several times that
        // keeps the search off the heap for the rest of the match.
        constexpr std::size_t kPickupRoom = 128;
        // With 20 children the floor of 128 applies; with 50 the room is for 200.
        pickups_.reserve(std::max<std::size_t>(
            kPickupRoom, spawner_ ? 4 * static_cast<std::size_t>(spawner_->transform().childCount()) : 0));
    }
    pickups_.clear();
    if (spawner_)
        spawner_->gameObject().GetComponentsInChildren(pickups_, false);
    else
        pickups_ = ShownInScene<Gameplay::Shooting::PaintAmmo>();
    std::erase_if(pickups_, [](Gameplay::Shooting::PaintAmmo* p) { return !p->isActiveAndEnabled(); });
}

void Driver::SetStick(Platform::Joystick* joystick, Vec2 value) {
    stick_ = value;
    if (joystick)
        joystick->SetDriverInput(value);
}

void Driver::Steer(float dt) {
    Player* player = ThePlayer();
    Gameplay::Motors::PlayerMotor* motor = player ? player->playerMotor.Get() : nullptr;
    Platform::Joystick* joystick = motor ? motor->joystick.Get() : nullptr;
    // When the player's joystick changes or goes away, the previous one is set to zero so that it
    // is not left with the last steering value.
    if (joystick_ && joystick_.Get() != joystick)
        joystick_->SetDriverInput({});
    joystick_ = joystick;
    Gameplay::RagdollBase::Ragdoll* leader = player ? player->LeaderRagdoll() : nullptr;
    // A joystick was reached through the motor, so a non-null joystick also guarantees that motor
    // can be dereferenced here.
    if (!joystick || !leader || !motor->isActiveAndEnabled() || !result_.empty()) {
        SetStick(joystick, {});
        return;
    }

    sincePlan_ += dt;
    bool replanned = false;
    if (sincePlan_ >= tuning_.replanInterval) {
        sincePlan_ = 0;
        ChooseGoal(*player);
        replanned = true;
    }
    // Standing still on purpose must not count as being stuck, so the clock is held at zero.
    if (goal_ == Goal::None) {
        SetStick(joystick, {});
        stuckClock_ = 0;
        return;
    }

    const Vec3 here = leader->transform().position();
    // Not getting anywhere (a corner, a crowd in the way): step sideways for a moment.
    stuckClock_ += dt;
    if (stuckClock_ >= 1.2f) {
        // Progress is measured over windows of 1.2 seconds: less than 0.6 units from the previous
        // anchor starts a sidestep of 0.6 seconds. The sign flips each time, so a second attempt
        // goes to the other side.
        if (FlatDistance(here, stuckAnchor_) < 0.6f) {
            dodgeFor_ = 0.6f;
            dodgeSign_ = -dodgeSign_;
        }
        stuckAnchor_ = here;
        stuckClock_ = 0;
    }
    Vec3 direction = Flat(path_.NextWaypoint(here, goalPoint_, replanned) - here).Normalized();
    if (dodgeFor_ > 0) {
        dodgeFor_ -= dt;
        // A quarter turn plus a little of the old heading: direction (0, 0, 1) with sign -1
        // becomes (-1, 0, 0.3). The length no longer matters, as WorldToStick normalises it.
        direction = Vec3{direction.z * dodgeSign_, 0, -direction.x * dodgeSign_} + direction * 0.3f;
    }
    if (direction == Vec3::Zero()) {
        SetStick(joystick, {});
        return;
    }
    SetStick(joystick, WorldToStick(direction, motor->cameraRotationY));
}

// Decides in order of priority: finish leaving an area, stay where throws are under way or
// expected, fetch paint, then attack a building. Needs a player with a leader, which Steer has
// checked. An early return without touching goal_ means that the current goal goes on.
void Driver::ChooseGoal(Player& player) {
    Gameplay::RagdollBase::Ragdoll& leader = *player.LeaderRagdoll();
    const Vec3 here = leader.transform().position();
    const int ammo = player.TotalAmmo();
    const int me = player.contestantIndex;

    if (leaveFor_ > 0) {
        // This code runs once per replan, so a whole interval is taken off each time: 2.0 seconds
        // at 0.25 last for eight plans. The eighth clears the goal and goes on to choose a new one
        // at once.
        leaveFor_ -= tuning_.replanInterval;
        if (leaveFor_ > 0)
            return;
        goal_ = Goal::None;
    }

    if (leader.IsInsideShootingArea()) {
        // The area the leader stands in is the nearest building's, which need not be the one it
        // was heading for.
        Building* b = BuildingAround(here);
        const bool floorsLeft = b && b->GetAvailableFloorCount(me) > 0;
        if (player.IsShooting()) {
            idleInArea_ = 0;
            goal_ = Goal::None;
            return;
        }
        if (b && ammo > 0 && floorsLeft) {
            // Throws should be under way; if none come, step out and in again.
            idleInArea_ += tuning_.replanInterval;
            // Counted per plan as well: at 0.25 per plan and a limit of 1.5, the crowd waits
            // through five plans and leaves on the sixth.
            if (idleInArea_ < tuning_.idleInAreaLimit) {
                goal_ = Goal::None;
                return;
            }
            idleInArea_ = 0;
            goal_ = Goal::LeaveArea;
            const Vec3 centre = b->transform().position();
            Vec3 away = Flat(here - centre).Normalized();
            // A leader exactly on the centre gives no direction, so a fixed one is used.
            if (away == Vec3::Zero())
                away = {0, 0, -1};
            // Three units past the range, beyond the one-unit margin of BuildingAround: a range of
            // 6 puts the point 9 from the centre.
            goalPoint_ = centre + away * (b->shootingRange + 3.0f);
            goalBuilding_ = b;
            leaveFor_ = 2.0f;
            return;
        }
    }
    idleInArea_ = 0;

    // Paint first, while there is little of it and there are pickups to fetch.
    const Gameplay::Shooting::PaintAmmo* nearestPickup = nullptr;
    float pickupDistance = std::numeric_limits<float>::infinity();
    // Keeps the crowd committed to a building while it has paint and floors to take there. Without
    // this, each throw that brought the paint below ammoToAttack would send it back to the
    // pickups. goalPoint_ then stays as it was chosen.
    const bool keepOnBuilding =
        goal_ == Goal::Building && goalBuilding_ && ammo > 0 && goalBuilding_->GetAvailableFloorCount(me) > 0;
    if (ammo < tuning_.ammoToAttack && !keepOnBuilding) {
        FindPickups();
        for (Gameplay::Shooting::PaintAmmo* p : pickups_) {
            // Pickups of other contestants, and those whose trigger is off because they were
            // already collected, are no targets.
            if (p->ContestantIndex() != me || !p->ammoCollider || !p->ammoCollider->enabled())
                continue;
            const float d = FlatDistance(here, p->transform().position());
            if (d < pickupDistance) {
                pickupDistance = d;
                nearestPickup = p;
            }
        }
    }
    // With no paint at all any distance is accepted; with some left, a pickup 25 or more units
    // away is not worth the walk and a building is chosen instead.
    if (nearestPickup && (ammo == 0 || pickupDistance < 25.0f)) {
        goal_ = Goal::Pickup;
        goalPoint_ = nearestPickup->transform().position();
        goalBuilding_ = nullptr;
        return;
    }
    if (ammo == 0) {
        goal_ = Goal::None;
        return;
    }

    // Then the building that is quickest to gain floors at.
    if (keepOnBuilding)
        return;
    MapManager* map = MapManager::instance.Get();
    Building* best = nullptr;
    float bestScore = std::numeric_limits<float>::infinity();
    if (map) {
        for (const auto& ref : map->buildings) {
            Building* b = ref.Get();
            if (!b)
                continue;
            const int free = b->GetAvailableFloorCount(me);
            if (free <= 0)
                continue;
            const float d = FlatDistance(here, b->transform().position());
            // Lower is better: distance is discounted by the floors that the present paint can
            // take. With 4 paint, a building 20 away with 10 free floors scores 20 / 2.4 = 8.3 and
            // beats one 12 away with a single free floor, 12 / 1.35 = 8.9.
            const float score = d / (1.0f + 0.35f * static_cast<float>(std::min(free, ammo)));
            if (score < bestScore) {
                bestScore = score;
                best = b;
            }
        }
    }
    if (!best) {
        goal_ = Goal::None;
        return;
    }
    goal_ = Goal::Building;
    goalBuilding_ = best;
    const Vec3 centre = best->transform().position();
    Vec3 side = Flat(here - centre).Normalized();
    if (side == Vec3::Zero())
        side = {0, 0, -1};
    // The point lies on the side the leader comes from, so it can stop inside the area without
    // crossing to the far side; a range of 10 puts it 6.5 from the centre.
    goalPoint_ = centre + side * (std::max(best->shootingRange, 4.0f) * 0.65f);
}

nlohmann::json Driver::Describe() const {
    nlohmann::json j = nlohmann::json::object();
    // Names are in order of entry, and a scene entered again after another one is listed again.
    j["scenes"] = scenesSeen_;
    j["startPresses"] = presser_.StartPresses();
    j["continuePresses"] = presser_.ContinuePresses();
    j["goal"] = GoalName(goal_);
    j["runEnded"] = runEnded_;
    return j;
}

} // namespace Autopilot
