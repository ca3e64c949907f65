// Which character receives each collected unit: the collector while it holds the least paint,
// otherwise the front of the list kept from least to most paint, one node moved per gain.
#include "CrowdTestScene.h"

#include <gtest/gtest.h>

#include <string>

namespace CrowdTest {
namespace {

using Gameplay::RagdollBase::FollowerRagdoll;

// A contestant of three characters P (leader), Q and R, all at 0, list P, Q, R.
class Distributor : public ::testing::Test {
protected:
    void SetUp() override {
        c = scene.AddContestant<Contestant, FollowerRagdoll>(1, 2);
        scene.Step(1);
        ASSERT_EQ(c->Ragdolls().size(), 3u);
        names = {{c->Ragdolls()[0].Get(), 'P'}, {c->Ragdolls()[1].Get(), 'Q'}, {c->Ragdolls()[2].Get(), 'R'}};
    }
    Ragdoll* R(char name) {
        for (auto& [r, n] : names)
            if (n == name)
                return r;
        return nullptr;
    }
    void Collect(char collector) { c->OnPaintAmmoCollected(*scene.Pickup(1), *R(collector)); }
    // The list as names, and the counts in crowd order.
    std::string List() {
        std::string s;
        for (const auto& r : c->ammoDistributor->ragdollsFromLeastToMostAmmo)
            for (auto& [p, n] : names)
                if (p == r.Get())
                    s += n;
        return s;
    }
    std::string Counts() {
        std::string s;
        for (const auto& r : c->Ragdolls())
            s += std::to_string(r->Ammo());
        return s;
    }
    CrowdScene scene;
    Contestant* c = nullptr;
    std::vector<std::pair<Ragdoll*, char>> names;
};

TEST_F(Distributor, SpreadsUnitsEvenlyInTheWorkedExample) {
    struct Step {
        char collector;
        const char* list;
        const char* counts; // P, Q, R
        int minAmmo;
    };
    const Step steps[] = {
        {'Q', "PRQ", "010", 0}, // Q holds the least and keeps its unit
        {'Q', "RPQ", "110", 0}, // Q holds more: the front, P, receives it
        {'R', "RPQ", "111", 1}, // R is the only one at the least: minAmmo rises
    };
    EXPECT_EQ(List(), "PQR");
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string("collector ") + s.collector);
        Collect(s.collector);
        EXPECT_EQ(List(), s.list);
        EXPECT_EQ(Counts(), s.counts);
        EXPECT_EQ(c->ammoDistributor->minAmmo, s.minAmmo);
        EXPECT_EQ(c->TotalAmmo(), CrowdScene::CrowdAmmo(*c));
    }
}

TEST_F(Distributor, AJoinedCharacterGoesToTheFrontAndTakesTheNextUnitOfARicherCollector) {
    Collect('Q');
    Collect('Q');
    Collect('R');
    ASSERT_EQ(c->ammoDistributor->minAmmo, 1);
    auto* newcomer = scene.Character<FollowerRagdoll>("Newcomer", {3, 0, 0});
    newcomer->Prepare(*c, ColorsOf(1).ragdollColor);
    c->AddRagdoll(*newcomer);
    names.emplace_back(newcomer, 'N');
    EXPECT_EQ(List(), "NRPQ");
    EXPECT_EQ(c->ammoDistributor->minAmmo, 0);
    Collect('P'); // P holds 1 > 0: the unit goes to the newcomer, the only one at 0
    EXPECT_EQ(newcomer->Ammo(), 1);
    EXPECT_EQ(R('P')->Ammo(), 1);
    EXPECT_EQ(c->ammoDistributor->minAmmo, 1);
    EXPECT_EQ(c->TotalAmmo(), CrowdScene::CrowdAmmo(*c));
}

TEST_F(Distributor, WithRoomTakenAheadJoinersComeToTheFrontAsWithoutAndPastTheRoomTheListStillGrows) {
    // Room for one more character than the three: the first joiner takes a made node, the
    // second a new one; the list and the lists of the crowd read the same either way.
    c->ReserveCrowdRoom(1, 5);
    const char joiners[] = {'N', 'M'};
    const char* lists[] = {"NPQR", "MNPQR"};
    for (std::size_t k = 0; k < 2; ++k) {
        auto* joiner =
            scene.Character<FollowerRagdoll>((std::string("Joiner") + joiners[k]).c_str(), {3, 0, 0});
        joiner->Prepare(*c, ColorsOf(1).ragdollColor);
        c->AddRagdoll(*joiner);
        names.emplace_back(joiner, joiners[k]);
        EXPECT_EQ(List(), lists[k]);
        EXPECT_EQ(c->Ragdolls().size(), 4 + k);
        EXPECT_EQ(c->Ragdolls().back().Get(), joiner);
    }
    Collect('P'); // everyone at 0, P among them: P keeps the unit and moves behind the zeros
    EXPECT_EQ(List(), "MNQRP");
    EXPECT_EQ(c->TotalAmmo(), CrowdScene::CrowdAmmo(*c));
}

