#pragma once
// One headless autopilot match of the main scene at 60 frames a second, watched after every
// frame: each contestant's paint total against its characters' paint, the map's score against the
// floors' shown owners, positions and velocities finite and on the map, the live objects bounded,
// and a result panel shown before the time limit. The first fault of each kind is kept as text.
// It also keeps two figures of play: released neutral characters that stay airborne (stranded),
// and each opponent's longest stretch of the running match with no paint at all.
#include "ammo/PaintBullet.h"
#include "autopilot/AutopilotModule.h"
#include "contestants/Contestant.h"
#include "contestants/ContestantManager.h"
#include "map/Flag.h"
#include "map/Floor.h"
#include "map/FloorAnimation.h"
#include "map/MapManager.h"
#include "match/GameManager.h"
#include "match/MatchTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "presentation/LosePanel.h"
#include "ragdolls/FollowerRagdoll.h"
#include "ragdolls/Ragdoll.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Soak {

constexpr float kFrame = 1.0f / 60.0f;
// The match lasts 180 s; the result panel must show within this many frames of the load.
constexpr int kFrameLimit = 60 * 200;
// The map is 64 x 64 around the origin; anything beyond this is lost.
constexpr float kMapBound = 200.0f;
// Live objects may grow with the crowds, never pile up: at most this many times the count
// once the match has begun, and these many of each short-lived kind at once.
constexpr double kObjectGrowth = 1.5;
constexpr std::size_t kMaxBullets = 400;
constexpr std::size_t kMaxFloorAnimations = 400;
constexpr std::size_t kMaxFlags = 64;
// A released character's jump lasts a few seconds; one airborne this long never comes down.
constexpr float kStrandedSeconds = 10.0f;
// The longest stretch of the running match, in seconds, that an opponent may spend without paint.
constexpr float kLongestEmptyRoam = 30.0f;

struct Outcome {
    int frames = 0;
    bool resultShown = false;
    bool won = false;
    std::size_t objectsAtStart = 0;
    std::size_t mostObjects = 0;
    std::size_t mostBullets = 0;
    std::size_t mostFloorAnimations = 0;
    std::size_t mostFlags = 0;
    int released = 0; // neutral characters that were launched
    int stranded = 0; // of those, airborne for kStrandedSeconds or more
    // Per opponent (roster position 1, 2, ...): the longest stretch of the running match, in
    // seconds, in which it carried no paint.
    std::vector<float> longestEmptyRoam;
    std::vector<std::string> faults; // the first of each kind
};

class Match {
public:
    explicit Match(std::uint64_t seed) {
        Platform::LaunchOptions options;
        options.autopilot = true;
        Platform::LaunchOptions::Set(options);
        Platform::LaunchOptions::ClearExitRequest();
        Platform::Random::InitState(seed);
        modules_ = Platform::ModuleRegistry::CreateAll({.headless = true});
        for (auto& m : modules_)
            engine_.AddModule(*m);
        loaded_ = engine_.LoadSceneNow("Main");
    }
    ~Match() {
        engine_.scene().DestroyEverything();
        for (auto& m : modules_)
            engine_.RemoveModule(*m);
        Platform::LaunchOptions::Set({});
        Platform::LaunchOptions::ClearExitRequest();
        Platform::Input::Reset();
    }
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    bool loaded() const { return loaded_; }
    // The match's engine, for tests that step it frame by frame themselves.
    Platform::Engine& engine() { return engine_; }
    std::string loadError() const { return engine_.lastLoadError(); }

    Outcome Play() {
        Outcome out;
        for (out.frames = 0; out.frames < kFrameLimit; ++out.frames) {
            engine_.Tick(kFrame);
            Check(out);
            const GameManager* game = GameManager::instance.Get();
            if (game && ResultShown(*game)) {
                out.resultShown = true;
                out.won = game->winPanel && game->winPanel->activeSelf();
                break;
            }
        }
        return out;
    }

private:
    static bool ResultShown(const GameManager& game) {
        const bool won = game.winPanel && game.winPanel->activeSelf();
        const bool lost = game.losePanel && game.losePanel->gameObject().activeSelf();
        return won || lost;
    }

