// The leaderboard on a small map with a real roster: rows made from the row template, names,
// colours, share texts, bar insets, the stable ranking (the player wins ties), the crown icon
// and the leaders' crowns, the player's rank, and the fill-once board.
#include "contestants/CrowdTestScene.h"
#include "match/GameManager.h"
#include "match/MatchTestSupport.h"
#include "platform/ui/Ui.h"
#include "presentation/ContestantRank.h"
#include "presentation/LeaderboardPanel.h"
#include "presentation/LosePanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace CrowdTest;
using Gameplay::ContestantBase::ContestantManager;
using UI::Leaderboard::ContestantRank;
using UI::Leaderboard::LeaderboardPanel;

namespace {

// Builds a small match with real buildings, contestants and a row template, captures floors and
// reads back what the leaderboard shows. A test makes a BoardScene, changes settings or adds a
// match if it needs to, and runs one frame, in which the panel makes its rows. After that Give
// captures floors, and the texts, order and crowns follow within that call, with no further frame.
// The last tests cover when the board must not follow: before its first frame, after a single fill
// and after the match has ended.
constexpr Vec2 kCrownMin{0, 40};
// The right edge is 60 rather than 0, so a shifted edge can be told from an overwritten one: an
// inset of 150 must give 210 here.
constexpr Vec2 kCrownMax{60, 100};

// A player and `opponents` opponents, buildings of the given floor counts, the row template and
// a leaderboard panel with its row holder and crown icon. The first frame has not run yet.
struct BoardScene {
    // Declared before the scene, so it is constructed first and destroyed last, and the settings
    // scope covers the scene's whole life.
    MatchTest::SettingsScope settings;
    CrowdScene scene;
    MapManager* map = nullptr;
    ContestantManager* roster = nullptr;
    // The position in this vector is the contestant index: the player is 0 and the opponents
    // follow from 1.
    std::vector<Contestant*> contestants;
    GameObject* holder = nullptr;
    UiRect* crown = nullptr;
    LeaderboardPanel* panel = nullptr;

    // The floor counts set the size of one capture: {4, 4} makes eight floors, so a single floor
    // is worth 12.5%.
    BoardScene(int opponents, std::initializer_list<int> floorCounts, bool justUpdateOnce = false) {
        Scene& s = scene.engine.scene();
        map = s.CreateObject("Map")->AddComponent<MapManager>();
        float x = 0;
        for (int count : floorCounts) {
            map->buildings.emplace_back(scene.AddBuilding(count, 3, 0, {x, 0, 30}).building);
            x += 20;
        }
        roster = s.CreateObject("Contestants")->AddComponent<ContestantManager>();
        contestants.push_back(scene.AddContestant<Player, PlayerRagdoll>(0, 0, {0, 0, 0}));
        for (int k = 1; k <= opponents; ++k)
            contestants.push_back(
                scene.AddContestant<Opponent, OpponentRagdoll>(k, 0, {5.0f * static_cast<float>(k), 0, 0}));
        // The roster gets the same order as the indices, player first. The ranking falls back on
        // this order when shares are equal.
        for (Contestant* c : contestants)
            roster->contestans.emplace_back(c);

        GameObject* row = s.CreatePrototype("ContestantRank");
        GameObject* bar = s.CreatePrototype("Bar", &row->transform());
        GameObject* name = s.CreatePrototype("Name", &row->transform());
        GameObject* score = s.CreatePrototype("Score", &row->transform());
        auto* rank = row->AddComponent<ContestantRank>();
        rank->rect = bar->AddComponent<UiRect>();
        // 150 is the bar's inset at a share of zero. The tests expect it to shrink by 5 for each
        // percent, down to 0 at 30%.
        rank->rect->offsetMin = {150, -30};
        rank->rect->offsetMax = {0, 30};
        bar->AddComponent<Image>();
        rank->nameText = name->AddComponent<Text>();
        rank->scoreText = score->AddComponent<Text>();
        // The template has to be in place before the first frame, because the panel makes its rows
        // from it then.
        scene.prefabs->contestantRank = row;

        GameObject* board = s.CreateObject("Leaderboard");
        holder = s.CreateObject("Ranks", &board->transform());
        crown = s.CreateObject("Crown", &board->transform())->AddComponent<UiRect>();
        crown->offsetMin = kCrownMin;
        crown->offsetMax = kCrownMax;
        panel = board->AddComponent<LeaderboardPanel>();
        panel->rankHolder = holder;
        panel->crown = crown;
        panel->justUpdateOnce = justUpdateOnce;
    }

