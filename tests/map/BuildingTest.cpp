// Buildings: start-up, available floors, the roof hit and its order, flags changing over, the
// tutorial's end, and fading out and in.
#include "MapTestScene.h"

#include "match/TutorialManager.h"
#include "platform/core/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>

using namespace MapTest;
using Gameplay::ContestantBase::Contestant;

// The pairs fix how many neutral characters wait on the roof for a given height: one up to five
// floors, two at six and seven, three at eight. Six and eight are where the number goes up.
TEST(CaptureBuilding, InitializePreparesEveryFloorAndPlacesTheNeutralCrowd) {
    const std::pair<int, std::size_t> cases[] = {{1, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 3}};
    for (auto [floorCount, crowd] : cases) {
        SCOPED_TRACE(floorCount);
        MapScene map;
        BuildingParts parts = map.AddBuilding(floorCount);
        EXPECT_FALSE(parts.building->HasNeutralRagdoll());
        parts.building->Initialize();
        const auto& floors = parts.building->Floors();
        ASSERT_EQ(floors.size(), static_cast<std::size_t>(floorCount));
        EXPECT_EQ(parts.building->GetFloorCount(), floorCount);
        // Floors() runs from the ground to the roof, so index 0 is the ground floor and the last
        // entry is the roof. The tests below pick floors by index and depend on this order.
        EXPECT_EQ(floors.back().Get(), parts.top);
        for (const auto& f : floors)
            EXPECT_EQ(f->Building(), parts.building);
        EXPECT_TRUE(parts.building->HasNeutralRagdoll());
        // Counts direct children of the roof that carry a FollowerRagdoll. Characters parented
        // elsewhere in the scene, or deeper under the roof, would be missed and the sum would fall
        // short.
        std::size_t onRoof = 0;
        for (Transform* child : parts.top->transform().children())
            onRoof += child->gameObject().GetComponent<FollowerRagdoll>() != nullptr;
        EXPECT_EQ(onRoof, crowd);
        EXPECT_FALSE(parts.building->IsFaded());
        EXPECT_EQ(parts.building->CurrentFlag(), nullptr);
    }
}

// Availability goes by the claim, not by the colour a floor shows. A floor still showing
// contestant 1 is open to 1 again once 2 has claimed it.
TEST(CaptureBuilding, AvailableFloorsAreThoseWhoseClaimIsAnotherContestants) {
    MapScene map;
    BuildingParts parts = map.AddBuilding(4);
    parts.building->Initialize();
    const auto& f = parts.building->Floors();
    // Writes the returned floors as a string of their indices, in the order returned, so one
    // comparison checks both membership and order. One digit per floor is assumed, which holds for
    // four floors and lets the string length be compared with GetAvailableFloorCount.
    const auto names = [&](int contestant) {
        std::string s;
        for (const auto& floor : parts.building->GetAvailableFloors(contestant))
            for (std::size_t i = 0; i < f.size(); ++i)
                if (f[i] == floor)
                    s += std::to_string(i);
        EXPECT_EQ(static_cast<int>(s.size()), parts.building->GetAvailableFloorCount(contestant));
        return s;
    };
    EXPECT_EQ(names(0), "0123") << "all neutral: ground floor first, roof last";
    f[0]->CaptureFloor(1); // claimed by 1
    f[1]->OnAmmoHit(1);    // painted by 1
    f[2]->OnAmmoHit(1);    // painted by 1, then claimed by 2
    f[2]->CaptureFloor(2);
    // The claims are now 1, 1, 2 and neutral from the ground up. Contestant 1 may take floors 2
    // and 3, contestant 2 may take 0, 1 and 3, and contestant 0, who holds nothing, may take all
    // four.
    EXPECT_EQ(names(1), "23");
    EXPECT_EQ(names(2), "013");
    EXPECT_EQ(names(0), "0123");
    f[3]->CaptureFloor(1);
    EXPECT_EQ(names(1), "2");
    f[2]->AbortCaptureFloor(); // back to the shown owner, 1
    EXPECT_EQ(names(1), "");
}

