// Floors: claim and shown owner, the order of the two notices, capture effects and their
// colours (also on a see-through building), and the nearest face.
#include "MapTestScene.h"

#include <gtest/gtest.h>

#include <string>

using namespace MapTest;

namespace {

// An Abort names no contestant, so its default of 0 is not used.
struct Op {
    enum Kind { Claim, Abort, Hit } kind;
    int contestant = 0;
};

// The claim is compared with contestantIndex and the shown owner with coloredContestanIndex, where
// -1 means neutral. Each notice is a pair of the owner shown before the hit and the new one.
struct OwnerCase {
    const char* name;
    std::vector<Op> ops;
    int claim;
    int shown;
    std::vector<std::pair<int, int>> notices;
};

} // namespace

// In the third case the hit by 3 sets claim and shown owner to 3, the claim by 1 moves the claim
// alone, and the abort copies the shown owner back, giving 3 and 3. In "last landed paint decides"
// the first notice is -1 to 2, because the earlier claims left the shown owner neutral.
TEST(MapFloor, ClaimsAndShownOwnersFollowClaimsAbortsAndLandedPaint) {
    const std::vector<OwnerCase> cases = {
        {"neutral floor hit by 2", {{Op::Hit, 2}}, 2, 2, {{-1, 2}}},
        {"repaint by the same contestant", {{Op::Hit, 1}, {Op::Hit, 1}}, 1, 1, {{-1, 1}, {1, 1}}},
        {"claim over another's floor, then abort",
         {{Op::Hit, 3}, {Op::Claim, 1}, {Op::Abort}},
         3,
         3,
         {{-1, 3}}},
        {"abort on a neutral floor", {{Op::Claim, 2}, {Op::Abort}}, -1, -1, {}},
        {"the last claim wins", {{Op::Claim, 1}, {Op::Claim, 2}}, 2, -1, {}},
        {"last landed paint decides",
         {{Op::Claim, 1}, {Op::Claim, 2}, {Op::Hit, 2}, {Op::Hit, 1}},
         1,
         1,
         {{-1, 2}, {2, 1}}},
        {"a claim does not survive another's paint", {{Op::Claim, 1}, {Op::Hit, 0}}, 0, 0, {{-1, 0}}},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps one case's owners and notices out of the next.
        MapScene map;
        FloorNotices notices;
        Floor* floor = map.AddFloor("Floor", nullptr);
        EXPECT_EQ(floor->contestantIndex, -1);
        EXPECT_EQ(floor->coloredContestanIndex, -1);
        for (const Op& op : c.ops) {
            if (op.kind == Op::Claim)
                floor->CaptureFloor(op.contestant);
            else if (op.kind == Op::Abort)
                floor->AbortCaptureFloor();
            else
                floor->OnAmmoHit(op.contestant);
        }
        EXPECT_EQ(floor->contestantIndex, c.claim);
        EXPECT_EQ(floor->coloredContestanIndex, c.shown);
        // The whole list is compared, so a claim or abort that sent a notice would fail here, as
        // would a repaint by the same contestant that sent none.
        EXPECT_EQ(notices.heard, c.notices);
    }
}

TEST(MapFloor, ThePerFloorCallbackRunsFirstAndTheGameWideNoticeSeesTheOldShownOwner) {
    MapScene map;
    Floor* floor = map.AddFloor("Floor", nullptr);
    // This hit comes before either listener is added. It leaves contestant 1 as the shown owner
    // and one effect playing, which is why the log below reads "shown 1" and "effects 2".
    floor->OnAmmoHit(1);
    std::vector<std::string> log;
    floor->onAmmoHit.Subscribe([&](int c) {
        log.push_back("floor " + std::to_string(c) + " claim " + std::to_string(floor->contestantIndex) +
                      " shown " + std::to_string(floor->coloredContestanIndex) + " effects " +
                      std::to_string(EffectsOn(*floor).size()));
    });
    // Listeners of the game-wide notice can still read the old owner from the floor. Updating the
    // shown owner earlier would make the old and new values they receive equal.
    FloorNotices notices;
    notices.onHeard = [&](int o, int n) {
        log.push_back("map " + std::to_string(o) + "->" + std::to_string(n) + " shown " +
                      std::to_string(floor->coloredContestanIndex));
    };
    floor->OnAmmoHit(3);
    // The capture effect has started before anyone hears; the shown owner changes last.
    EXPECT_EQ(log, (std::vector<std::string>{"floor 3 claim 3 shown 1 effects 2", "map 1->3 shown 1"}));
    EXPECT_EQ(floor->coloredContestanIndex, 3);
}

