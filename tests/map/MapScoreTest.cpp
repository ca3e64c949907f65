// The map score: start-up over the buildings, counts per contestant from the floor notice,
// shares, listeners, and listening only while enabled.
#include "MapTestScene.h"

#include <gtest/gtest.h>

using namespace MapTest;

namespace {

struct ScoreFixture {
    MapScene map;
    MapManager* score = nullptr;
    BuildingParts five, seven;
    int updates = 0;
    Callback<>::Id listener = 0;

    // The listener is added before the first frame, so a notice sent during start-up would be
    // counted. The tests expect updates to begin at 0, so starting up must not tell listeners.
    ScoreFixture() {
        five = map.AddBuilding(5);
        seven = map.AddBuilding(7, 3, 10, {20, 0, 0});
        score = map.engine.scene().CreateObject("Map")->AddComponent<MapManager>();
        score->buildings = {five.building, seven.building};
        map.AddRoster(4); // sizes the counts on its first frame
        listener = MapManager::OnPercentagesUpdated.Subscribe([this] { ++updates; });
        map.Step();
    }
    // The listener list is static and outlives the fixture, while the lambda holds a pointer to
    // it. Without this a later update would call into a destroyed object.
    ~ScoreFixture() { MapManager::OnPercentagesUpdated.Unsubscribe(listener); }
};

} // namespace

TEST(MapScore, TheFirstFrameInitialisesEveryBuildingAndSumsTheirFloors) {
    ScoreFixture fx;
    EXPECT_EQ(MapManager::instance.Get(), fx.score);
    EXPECT_EQ(fx.score->TotalFloorCount(), 12);
    EXPECT_EQ(fx.five.building->Floors().size(), 5u);
    EXPECT_EQ(fx.seven.building->Floors().size(), 7u);
    EXPECT_EQ(fx.score->floorCountsByContestantIndex, (std::vector<int>{0, 0, 0, 0}));
    // Nothing is painted yet, so each share is 0 of 12.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(fx.score->GetPercentage(c), 0.0f);
}

TEST(MapScore, NoticesMoveFloorsBetweenContestantsAndAlwaysTellTheListeners) {
    ScoreFixture fx;
    struct Notice {
        int oldOwner, newOwner;
        std::vector<int> counts;
    };
    // A notice takes one floor from the old owner and gives one to the new; -1 has no count to
    // lower. The step from 2 to 0 turns {0,0,2,0} into {1,0,1,0}, and 1 to 1 cancels out.
    const Notice notices[] = {
        {-1, 2, {0, 0, 1, 0}}, {-1, 2, {0, 0, 2, 0}}, {2, 0, {1, 0, 1, 0}},
        {-1, 1, {1, 1, 1, 0}}, {1, 1, {1, 1, 1, 0}}, // repaint: unchanged, still told
        {0, 3, {0, 1, 1, 1}},
    };
    int told = 0;
    for (const Notice& n : notices) {
        SCOPED_TRACE(testing::Message() << n.oldOwner << " -> " << n.newOwner);
        // The notice is sent directly, without painting a floor, so the counts follow the notices
        // alone and not the floors' own state.
        Floor::onFloorCaptured(n.oldOwner, n.newOwner);
        EXPECT_EQ(fx.score->floorCountsByContestantIndex, n.counts);
        EXPECT_EQ(fx.updates, ++told);
    }
}

TEST(MapScore, SharesFollowLandedPaintIncludingRepaintsByTheSameContestant) {
    ScoreFixture fx;
    const auto& low = fx.five.building->Floors();
    const auto& high = fx.seven.building->Floors();
    low[0]->OnAmmoHit(1);
    low[1]->OnAmmoHit(1);
    high[6]->OnAmmoHit(1); // a roof: captured before the score hears, counted all the same
    // Three of twelve floors make 0.25. The repaint below leaves the share alone but still counts
    // as a fourth update.
    EXPECT_FLOAT_EQ(fx.score->GetPercentage(1), 0.25f);
    low[1]->OnAmmoHit(1); // repaint of its own floor
    EXPECT_FLOAT_EQ(fx.score->GetPercentage(1), 0.25f);
    EXPECT_EQ(fx.updates, 4);
    low[0]->OnAmmoHit(3);
    EXPECT_FLOAT_EQ(fx.score->GetPercentage(1), 2.0f / 12.0f);
    EXPECT_FLOAT_EQ(fx.score->GetPercentage(3), 1.0f / 12.0f);

    for (const auto* floors : {&low, &high})
        for (const auto& f : *floors)
            f->OnAmmoHit(2);
    // Every floor is hit once, roofs included, so contestant 2 reaches twelve and the others drop
    // to 0 whatever they held before.
    EXPECT_FLOAT_EQ(fx.score->GetPercentage(2), 1.0f);
    EXPECT_EQ(fx.score->floorCountsByContestantIndex, (std::vector<int>{0, 0, 12, 0}));
}

TEST(MapScore, ListensOnlyWhileEnabledAndLeavesNoSubscriberBehind) {
    // The count is taken relative to this start value, and the inner block destroys the fixture
    // before the final comparison.
    const std::size_t before = Floor::onFloorCaptured.Count();
    {
        ScoreFixture fx;
        EXPECT_EQ(Floor::onFloorCaptured.Count(), before + 1);
        fx.score->SetEnabled(false);
        Floor::onFloorCaptured(-1, 0);
        EXPECT_EQ(fx.score->floorCountsByContestantIndex[0], 0);
        fx.score->SetEnabled(true);
        // The notice sent while disabled was lost, not stored, so this one brings the count to 1
        // and not 2.
        Floor::onFloorCaptured(-1, 0);
        EXPECT_EQ(fx.score->floorCountsByContestantIndex[0], 1);
        // Initialising again resizes the counts to the new number of contestants and clears what
        // was counted.
        fx.score->Initialize(2);
        EXPECT_EQ(fx.score->floorCountsByContestantIndex, (std::vector<int>{0, 0}));
    }
    EXPECT_EQ(Floor::onFloorCaptured.Count(), before) << "a scene that is gone leaves the notice clean";
}

TEST(MapScore, CountsWithoutListenersStillChange) {
    ScoreFixture fx;
    // The fixture's destructor removes the same listener again, so unsubscribing an id that is
    // already gone must do no harm.
    MapManager::OnPercentagesUpdated.Unsubscribe(fx.listener);
    Floor::onFloorCaptured(-1, 3);
    EXPECT_EQ(fx.score->floorCountsByContestantIndex[3], 1);
    EXPECT_EQ(fx.updates, 0);
}