namespace {

// A building of five floors with a roster of three and, optionally, a tutorial.
struct RoofFixture {
    MapScene map;
    BuildingParts parts;
    std::vector<Contestant*> roster;
    Tutorial::TutorialManager* tutorial = nullptr;
    GameObject* endPanel = nullptr;
    GameObject* bubble = nullptr;

    explicit RoofFixture(bool withTutorial) {
        parts = map.AddBuilding(5);
        roster = map.AddRoster(3);
        if (withTutorial) {
            GameObject* o = map.engine.scene().CreateObject("Tutorial");
            endPanel = map.engine.scene().CreateObject("EndPanel");
            // The panel starts hidden so that its later activation can be put down to the
            // tutorial's end.
            endPanel->SetActive(false);
            bubble = map.engine.scene().CreateObject("AmmoBubble");
            tutorial = o->AddComponent<Tutorial::TutorialManager>();
            tutorial->endPanel = endPanel;
            tutorial->ammoCountBubble = bubble;
        }
        parts.building->Initialize();
    }
    Floor& Roof() { return *parts.top; }
};

} // namespace

TEST(CaptureBuilding, TheFirstRoofHitPlantsAFlagAndHandsOverTheCrowdBeforeTheMapScoreHears) {
    RoofFixture fx(true);
    // The setting outlives a scene, so a value left by an earlier run would make the check for 0
    // below fail. It is deleted again at the end to leave later tests a clean start.
    Platform::SettingsStore::Current().DeleteKey("tutorialDone");
    std::vector<std::string> atNotice;
    FloorNotices notices;
    // The notice arrives while OnAmmoHit is still running, so the string records what has already
    // happened at that moment. HasNeutralRagdoll is a bool and prints as 1 or 0. Checking the
    // scene after the hit could not tell which step came first.
    notices.onHeard = [&](int, int n) {
        const std::vector<Flag*> flags = FlagsOn(fx.Roof());
        atNotice.push_back("new " + std::to_string(n) + " flags " + std::to_string(flags.size()) +
                           " joined " + std::to_string(fx.roster[2]->JoinedRagdolls().size()) + " waiting " +
                           std::to_string(fx.parts.building->HasNeutralRagdoll()));
        if (!flags.empty()) {
            // No frame has run since the flag was planted, so it still stands at its start height
            // of 13, before any fall.
            EXPECT_TRUE(flags[0]->transform().localPosition().Identical({0, 13, 0}));
        }
    };
    fx.Roof().OnAmmoHit(2);
    // A single entry also proves that one hit gives one notice. With five floors one character was
    // waiting, so one has joined and none is left.
    EXPECT_EQ(atNotice, (std::vector<std::string>{"new 2 flags 1 joined 1 waiting 0"}));

    // The released character is contestant 2's, in its colour, in its crowd.
    const auto& joined = fx.roster[2]->JoinedRagdolls();
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0]->contestant.Get(), fx.roster[2]);
    EXPECT_EQ(joined[0]->meshRenderer->material()->color(), RgbaF::From(ColorsOf(2).ragdollColor));
    EXPECT_EQ(joined[0]->transform().parent(), &fx.roster[2]->ragdollsParent->transform());
    // The flag takes the painter's colour on every coloured part.
    for (const auto& gfx : FlagsOn(fx.Roof())[0]->gfxs)
        EXPECT_EQ(gfx->material()->color(), RgbaF::From(ColorsOf(2).ragdollColor));

    // Later roof hits plant flags and release nobody.
    fx.Roof().OnAmmoHit(0);
    fx.Roof().OnAmmoHit(2);
    // Three hits give three flags because no frame runs between them: none has landed, and it is a
    // landing that removes an older flag.
    EXPECT_EQ(FlagsOn(fx.Roof()).size(), 3u);
    EXPECT_EQ(fx.roster[2]->JoinedRagdolls().size(), 1u);
    EXPECT_TRUE(fx.roster[0]->JoinedRagdolls().empty());
    EXPECT_EQ(fx.Roof().onAmmoHit.Count(), 1u) << "the hand-over unsubscribed itself";

    // The tutorial ends two seconds of game time after the first capture.
    fx.map.StepSeconds(1.9f);
    EXPECT_FALSE(fx.endPanel->activeSelf());
    EXPECT_EQ(Platform::SettingsStore::Current().GetInt("tutorialDone", 0), 0);
    // In total 2.1 s have now passed, a tenth beyond the limit, which leaves room for frame
    // rounding. The setting is saved together with the panel's appearance, not at the capture
    // itself.
    fx.map.StepSeconds(0.2f);
    EXPECT_TRUE(fx.endPanel->activeSelf());
    EXPECT_FALSE(fx.bubble->activeSelf());
    EXPECT_EQ(Platform::SettingsStore::Current().GetInt("tutorialDone", 0), 1);
    Platform::SettingsStore::Current().DeleteKey("tutorialDone");
}