    // Paints `count` neutral floors for the contestant, one landed paint unit each.
    void Give(int contestantIndex, int count) {
        // Takes neutral floors in map order, building by building, and passes over floors that
        // already have an owner. Successive calls therefore share out what is left and never
        // recapture a floor.
        for (const auto& b : map->buildings)
            for (const auto& f : b->Floors())
                if (count > 0 && f->coloredContestanIndex == -1) {
                    f->OnAmmoHit(contestantIndex);
                    --count;
                }
        // A failed ASSERT in a helper returns from the helper only, so the calling test records
        // the failure and runs on.
        ASSERT_EQ(count, 0) << "not enough neutral floors";
    }
    ContestantRank& Row(int contestantIndex) {
        // Rows stay stored by contestant index whatever their rank; only their sibling order in
        // the holder changes. Before the first frame there are no rows, and at() throws instead of
        // reading past the end.
        return *panel->contestantRanks.at(static_cast<std::size_t>(contestantIndex));
    }
    // Contestant indices of the rows in the holder's sibling order, top first.
    std::vector<int> ListedOrder() const {
        std::vector<int> order;
        for (Transform* t : holder->transform().children())
            order.push_back(t->gameObject().GetComponent<ContestantRank>()->contestantIndex());
        return order;
    }
    std::vector<bool> Crowns() const {
        std::vector<bool> worn;
        // These are the crowns worn by the leader characters, in roster order, and not the single
        // crown icon on the board.
        for (Contestant* c : contestants)
            worn.push_back(c->LeaderRagdoll()->crown->activeSelf());
        return worn;
    }
    float RowInset(int contestantIndex) { return Row(contestantIndex).rect->offsetMin.x; }
    // A match of no length that reads this board: it ends when started. Its win and lose
    // panels (the lose panel with its message label) are hidden until then.
    GameManager* AddMatch() {
        Scene& s = scene.engine.scene();
        auto* match = s.CreateObject("Match")->AddComponent<GameManager>();
        GameObject* win = s.CreateObject("WinPanel");
        win->SetActive(false);
        GameObject* lose = s.CreateObject("LosePanel");
        auto* losePanel = lose->AddComponent<UI::LosePanel>();
        losePanel->text = lose->AddComponent<Text>();
        lose->SetActive(false);
        match->winPanel = win;
        match->losePanel = losePanel;
        match->leaderboardPanel = panel;
        match->contestantManager = roster;
        match->gameDuration = 0;
        return match;
    }
};

} // namespace

TEST(Leaderboard, AtTheStartEveryoneIsAtZeroInRosterOrderAndNoCrownMoves) {
    BoardScene b(3, {4, 4});
    b.contestants[2]->OpenRagdollCrown(); // worn before the start: left alone while all are at 0
    b.scene.Step();
    ASSERT_EQ(b.panel->contestantRanks.size(), 4u);
    EXPECT_EQ(b.ListedOrder(), (std::vector<int>{0, 1, 2, 3}));
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ContestantRank& row = b.Row(k);
        EXPECT_EQ(row.contestantIndex(), k);
        EXPECT_EQ(row.GetRank(), k);
        EXPECT_EQ(row.scoreText->text, "0.0%");
        EXPECT_FLOAT_EQ(row.rect->offsetMin.x, 150);
        EXPECT_FLOAT_EQ(row.rect->offsetMin.y, -30) << "only x changes";
        EXPECT_FLOAT_EQ(row.rect->offsetMax.x, 0) << "the bar's right end stays";
        const RgbaF colour = RgbaF::From(ColorsOf(k).ragdollColor);
        EXPECT_EQ(row.nameText->color, colour);
        EXPECT_EQ(row.scoreText->color, colour);
        EXPECT_EQ(row.rect->gameObject().GetComponent<Image>()->color, colour);
        EXPECT_EQ(row.transform().parent(), &b.holder->transform());
    }
    EXPECT_EQ(b.Row(0).nameText->text, "You") << "no stored nickname";
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(b.Row(k).contestantName,
                  static_cast<Opponent*>(b.contestants[static_cast<std::size_t>(k)])->contestantNickname());
    // Both horizontal edges move by the leading row's inset, 0 + 150 and 60 + 150, so the icon
    // keeps its width of 60.
    EXPECT_FLOAT_EQ(b.crown->offsetMin.x, 150);
    EXPECT_FLOAT_EQ(b.crown->offsetMax.x, kCrownMax.x + 150);
    EXPECT_FLOAT_EQ(b.crown->offsetMin.y, kCrownMin.y);
    EXPECT_FLOAT_EQ(b.crown->offsetMax.y, kCrownMax.y);
    EXPECT_EQ(b.Crowns(), (std::vector<bool>{false, false, true, false}));
    // GetPlayerRank counts from 1, while a row's GetRank counts from 0: the leading player has 1
    // here and 0 in the row.
    EXPECT_EQ(b.panel->GetPlayerRank(), 1) << "nobody captured anything";
}