    static bool Finite(Platform::Vec3 v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }
    static bool OnMap(Platform::Vec3 v) {
        return std::fabs(v.x) < kMapBound && std::fabs(v.y) < kMapBound && std::fabs(v.z) < kMapBound;
    }

    void Fault(Outcome& out, const char* kind, const std::string& what) {
        for (const std::string& k : kinds_)
            if (k == kind)
                return;
        kinds_.emplace_back(kind);
        out.faults.push_back("frame " + std::to_string(out.frames) + ", " + kind + ": " + what);
    }

    void Collect(Platform::Transform& t) {
        Platform::GameObject& o = t.gameObject();
        if (auto* r = o.GetComponent<Gameplay::RagdollBase::Ragdoll>())
            characters_.push_back(r);
        if (auto* b = o.GetComponent<Platform::Rigidbody>())
            bodies_.push_back(b);
        if (auto* f = o.GetComponent<Gameplay::MapBase::Buildings::Floor>())
            floors_.push_back(f);
        if (o.GetComponent<Gameplay::Shooting::PaintBullet>())
            ++bullets_;
        if (o.GetComponent<Gameplay::MapBase::Buildings::FloorAnimation>())
            ++floorAnimations_;
        if (o.GetComponent<Flag>())
            ++flags_;
        for (Platform::Transform* child : t.children())
            Collect(*child);
    }

    // The commonest names among the root objects' children, for a pile-up's message.
    std::string MostNamed() {
        std::map<std::string, int> names;
        for (const Platform::Transform* root : engine_.scene().roots()) {
            ++names[root->gameObject().name];
            for (const Platform::Transform* child : root->children())
                ++names[root->gameObject().name + "/" + child->gameObject().name];
        }
        std::string text;
        for (int shown = 0; shown < 6 && !names.empty(); ++shown) {
            auto most = names.begin();
            for (auto it = names.begin(); it != names.end(); ++it)
                if (it->second > most->second)
                    most = it;
            text += (shown ? ", " : "") + most->first + " x" + std::to_string(most->second);
            names.erase(most);
        }
        return text;
    }

    // Airborne time of launched characters, and the opponents' stretches without paint.
    void Watch(Outcome& out) {
        for (const auto* r : characters_) {
            const auto* follower = dynamic_cast<const Gameplay::RagdollBase::FollowerRagdoll*>(r);
            if (!follower)
                continue;
            auto [it, added] = airborne_.try_emplace(follower, Air{});
            Air& air = it->second;
            if (follower->onAir) {
                if (!air.launched) {
                    air.launched = true;
                    ++out.released;
                }
                air.seconds += kFrame;
                if (air.seconds >= kStrandedSeconds && !air.stranded) {
                    air.stranded = true;
                    ++out.stranded;
                    const Platform::Vec3 p = follower->transform().position();
                    Fault(out, "stranded character",
                          follower->gameObject().name + " airborne at (" + std::to_string(p.x) + ", " +
                              std::to_string(p.y) + ", " + std::to_string(p.z) + ")");
                }
            } else {
                air.seconds = 0.0f;
            }
        }
        const GameManager* game = GameManager::instance.Get();
        const auto* roster = Gameplay::ContestantBase::ContestantManager::instance.Get();
        if (!game || !roster || game->TimePassed() == 0)
            return;
        const std::size_t opponents = roster->contestans.empty() ? 0 : roster->contestans.size() - 1;
        out.longestEmptyRoam.resize(opponents, 0.0f);
        emptyFor_.resize(opponents, 0.0f);
        for (std::size_t k = 0; k < opponents; ++k) {
            const auto* c = roster->contestans[k + 1].Get();
            emptyFor_[k] = c && c->TotalAmmo() == 0 ? emptyFor_[k] + kFrame : 0.0f;
            out.longestEmptyRoam[k] = std::max(out.longestEmptyRoam[k], emptyFor_[k]);
        }
    }