TEST(CaptureBuilding, WithoutATutorialTheRoofHitStillCaptures) {
    RoofFixture fx(false);
    // Makes sure no tutorial from an earlier scene is still registered; otherwise the hit would
    // not exercise the case without one.
    ASSERT_FALSE(Tutorial::TutorialManager::instance);
    fx.Roof().OnAmmoHit(1);
    EXPECT_EQ(FlagsOn(fx.Roof()).size(), 1u);
    EXPECT_EQ(fx.roster[1]->JoinedRagdolls().size(), 1u);
}

TEST(CaptureBuilding, AHitOnALowerFloorCapturesNothing) {
    RoofFixture fx(false);
    // Index 3 is the floor directly below the roof at index 4, the nearest a hit can come without
    // being a roof hit.
    fx.parts.building->Floors()[3]->OnAmmoHit(1);
    EXPECT_TRUE(FlagsOn(fx.Roof()).empty());
    EXPECT_TRUE(fx.parts.building->HasNeutralRagdoll());
}

TEST(CaptureBuilding, TheFlagThatLandsLastStaysAndReplacesTheOneBefore) {
    RoofFixture fx(false);
    fx.Roof().OnAmmoHit(2);
    // A Ref turns false once its object is destroyed, which a plain pointer cannot show. The
    // checks on removed flags below rely on that.
    Ref<Flag> first(FlagsOn(fx.Roof())[0]);
    fx.map.StepSeconds(0.8f); // waited 0.3 s and fell 0.3 s
    ASSERT_TRUE(first);
    // A flag becomes the current one when it lands, not when it is planted.
    EXPECT_EQ(fx.parts.building->CurrentFlag(), first.Get());
    EXPECT_TRUE(first->transform().localPosition().Identical({0, 1, 0}));

    // Two quick hits: two flags fall at once; each landing removes the flag stored before it.
    fx.Roof().OnAmmoHit(0);
    // Six frames put the second flag about 0.1 s ahead of the third. A flag needs 0.6 s to land,
    // so after the next 0.35 s they have used about 0.45 s and 0.35 s and both are still falling.
    // After another 0.35 s both are down, second before third.
    fx.map.Step(6);
    fx.Roof().OnAmmoHit(1);
    Ref<Flag> second(FlagsOn(fx.Roof())[1]);
    Ref<Flag> third(FlagsOn(fx.Roof())[2]);
    fx.map.StepSeconds(0.35f);
    EXPECT_TRUE(first) << "the old flag stays until a newer one has landed";
    EXPECT_EQ(fx.parts.building->CurrentFlag(), first.Get());
    fx.map.StepSeconds(0.35f);
    // The second flag's landing removed the first, and the third's landing removed the second, so
    // the contestant who hit last keeps the roof.
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    ASSERT_TRUE(third);
    EXPECT_EQ(fx.parts.building->CurrentFlag(), third.Get());
    EXPECT_EQ(FlagsOn(fx.Roof()).size(), 1u);
    for (const auto& gfx : third->gfxs)
        EXPECT_EQ(gfx->material()->color(), RgbaF::From(ColorsOf(1).ragdollColor));
}