TEST(MapFloor, TheCaptureEffectCarriesThePaintersColourAndRecoloursTheFloorWhenItEnds) {
    MapScene map;
    Floor* floor = map.AddFloor("Floor", nullptr);
    const RgbaF before = floor->meshRenderer->material()->color();
    floor->OnAmmoHit(2);
    std::vector<FloorAnimation*> effects = EffectsOn(*floor);
    ASSERT_EQ(effects.size(), 1u);
    const auto& effectMaterial = effects[0]->meshRenderer->material();
    EXPECT_EQ(effectMaterial->color(), RgbaF::From(ColorsOf(2).floorColor));
    EXPECT_FLOAT_EQ(effectMaterial->GetFloat("_Lumin"), 0.4f);
    EXPECT_EQ(floor->meshRenderer->material()->color(), before) << "the colour changes when the effect ends";

    // The effect's own animation ends it through the declared operation.
    EXPECT_EQ(SendOperation(effects[0]->gameObject(), "OnAnimEnd"), 1);
    EXPECT_EQ(floor->meshRenderer->material()->color(), RgbaF::From(ColorsOf(2).floorColor));
    EXPECT_FLOAT_EQ(floor->meshRenderer->material()->GetFloat("_Lumin"), 0.4f);
    // The effect's object can still be reached right after its animation ends and is gone one
    // frame later, so the reference has to be taken before the step.
    Ref<GameObject> effectObject(&effects[0]->gameObject());
    map.Step();
    EXPECT_FALSE(effectObject) << "the effect removes itself";
}

TEST(MapFloor, OfTwoEffectsPlayingAtOnceTheLastToEndDecidesTheColour) {
    MapScene map;
    Floor* floor = map.AddFloor("Floor", nullptr);
    floor->OnAmmoHit(1);
    floor->OnAmmoHit(3);
    std::vector<FloorAnimation*> effects = EffectsOn(*floor);
    ASSERT_EQ(effects.size(), 2u);
    // Ending the effects by hand sets their order regardless of animation timing. Entry 1 belongs
    // to the later hit, by contestant 3.
    effects[1]->OnAnimEnd();
    EXPECT_EQ(floor->meshRenderer->material()->color(), RgbaF::From(ColorsOf(3).floorColor));
    effects[0]->OnAnimEnd(); // started first, ended last: its colour stays, though 3 owns the floor
    EXPECT_EQ(floor->meshRenderer->material()->color(), RgbaF::From(ColorsOf(1).floorColor));
    EXPECT_EQ(floor->coloredContestanIndex, 3);
}

TEST(MapFloor, EachFloorColoursItsOwnMaterial) {
    MapScene map;
    Floor* a = map.AddFloor("A", nullptr);
    Floor* b = map.AddFloor("B", nullptr);
    const RgbaF bBefore = b->meshRenderer->material()->color();
    a->OnAmmoHit(1);
    EffectsOn(*a)[0]->OnAnimEnd();
    // Compares the material pointers, not their contents. Two floors sharing one material would
    // both change colour when either was painted.
    EXPECT_NE(a->meshRenderer->material(), b->meshRenderer->material());
    EXPECT_EQ(b->meshRenderer->material()->color(), bBefore);
}