TEST(Leaderboard, ThePlayerRowShowsTheStoredNickname) {
    BoardScene b(1, {2});
    // Stored before the first frame, since the player's row is made and named in that frame.
    b.settings.store.SetString("playerName", "Ann");
    b.scene.Step();
    EXPECT_EQ(b.Row(0).nameText->text, "Ann");
    EXPECT_EQ(b.Row(0).contestantName, "Ann");
}

TEST(Leaderboard, ShareTextsAndBarInsets) {
    struct Case {
        std::initializer_list<int> buildings;
        int floors;
        const char* text;
        float inset;
    };
    // The inset is 150 - 5 * percent, held at 0 or above: 12.5% gives 87.5 and 25% gives 25. One
    // floor of three would give about -16.7 and stops at 0, and 30% reaches 0 exactly.
    const Case cases[] = {{{4, 4}, 1, "12.5%", 87.5f},
                          {{4, 4}, 2, "25.0%", 25.0f},
                          {{3}, 1, "33.3%", 0.0f},
                          {{5, 5}, 3, "30.0%", 0.0f},
                          {{2}, 2, "100.0%", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BoardScene b(1, c.buildings);
        b.scene.Step();
        b.Give(1, c.floors);
        EXPECT_EQ(b.Row(1).scoreText->text, c.text);
        EXPECT_FLOAT_EQ(b.RowInset(1), c.inset);
        EXPECT_EQ(b.Row(1).GetRank(), 0);
        EXPECT_FLOAT_EQ(b.crown->offsetMin.x, c.inset)
            << "the crown rides at the left end of the leading bar";
        EXPECT_FLOAT_EQ(b.crown->offsetMax.x, kCrownMax.x + c.inset);
        EXPECT_FLOAT_EQ(b.RowInset(0), 150);
    }
}

TEST(Leaderboard, ThePlayerWinsATieAndTheCrownMovesWhenTheLeadChanges) {
    BoardScene b(3, {4, 4});
    b.scene.Step();
    // The opponent reaches 25% first and leads for a while. The player then draws level and must
    // take the lead, which shows that roster order settles a tie and not who got there first.
    b.Give(1, 2);
    b.Give(0, 2);
    EXPECT_EQ(b.ListedOrder(), (std::vector<int>{0, 1, 2, 3})) << "25% each: roster order decides";
    EXPECT_EQ(b.Crowns(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(b.panel->GetPlayerRank(), 1);

    b.Give(1, 1);
    EXPECT_EQ(b.ListedOrder(), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_EQ(b.Crowns(), (std::vector<bool>{false, true, false, false})) << "in the same update";
    EXPECT_EQ(b.panel->GetPlayerRank(), 2);
    EXPECT_FLOAT_EQ(b.crown->offsetMin.x, 0) << "3 of 8 floors: a full bar";

    // Contestant 3 now equals contestant 1 at 37.5% and stays behind it, but passes the player's
    // 25%. This uses up the last of the eight floors.
    b.Give(3, 3);
    EXPECT_EQ(b.ListedOrder(), (std::vector<int>{1, 3, 0, 2})) << "opponent 1 was earlier in the roster";
}

TEST(Leaderboard, ThePlayerThirdOfFourLosesWithTheThirdPlaceMessage) {
    BoardScene b(3, {4, 4});
    MatchTest::RecordingAnalytics analytics;
    GameManager* match = b.AddMatch();
    GameObject* lose = &match->losePanel->gameObject();
    UI::LosePanel* losePanel = match->losePanel.Get();
    b.scene.Step();
    // The captures give 37.5%, 25%, 12.5% and 0%, all different, so the player's third place does
    // not depend on the tie rule.
    b.Give(2, 3);
    b.Give(1, 2);
    b.Give(0, 1);
    EXPECT_EQ(b.ListedOrder(), (std::vector<int>{2, 1, 0, 3}));
    EXPECT_EQ(b.panel->GetPlayerRank(), 3);
    EXPECT_FLOAT_EQ(b.crown->offsetMin.x, 0) << "37.5% leads: the crown at its resting place";
    EXPECT_FLOAT_EQ(b.crown->offsetMax.x, kCrownMax.x);
    // With a duration of 0 the match ends inside this call, and the lose message is made from the
    // rank the board holds at that moment.
    match->StartGame();
    EXPECT_TRUE(lose->activeSelf());
    EXPECT_EQ(losePanel->text->text, "YOU FINISHED 3rd!");
}

TEST(Leaderboard, AFillOnceBoardShowsTheStandingsOfItsFirstFrameAndLeavesCrownsAlone) {
    BoardScene b(2, {4, 4}, true);
    // While the panel is disabled, the frame and the captures below pass it by. Its first frame
    // comes after it is enabled again, and it must then read the shares as they stand.
    b.panel->SetEnabled(false); // first shown later, as on a result panel
    b.scene.Step();
    b.Give(2, 3);
    b.Give(0, 1);
    b.panel->SetEnabled(true);
    b.scene.Step();
    EXPECT_FALSE(b.panel->enabled()) << "it stopped listening";
    EXPECT_EQ(b.ListedOrder(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(b.Row(2).scoreText->text, "37.5%");
    EXPECT_FLOAT_EQ(b.crown->offsetMin.x, kCrownMin.x);
    EXPECT_FLOAT_EQ(b.crown->offsetMax.x, kCrownMax.x);
    EXPECT_EQ(b.Crowns(), (std::vector<bool>{false, false, false}));
    // This takes the remaining four floors. A live board would put contestant 1 first with 50%.
    b.Give(1, 4);
    EXPECT_EQ(b.Row(1).scoreText->text, "0.0%") << "later captures change nothing";
    EXPECT_EQ(b.ListedOrder(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(b.panel->GetPlayerRank(), 2);
}

TEST(Leaderboard, ANoticeBeforeTheFirstFrameIsIgnored) {
    BoardScene b(1, {2});
    // Raises the map's notice by hand while the panel has no rows yet. The handler must neither
    // touch a row nor move the crown, and the next frame must still set the board up.
    MapManager::OnPercentagesUpdated();
    EXPECT_TRUE(b.panel->contestantRanks.empty());
    EXPECT_FLOAT_EQ(b.crown->offsetMin.x, kCrownMin.x);
    b.scene.Step();
    EXPECT_EQ(b.panel->contestantRanks.size(), 2u);
}

TEST(Leaderboard, TheBoardKeepsTheStandingsOfTheResultWhileTheMatchGoesOn) {
    BoardScene b(2, {4, 4});
    MatchTest::RecordingAnalytics analytics;
    GameManager* match = b.AddMatch();
    GameObject* win = match->winPanel.Get();
    b.scene.Step();
    b.Give(0, 2);
    b.Give(1, 1);
    match->StartGame();
    ASSERT_TRUE(win->activeSelf()) << "the player leads at the end";

    // Captures behind the result panel: opponent 2 overtakes everyone.
    b.Give(2, 4);
    // The extra frame shows that the standings are not refreshed by a later frame either, although
    // opponent 2 now holds four of the eight floors.
    b.scene.Step();
    EXPECT_EQ(b.ListedOrder(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(b.Row(0).scoreText->text, "25.0%");
    EXPECT_EQ(b.Row(2).scoreText->text, "0.0%");
    EXPECT_EQ(b.Crowns(), (std::vector<bool>{true, false, false})) << "the winner keeps the crown";
    EXPECT_FLOAT_EQ(b.crown->offsetMin.x, 25.0f);
    EXPECT_EQ(b.panel->GetPlayerRank(), 1);
}