namespace {

struct FadeSettings {
    int src, dst, zWrite;
    bool keyword;
    int queue;
    float alpha;
};

// Compares every setting a fade changes. Checking alpha alone would miss a material that has the
// right colour but is still drawn with the other mode's blending or queue.
void ExpectSettings(const Material& m, const FadeSettings& s) {
    EXPECT_EQ(m.GetInt("_SrcBlend"), s.src);
    EXPECT_EQ(m.GetInt("_DstBlend"), s.dst);
    EXPECT_EQ(m.GetInt("z_Write"), s.zWrite);
    EXPECT_EQ(m.IsKeywordEnabled("_ALPHABLEND_ON"), s.keyword);
    EXPECT_EQ(m.renderQueue(), s.queue);
    EXPECT_FLOAT_EQ(m.color().a, s.alpha);
}

const FadeSettings kFaded{5, 10, 0, true, 3000, 0.5f};
const FadeSettings kOpaque{1, 0, 1, false, 2000, 1.0f};

} // namespace

TEST(CaptureBuilding, FadingSwitchesEveryFloorAndTheEffectsThatStartedWhileFaded) {
    MapScene map;
    BuildingParts parts = map.AddBuilding(5);
    parts.building->Initialize();
    Building& b = *parts.building;
    const auto& floors = b.Floors();
    // An unusual colour with alpha 0.25 shows what a fade overwrites: alpha becomes 0.5 when faded
    // and 1 when opaque, and does not return to 0.25, while the other channels keep their values.
    floors[1]->meshRenderer->material()->SetColor({0.2f, 0.4f, 0.6f, 0.25f});
    // Materials are gathered on the first fade request, not during Initialize.
    EXPECT_FALSE(b.Fader()->HasGatheredMaterials());

    // A sequence of requests and the settings every floor material shows after each.
    struct Step {
        const char* request;
        bool faded;
        FadeSettings settings;
    };
    // The repeated "out" checks that a second request changes nothing. The count of five after
    // each step shows that later requests do not gather the same materials again.
    const Step steps[] = {
        {"out", true, kFaded}, {"out", true, kFaded},  {"in", false, kOpaque},
        {"out", true, kFaded}, {"in", false, kOpaque},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.request);
        if (std::string(s.request) == "out")
            b.FadeOut();
        else
            b.FadeIn();
        EXPECT_EQ(b.IsFaded(), s.faded);
        EXPECT_EQ(b.Fader()->MaterialCount(), 5u);
        for (const auto& f : floors)
            ExpectSettings(*f->meshRenderer->material(), s.settings);
    }
    const RgbaF kept = floors[1]->meshRenderer->material()->color();
    EXPECT_FLOAT_EQ(kept.g, 0.4f) << "red, green and blue stay";

    // An effect starting while faded joins the fader and is faded at once; it follows the
    // next fade-in even after the effect has ended and its object is gone.
    b.FadeOut();
    floors[2]->OnAmmoHit(1);
    FloorAnimation* effect = EffectsOn(*floors[2])[0];
    // This copy shares ownership of the material, so it can still be read after the effect's
    // object has been destroyed.
    std::shared_ptr<Material> effectMaterial = effect->meshRenderer->material();
    EXPECT_EQ(b.Fader()->MaterialCount(), 6u);
    ExpectSettings(*effectMaterial, kFaded);
    effect->OnAnimEnd();
    map.Step();
    b.FadeIn();
    ExpectSettings(*effectMaterial, kOpaque);
    // The ended effect's material stays in the fader's list, so the count does not fall back to
    // five.
    EXPECT_EQ(b.Fader()->MaterialCount(), 6u);
}

TEST(CaptureBuilding, AFirstFadeInGathersTheFloorsAndMakesThemOpaque) {
    MapScene map;
    BuildingParts parts = map.AddBuilding(3);
    parts.building->Initialize();
    // Alpha 0.4 is neither look's value, so reaching 1 must come from the fade-in, even though no
    // fade-out came first.
    for (const auto& f : parts.building->Floors())
        f->meshRenderer->material()->SetColor({1, 1, 1, 0.4f});
    parts.building->FadeIn();
    EXPECT_EQ(parts.building->Fader()->MaterialCount(), 3u);
    for (const auto& f : parts.building->Floors())
        ExpectSettings(*f->meshRenderer->material(), kOpaque);
}
