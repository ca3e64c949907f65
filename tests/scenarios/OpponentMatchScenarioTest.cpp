// A whole match on the main map with the computer opponents alone: the player stays idle, the
// contestants are activated as the start control does, and 180 seconds are stepped at 60 frames
// a second. Every frame the paint sums are held against the totals and every opponent's leader
// is watched for standing still outside shooting.
#include "contestants/ContestantManager.h"
#include "contestants/Opponent.h"
#include "control/OpponentMotor.h"
#include "map/MapManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/ModuleRegistry.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "ragdolls/Ragdoll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Gameplay::ContestantBase::Contestant;
using Gameplay::ContestantBase::ContestantManager;
using Gameplay::MapBase::MapManager;
using Platform::Vec3;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kOpponents = 3;
// A leader that stays within this horizontal distance of where it stood counts as standing still.
constexpr float kStillRadius = 1.0f;
constexpr float kLongestStillSeconds = 10.0f;

struct OpponentRecord {
    int attacks = 0;          // shooting sequences begun
    float longestStill = 0;   // longest time spent standing still outside shooting
    Vec3 stillAt{};           // where that happened
    std::string sumViolation; // the first frame at which the paint sum did not hold
};

struct MatchResult {
    std::vector<int> floors; // per contestant, at the end
    int totalFloors = 0;
    OpponentRecord opponents[kOpponents];
};

class OpponentMatch {
public:
    explicit OpponentMatch(std::uint64_t seed) {
        Platform::Random::InitState(seed);
        modules_ = Platform::ModuleRegistry::CreateAll({.headless = true});
        for (auto& m : modules_)
            engine_.AddModule(*m);
        loaded_ = engine_.LoadSceneNow("Main");
    }
    ~OpponentMatch() {
        engine_.scene().DestroyEverything();
        for (auto& m : modules_)
            engine_.RemoveModule(*m);
        Platform::Input::Reset();
    }
    bool loaded() const { return loaded_; }
    std::string loadError() const { return engine_.lastLoadError(); }

    MatchResult Run(float seconds) {
        MatchResult result;
        engine_.Tick(kFrame);
        ContestantManager* roster = ContestantManager::instance.Get();
        roster->ActivateContestants();

        struct Watch {
            Contestant* contestant;
            Vec3 anchor;
            float anchorTime;
            bool wasShooting;
        };
        // Every character of the map, the neutral ones on the roofs included: a released one
        // serves its new contestant (and may collect its paint) while still in flight, before
        // it joins the crowd's list.
        std::vector<Gameplay::RagdollBase::Ragdoll*> characters;
        for (Platform::Transform* root : engine_.scene().roots())
            CollectCharacters(*root, characters);
        std::vector<Watch> watches;
        for (int k = 1; k <= kOpponents; ++k) {
            Contestant* c = roster->contestans[static_cast<std::size_t>(k)].Get();
            watches.push_back({c, c->GetLeaderPosition(), Platform::Time::time(), false});
        }
        const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int frame = 0; frame < frames; ++frame) {
            engine_.Tick(kFrame);
            const float now = Platform::Time::time();
            for (int k = 0; k < kOpponents; ++k) {
                Watch& w = watches[static_cast<std::size_t>(k)];
                OpponentRecord& record = result.opponents[k];
                int sum = 0;
                for (const Gameplay::RagdollBase::Ragdoll* r : characters)
                    if (r->contestant.Get() == w.contestant)
                        sum += r->Ammo();
                if (sum != w.contestant->TotalAmmo() && record.sumViolation.empty())
                    record.sumViolation = "frame " + std::to_string(frame) + ": total " +
                                          std::to_string(w.contestant->TotalAmmo()) + ", characters " +
                                          std::to_string(sum);
                const bool shooting = w.contestant->IsShooting();
                if (shooting && !w.wasShooting)
                    ++record.attacks;
                w.wasShooting = shooting;
                const Vec3 p = w.contestant->GetLeaderPosition();
                const float dx = p.x - w.anchor.x, dz = p.z - w.anchor.z;
                if (shooting || std::sqrt(dx * dx + dz * dz) > kStillRadius) {
                    w.anchor = p;
                    w.anchorTime = now;
                } else if (now - w.anchorTime > record.longestStill) {
                    record.longestStill = now - w.anchorTime;
                    record.stillAt = p;
                }
            }
        }
        result.floors = MapManager::instance->floorCountsByContestantIndex;
        result.totalFloors = MapManager::instance->TotalFloorCount();
        return result;
    }

private:
    static void CollectCharacters(Platform::Transform& t, std::vector<Gameplay::RagdollBase::Ragdoll*>& out) {
        if (auto* r = t.gameObject().GetComponent<Gameplay::RagdollBase::Ragdoll>())
            out.push_back(r);
        for (Platform::Transform* child : t.children())
            CollectCharacters(*child, out);
    }

    Platform::Engine engine_;
    std::vector<std::unique_ptr<Platform::EngineModule>> modules_;
    bool loaded_ = false;
};

void ExpectAContest(const MatchResult& result) {
    ASSERT_EQ(result.floors.size(), static_cast<std::size_t>(kOpponents + 1));
    for (int k = 0; k < kOpponents; ++k) {
        SCOPED_TRACE("opponent " + std::to_string(k + 1));
        const OpponentRecord& o = result.opponents[k];
        EXPECT_TRUE(o.sumViolation.empty()) << o.sumViolation;
        EXPECT_GT(o.attacks, 0);
        EXPECT_GT(result.floors[static_cast<std::size_t>(k + 1)], 0);
        EXPECT_LE(o.longestStill, kLongestStillSeconds)
            << "stood still at (" << o.stillAt.x << ", " << o.stillAt.z << ")";
    }
}

std::string Shares(const MatchResult& result) {
    std::string out;
    for (std::size_t k = 0; k < result.floors.size(); ++k) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%zu: %d/%d (%.0f%%)", k ? ", " : "", k, result.floors[k],
                      result.totalFloors, 100.0 * result.floors[k] / std::max(1, result.totalFloors));
        out += text;
    }
    for (int k = 0; k < kOpponents; ++k) {
        char text[96];
        std::snprintf(text, sizeof text, "; opponent %d: %d attacks, longest still %.1f s", k + 1,
                      result.opponents[k].attacks, static_cast<double>(result.opponents[k].longestStill));
        out += text;
    }
    return out;
}

TEST(OpponentMatchScenario, EveryOpponentCapturesFloorsNeverStandsStillAndKeepsItsPaintSum) {
    OpponentMatch match(20261222);
    ASSERT_TRUE(match.loaded()) << match.loadError();
    const MatchResult result = match.Run(180.0f);
    std::printf("floor shares: %s\n", Shares(result).c_str());
    ExpectAContest(result);
}

// The balancing figures: ten whole matches with different seeds (run on demand with
// --gtest_also_run_disabled_tests, best in a release build).
TEST(OpponentMatchScenario, DISABLED_TenMatchesWithDifferentSeeds) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        OpponentMatch match(seed);
        ASSERT_TRUE(match.loaded()) << match.loadError();
        const MatchResult result = match.Run(180.0f);
        std::printf("seed %2llu: %s\n", static_cast<unsigned long long>(seed), Shares(result).c_str());
        ExpectAContest(result);
    }
}

} // namespace