TEST(MapFloor, PaintOnASeeThroughBuildingStaysSeeThrough) {
    MapScene map;
    BuildingParts parts = map.AddBuilding(2);
    // The building's alpha is set to 0.3 so that it can be told apart from the 0.5 an effect gets
    // when it starts on a faded building.
    parts.building->fadeAlpha = 0.3f;
    parts.building->Initialize();
    Floor* floor = parts.ground;

    floor->OnAmmoHit(0); // starts while opaque: keeps its opaque look
    FloorAnimation* opaqueEffect = EffectsOn(*floor)[0];
    parts.building->FadeOut();
    // The fade-out gathers the floors' materials but not that of an effect already playing, so
    // this one keeps the opaque queue of 2000.
    EXPECT_EQ(opaqueEffect->meshRenderer->material()->renderQueue(), 2000);

    floor->OnAmmoHit(1);
    FloorAnimation* fadedEffect = EffectsOn(*floor)[1];
    const auto& m = fadedEffect->meshRenderer->material();
    EXPECT_EQ(m->renderQueue(), 3000);
    EXPECT_FLOAT_EQ(m->color().a, 0.5f);
    EXPECT_TRUE(m->IsKeywordEnabled("_ALPHABLEND_ON"));

    fadedEffect->OnAnimEnd();
    const RgbaF shown = floor->meshRenderer->material()->color();
    const RgbaF painted = RgbaF::From(ColorsOf(1).floorColor);
    EXPECT_FLOAT_EQ(shown.r, painted.r);
    // The floor takes its red, green and blue from the paint but its alpha from the building.
    // Copying the paint's alpha would make one floor look solid on a see-through building.
    EXPECT_FLOAT_EQ(shown.a, 0.3f) << "a floor recoloured while see-through takes the building's fadeAlpha";

    parts.building->FadeIn();
    opaqueEffect->OnAnimEnd();
    // The building is opaque again, so the floor takes contestant 0's colour with its own alpha.
    // Which alpha applies is decided when the effect ends, not when it starts.
    EXPECT_FLOAT_EQ(floor->meshRenderer->material()->color().a, RgbaF::From(ColorsOf(0).floorColor).a);
}

TEST(MapFloor, TheNearestFaceWinsAndTiesGoToTheEarlierFace) {
    MapScene map;
    Floor* floor = map.AddFloor("Floor", nullptr);
    floor->transform().SetPosition({10, 0, 0});
    // Faces (world): front (10,1,2.5), right (12.5,1,0), back (10,1,-2.5), left (7.5,1,0).
    struct Case {
        Vec3 pos;
        Vec3 expected;
    };
    // The ties are exact. From (15,1,5) the squared distance is 25 + 6.25 = 31.25 to the front and
    // 6.25 + 25 = 31.25 to the right. A later face must be strictly nearer to win; accepting equal
    // distances would turn all three tie cases round.
    const Case cases[] = {
        {{10, 1, 9}, {10, 1, 2.5f}},    // in front
        {{20, 0, 0.1f}, {12.5f, 1, 0}}, // to the right
        {{10, 1, -4}, {10, 1, -2.5f}},  // behind
        {{0, 1, 0}, {7.5f, 1, 0}},      // left
        {{10, 1, 0}, {10, 1, 2.5f}},    // the centre: all four tie, the first stays
        {{15, 1, 5}, {10, 1, 2.5f}},    // front and right tie: front comes first
        {{15, 1, -5}, {12.5f, 1, 0}},   // right and back tie: right comes first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos.x << "," << c.pos.y << "," << c.pos.z);
        EXPECT_TRUE(floor->GetClosestFacePositon(c.pos).Identical(c.expected));
    }

    // With one face left that face is the answer for any position, even for (12.5,1,0), where the
    // right face used to be.
    floor->faces.resize(1);
    for (Vec3 p : {Vec3{-50, 0, 0}, Vec3{12.5f, 1, 0}, Vec3{0, 100, -3}})
        EXPECT_TRUE(floor->GetClosestFacePositon(p).Identical({10, 1, 2.5f}));
}