TEST_F(Distributor, ACollectorOutsideTheListKeepsItsUnitAndLeavesTheListAlone) {
    auto* flying = scene.Character<FollowerRagdoll>("InFlight", {3, 0, 0});
    flying->Prepare(*c, ColorsOf(1).ragdollColor); // released by a building, not yet landed
    c->OnPaintAmmoCollected(*scene.Pickup(1), *flying);
    EXPECT_EQ(flying->Ammo(), 1);
    EXPECT_EQ(List(), "PQR");
    EXPECT_EQ(c->TotalAmmo(), 1);
}

TEST_F(Distributor, AfterThrowsEveryCollectorAtOrBelowTheRecordKeepsItsUnits) {
    for (char k : std::string("PQRPQR"))
        Collect(k);
    ASSERT_EQ(Counts(), "222");
    ASSERT_EQ(c->ammoDistributor->minAmmo, 2);
    // P throws both its units: its count falls below the record; the list is not touched.
    Floor* floor = scene.AddFloor("Target", nullptr);
    for (int k = 0; k < 2; ++k) {
        R('P')->PrepareForThrow(*floor);
        R('P')->OnBulletThrowed();
        EXPECT_EQ(c->TotalAmmo(), CrowdScene::CrowdAmmo(*c));
    }
    const std::string before = List();
    Collect('Q'); // Q holds 2, not above the record of 2: it keeps the unit
    Collect('Q'); // Q holds 3: the front, R, is the only one at the least
    Collect('Q'); // the record has risen to 3: Q keeps the unit again
    EXPECT_EQ(Counts(), "043");
    EXPECT_EQ(c->ammoDistributor->minAmmo, 3);
    EXPECT_EQ(List(), before) << "no unit moved a node";
    Collect('P'); // P, at 0 and far behind in the record, keeps its unit
    EXPECT_EQ(Counts(), "143");
    EXPECT_EQ(c->TotalAmmo(), CrowdScene::CrowdAmmo(*c));
}

TEST(DistributorAlone, EveryUnitGoesToASingleCharacterAndRaisesTheRecord) {
    CrowdScene scene;
    Contestant* c = scene.AddContestant<Contestant, FollowerRagdoll>(2, 0);
    scene.Step(1);
    Ragdoll* only = c->Ragdolls().at(0).Get();
    for (int k = 1; k <= 4; ++k) {
        c->OnPaintAmmoCollected(*scene.Pickup(2), *only);
        EXPECT_EQ(only->Ammo(), k);
        EXPECT_EQ(c->ammoDistributor->minAmmo, k);
    }
}

TEST(DistributorWithStartPaint, TheLeaderHoldingItsStockTakesTheUnitsOfRicherCollectors) {
    CrowdScene scene;
    Contestant* c = scene.AddContestant<Player, PlayerRagdoll>(0, 2);
    scene.Step(1);
    Ragdoll* leader = c->Ragdolls()[0].Get();
    Ragdoll* f1 = c->Ragdolls()[1].Get();
    Ragdoll* f2 = c->Ragdolls()[2].Get();
    ASSERT_EQ(leader->Ammo(), 10);
    c->OnPaintAmmoCollected(*scene.Pickup(0), *f1); // f1 at 0 keeps it
    EXPECT_EQ(f1->Ammo(), 1);
    c->OnPaintAmmoCollected(*scene.Pickup(0), *f1); // f1 above 0: to the front, the leader
    EXPECT_EQ(f1->Ammo(), 1);
    EXPECT_EQ(leader->Ammo(), 11);
    EXPECT_EQ(c->ammoDistributor->minAmmo, 0);
    c->OnPaintAmmoCollected(*scene.Pickup(0), *f2); // f2 at 0 keeps it
    EXPECT_EQ(f2->Ammo(), 1);
    EXPECT_EQ(c->TotalAmmo(), 13);
    EXPECT_EQ(c->TotalAmmo(), CrowdScene::CrowdAmmo(*c));
}

} // namespace
} // namespace CrowdTest