    void Check(Outcome& out) {
        characters_.clear();
        bodies_.clear();
        floors_.clear();
        bullets_ = floorAnimations_ = flags_ = 0;
        for (Platform::Transform* root : engine_.scene().roots())
            Collect(*root);

        // Paint: every character serving a contestant counts, released ones in flight included.
        if (const auto* roster = Gameplay::ContestantBase::ContestantManager::instance.Get()) {
            for (std::size_t k = 0; k < roster->contestans.size(); ++k) {
                const auto* c = roster->contestans[k].Get();
                if (!c)
                    continue;
                int sum = 0;
                for (const auto* r : characters_)
                    if (r->contestant.Get() == c)
                        sum += r->Ammo();
                if (c->TotalAmmo() < 0)
                    Fault(out, "negative paint total",
                          "contestant " + std::to_string(k) + " holds " + std::to_string(c->TotalAmmo()));
                if (sum != c->TotalAmmo())
                    Fault(out, "paint total",
                          "contestant " + std::to_string(k) + " total " + std::to_string(c->TotalAmmo()) +
                              ", characters " + std::to_string(sum));
            }
        }

        // Score: the counts are exactly the floors with a shown owner.
        if (const auto* map = Gameplay::MapBase::MapManager::instance.Get()) {
            int sum = 0;
            for (int n : map->floorCountsByContestantIndex) {
                if (n < 0)
                    Fault(out, "negative floor count", std::to_string(n));
                sum += n;
            }
            int owned = 0;
            for (const auto* f : floors_)
                if (f->coloredContestanIndex >= 0)
                    ++owned;
            if (sum != owned)
                Fault(out, "score",
                      "counts sum to " + std::to_string(sum) + ", floors with a shown owner " +
                          std::to_string(owned));
            if (sum > map->TotalFloorCount())
                Fault(out, "score total",
                      "counts sum to " + std::to_string(sum) + " of " +
                          std::to_string(map->TotalFloorCount()));
        }

        // Motion.
        for (const auto* b : bodies_) {
            const Platform::Vec3 p = b->position(), v = b->velocity();
            if (!Finite(p) || !Finite(v))
                Fault(out, "not a number", b->gameObject().name);
            else if (!OnMap(p))
                Fault(out, "off the map",
                      b->gameObject().name + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                          ", " + std::to_string(p.z) + ")");
        }
        for (const auto* r : characters_) {
            const Platform::Vec3 p = r->transform().position();
            if (!Finite(p))
                Fault(out, "not a number", "character " + r->gameObject().name);
            else if (!OnMap(p))
                Fault(out, "off the map", "character " + r->gameObject().name);
        }

        // Live objects.
        const std::size_t objects = engine_.scene().ObjectCount();
        if (out.objectsAtStart == 0 && out.frames >= 60)
            out.objectsAtStart = objects;
        if (objects > out.mostObjects)
            out.mostObjects = objects;
        if (bullets_ > out.mostBullets)
            out.mostBullets = bullets_;
        if (floorAnimations_ > out.mostFloorAnimations)
            out.mostFloorAnimations = floorAnimations_;
        if (flags_ > out.mostFlags)
            out.mostFlags = flags_;
        if (out.objectsAtStart &&
            static_cast<double>(objects) > kObjectGrowth * static_cast<double>(out.objectsAtStart))
            Fault(out, "object pile-up",
                  std::to_string(objects) + " live objects, " + std::to_string(out.objectsAtStart) +
                      " at the start; most named " + MostNamed());
        if (bullets_ > kMaxBullets)
            Fault(out, "bullet pile-up", std::to_string(bullets_));
        if (floorAnimations_ > kMaxFloorAnimations)
            Fault(out, "capture animation pile-up", std::to_string(floorAnimations_));
        if (flags_ > kMaxFlags)
            Fault(out, "flag pile-up", std::to_string(flags_));
        Watch(out);
    }

    MatchTest::SettingsScope settings_;
    MatchTest::RecordingAnalytics analytics_;
    Platform::Engine engine_;
    std::vector<std::unique_ptr<Platform::EngineModule>> modules_;
    bool loaded_ = false;
    std::vector<std::string> kinds_;
    std::vector<const Gameplay::RagdollBase::Ragdoll*> characters_;
    std::vector<const Platform::Rigidbody*> bodies_;
    std::vector<const Gameplay::MapBase::Buildings::Floor*> floors_;
    std::size_t bullets_ = 0, floorAnimations_ = 0, flags_ = 0;
    struct Air {
        bool launched = false;
        bool stranded = false;
        float seconds = 0.0f;
    };
    std::unordered_map<const Gameplay::RagdollBase::FollowerRagdoll*, Air> airborne_;
    std::vector<float> emptyFor_;
};

} // namespace Soak
