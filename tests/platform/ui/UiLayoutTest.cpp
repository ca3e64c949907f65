// Rectangles from anchors and offsets, the canvas scale, the Transform kept at the pivot, and the
// vertical list.
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Platform;
using UiTest::UiFixture;

namespace {

// The label is printed with each failed edge, so a failure in a table of cases can be traced to
// its row.
void ExpectRect(const Rect2D& r, float x, float y, float w, float h, const char* label) {
    EXPECT_NEAR(r.x, x, 1e-3f) << label;
    EXPECT_NEAR(r.y, y, 1e-3f) << label;
    EXPECT_NEAR(r.w, w, 1e-3f) << label;
    EXPECT_NEAR(r.h, h, 1e-3f) << label;
}

} // namespace

// Each corner is the parent's corner plus anchor times parent size plus offset, and the result is
// then scaled about the pivot. With insets, the lower-left is (100 + 10, 300 + 20) = (110, 320)
// and the upper-right is (500 - 30, 500 - 40) = (470, 460), which gives 360 x 140.
TEST(UiLayout, RectangleFromAnchorsOffsetsPivotAndScale) {
    // Parent: 400 x 200 with its lower-left corner at (100, 300) on a 1000 x 2000 screen.
    const struct {
        const char* name;
        Vec2 anchorMin, anchorMax, offsetMin, offsetMax, pivot;
        Vec3 scale;
        // This is the rectangle after scaling. The centred 100 x 40 box at (250, 380), doubled
        // about (300, 400), becomes 200 x 80 at (200, 360).
        Rect2D expected;
        // The pivot in screen pixels. Scaling does not move it, so it is the same in the plain and
        // the doubled centred case.
        Vec2 expectedPivot;
    } cases[] = {
        {"centred fixed size",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {-50, -20},
         {50, 20},
         {0.5f, 0.5f},
         {1, 1, 1},
         {250, 380, 100, 40},
         {300, 400}},
        {"stretched both ways",
         {0, 0},
         {1, 1},
         {0, 0},
         {0, 0},
         {0.5f, 0.5f},
         {1, 1, 1},
         {100, 300, 400, 200},
         {300, 400}},
        {"stretched with insets",
         {0, 0},
         {1, 1},
         {10, 20},
         {-30, -40},
         {0.5f, 0.5f},
         {1, 1, 1},
         {110, 320, 360, 140},
         {290, 390}},
        {"lower-left corner",
         {0, 0},
         {0, 0},
         {5, 5},
         {55, 25},
         {0, 0},
         {1, 1, 1},
         {105, 305, 50, 20},
         {105, 305}},
        {"upper-right corner",
         {1, 1},
         {1, 1},
         {-60, -30},
         {0, 0},
         {1, 1},
         {1, 1, 1},
         {440, 470, 60, 30},
         {500, 500}},
        {"top strip",
         {0, 1},
         {1, 1},
         {0, -50},
         {0, 0},
         {0.5f, 1},
         {1, 1, 1},
         {100, 450, 400, 50},
         {300, 500}},
        {"bar with its left end pushed in (inset 150)",
         {0, 0},
         {1, 1},
         {150, 0},
         {0, 0},
         {0.5f, 0.5f},
         {1, 1, 1},
         {250, 300, 250, 200},
         {375, 400}},
        {"scaled by two about the centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {-50, -20},
         {50, 20},
         {0.5f, 0.5f},
         {2, 2, 1},
         {200, 360, 200, 80},
         {300, 400}},
        {"scaled by half about the lower-left",
         {0, 0},
         {0, 0},
         {0, 0},
         {100, 100},
         {0, 0},
         {0.5f, 0.5f, 1},
         {100, 300, 50, 50},
         {100, 300}},
    };
    for (const auto& c : cases) {
        UiFixture f;
        GameObject* parent = f.Rect("Parent", {0, 0}, {0, 0}, {100, 300}, {500, 500});
        GameObject* child = f.Rect("Child", c.anchorMin, c.anchorMax, c.offsetMin, c.offsetMax, parent);
        auto* r = child->GetComponent<UiRect>();
        r->pivot = c.pivot;
        // Pivot and scale are set before the layout, which works out the rectangle from both.
        child->transform().SetLocalScale(c.scale);
        f.ui.Layout();
        ExpectRect(r->ScreenRect(), c.expected.x, c.expected.y, c.expected.w, c.expected.h, c.name);
        // The Transform has to sit at the pivot and not at a corner of the rectangle.
        EXPECT_NEAR(child->transform().position().x, c.expectedPivot.x, 1e-3f) << c.name;
        EXPECT_NEAR(child->transform().position().y, c.expectedPivot.y, 1e-3f) << c.name;
    }
}

// The child's offsets are multiplied by the parent's scale: its left edge is at 100 + 2 * 10 = 120
// and its 20 x 10 size becomes 40 x 20.
TEST(UiLayout, ChildrenOfAScaledObjectScaleWithIt) {
    UiFixture f;
    GameObject* parent = f.Rect("Parent", {0, 0}, {0, 0}, {100, 100}, {300, 300});
    // With the pivot in the lower-left corner, scaling leaves that corner at (100, 100) and the
    // parent grows up and to the right only.
    parent->GetComponent<UiRect>()->pivot = {0, 0};
    parent->transform().SetLocalScale({2, 2, 1});
    GameObject* child = f.Rect("Child", {0, 0}, {0, 0}, {10, 10}, {30, 20}, parent);
    f.ui.Layout();
    // Parent spans 100..500; the child's offsets count double inside it.
    ExpectRect(child->GetComponent<UiRect>()->ScreenRect(), 120, 120, 40, 20, "child");
    EXPECT_FLOAT_EQ(child->GetComponent<UiRect>()->PixelsPerUnit(), 2.0f);
}

// A match of 0 follows the width ratio and 1 the height ratio; values between blend them as
// powers. For ratios 2 and 1 at 0.5 that is the square root of 2, not the average 1.5. A zero in
// the screen or reference size gives a factor of 1, which avoids a zero scale and a division by
// zero.
TEST(UiLayout, CanvasScaleFactorFromReferenceResolution) {
    const struct {
        Vec2 screen, reference;
        float match, expected;
    } cases[] = {
        {{1080, 1920}, {1080, 1920}, 0.5f, 1.0f}, {{2160, 3840}, {1080, 1920}, 0.5f, 2.0f},
        {{540, 960}, {1080, 1920}, 0.0f, 0.5f},   {{2160, 1920}, {1080, 1920}, 0.0f, 2.0f},
        {{2160, 1920}, {1080, 1920}, 1.0f, 1.0f}, {{2160, 1920}, {1080, 1920}, 0.5f, std::sqrt(2.0f)},
        {{0, 0}, {1080, 1920}, 0.5f, 1.0f},       {{1080, 1920}, {0, 1920}, 0.5f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Canvas::ComputeScaleFactor(c.screen, c.reference, c.match), c.expected, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
}

// The canvas centre is at pixel (500, 1000), and offsets of 100 and 50 units are 200 and 100
// pixels. The panel therefore starts at (300, 900) and measures 400 x 200 pixels.
TEST(UiLayout, HighDensityScreenKeepsTheLayoutInUnits) {
    UiFixture f(1000, 2000);
    f.canvas->referenceResolution = {500, 1000}; // twice the pixels of the design
    GameObject* panel = f.Rect("Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -50}, {100, 50});
    f.ui.Layout();
    EXPECT_FLOAT_EQ(f.canvas->ScaleFactor(), 2.0f);
    ExpectRect(panel->GetComponent<UiRect>()->ScreenRect(), 300, 900, 400, 200, "panel");
    // Size is in canvas units, so it stays at the designed 200 while the screen rectangle is twice
    // as wide.
    EXPECT_NEAR(panel->GetComponent<UiRect>()->Size().x, 200, 1e-3f);
    // The canvas's children have local positions in units.
    EXPECT_NEAR(panel->transform().localPosition().x, 0, 1e-3f);
}

// Layout works in both directions. Normally the rectangle places the Transform, but when the
// Transform was moved since the last layout, the move is carried back into the offsets.
TEST(UiLayout, MovingTheTransformMovesTheRectangle) {
    UiFixture f;
    GameObject* bubble = f.Rect("Bubble", {0, 0}, {0, 0}, {0, 0}, {100, 50});
    auto* r = bubble->GetComponent<UiRect>();
    // The first layout puts the Transform at the pivot (50, 25), the position that the later move
    // is measured from.
    f.ui.Layout();
    EXPECT_NEAR(bubble->transform().position().x, 50, 1e-3f);
    // Game code places the object at a screen point (pixels), as a follower does.
    bubble->transform().SetPosition({400, 600, 7});
    f.ui.Layout();
    ExpectRect(r->ScreenRect(), 350, 575, 100, 50, "moved");
    // The move of 350 pixels has been written to the offset itself, so it lasts through further
    // layouts.
    EXPECT_NEAR(r->offsetMin.x, 350, 1e-3f);
    // Layout sets x and y but must leave the depth given by game code alone.
    EXPECT_NEAR(bubble->transform().position().z, 7, 1e-3f);
    // A layout without a move leaves everything where it is.
    f.ui.Layout();
    ExpectRect(r->ScreenRect(), 350, 575, 100, 50, "again");
}

// Uses a bare UiRect with no object or canvas, since these functions work on offsets and pivot
// only.
TEST(UiLayout, AnchoredPositionAndSizeDelta) {
    UiRect r;
    r.offsetMin = {-50, -20};
    r.offsetMax = {50, 20};
    r.pivot = {0, 0};
    EXPECT_EQ(r.AnchoredPosition(), Vec2(-50, -20));
    // Moving keeps the size of 100 x 40, so both offsets shift together and the upper one lands at
    // (110, 50).
    r.SetAnchoredPosition({10, 10});
    EXPECT_EQ(r.offsetMin, Vec2(10, 10));
    EXPECT_EQ(r.offsetMax, Vec2(110, 50));
    // Resizing holds the pivot in place. Here that is the lower-left corner at (10, 10), so only
    // offsetMax changes, to 10 + 20 = 30.
    r.SetSizeDelta({20, 20});
    EXPECT_EQ(r.offsetMax, Vec2(30, 30));
}

// Children are stacked downwards from the top edge at 1000. A starts at 1000 - 5 = 995, B at 995 -
// 100 - 10 = 885 and C at 885 - 50 - 10 = 825.
TEST(UiLayout, VerticalListStacksShownChildrenInSiblingOrder) {
    UiFixture f;
    GameObject* list = f.Rect("List", {0, 0}, {0, 0}, {0, 0}, {400, 1000});
    auto* layout = list->AddComponent<VerticalLayout>();
    layout->spacing = 10;
    layout->paddingTop = 5;
    GameObject* a = f.Rect("A", {0, 0}, {1, 0}, {0, 0}, {0, 100}, list); // own height 100
    GameObject* b = f.Rect("B", {0, 0}, {1, 0}, {0, 0}, {0, 50}, list);  // own height 50
    GameObject* c = f.Rect("C", {0, 0}, {1, 0}, {0, 0}, {0, 80}, list);  // own height 80
    f.ui.Layout();
    // y grows upwards, so the top edge is y plus the height.
    const auto top = [](GameObject* o) {
        const Rect2D r = o->GetComponent<UiRect>()->ScreenRect();
        return r.y + r.h;
    };
    EXPECT_NEAR(top(a), 995, 1e-3f);
    EXPECT_NEAR(top(b), 885, 1e-3f);
    EXPECT_NEAR(top(c), 825, 1e-3f);
    EXPECT_NEAR(c->GetComponent<UiRect>()->ScreenRect().h, 80, 1e-3f);

    // Ranked rows: the last becomes the first; a hidden child takes no room.
    c->transform().SetSiblingIndex(0);
    a->SetActive(false);
    f.ui.Layout();
    // C is now first, and B follows at 995 - 80 - 10 = 905. Neither the height of the hidden A nor
    // its spacing is counted.
    EXPECT_NEAR(top(c), 995, 1e-3f);
    EXPECT_NEAR(top(b), 905, 1e-3f);

    // A fixed height for every child, stretched across the width less the padding.
    layout->childHeight = 60;
    layout->controlChildWidth = true;
    layout->paddingLeft = 20;
    layout->paddingRight = 30;
    f.ui.Layout();
    const Rect2D rb = b->GetComponent<UiRect>()->ScreenRect();
    EXPECT_NEAR(rb.h, 60, 1e-3f);
    EXPECT_NEAR(rb.x, 20, 1e-3f);
    // The list is 400 wide, less 20 on the left and 30 on the right.
    EXPECT_NEAR(rb.w, 350, 1e-3f);
    EXPECT_NEAR(top(b), 925, 1e-3f);
}

// Hiding an object takes its children with it, and hiding the canvas takes everything below it.
TEST(UiLayout, HiddenCanvasOrObjectIsNotLaidOutOrDrawn) {
    UiFixture f;
    GameObject* panel = f.Rect("Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    panel->AddComponent<Image>()->color = {1, 0, 0, 1};
    GameObject* label = f.Rect("Label", {0, 0}, {1, 1}, {0, 0}, {0, 0}, panel);
    label->AddComponent<Text>()->text = "Hi";
    UiTest::RecordingDraw draw;
    f.ui.Layout();
    f.ui.Draw(draw);
    ASSERT_EQ(draw.calls.size(), 2u);
    // The parent's image is drawn before the child's text, so the label is not covered.
    EXPECT_EQ(draw.calls[0].what, "fill");
    EXPECT_EQ(draw.calls[1].what, "text Hi");

    // The recorder keeps adding to calls, so it is emptied before the next drawing.
    draw.calls.clear();
    panel->SetActive(false);
    f.ui.Layout();
    f.ui.Draw(draw);
    EXPECT_TRUE(draw.calls.empty());

    // The panel is shown again first, so that only the hidden canvas can explain the empty result.
    panel->SetActive(true);
    f.canvas->gameObject().SetActive(false);
    f.ui.Layout();
    f.ui.Draw(draw);
    EXPECT_TRUE(draw.calls.empty());
    // No nodes may be left over from the earlier layout, when the canvas was still shown.
    EXPECT_TRUE(f.ui.nodes().empty());
}

TEST(UiLayout, TextShrinksToFitItsRectangleAndAnyBytesAreDrawn) {
    UiFixture f;
    GameObject* label = f.Rect("Label", {0, 0}, {0, 0}, {0, 0}, {100, 50});
    auto* t = label->AddComponent<Text>();
    t->fontSize = 40;
    t->text = "\xff\xfe broken \xe6\x97"; // invalid bytes are passed on, never a crash
    UiTest::RecordingDraw draw;
    f.ui.Layout();
    f.ui.Draw(draw);
    ASSERT_EQ(draw.calls.size(), 1u);
    // 12 bytes at half an em each are 240 px at 40 px: shrunk to the 100 px width.
    EXPECT_NEAR(draw.calls[0].size, 40.0f * 100.0f / 240.0f, 1e-3f);
    t->shrinkToFit = false;
    draw.calls.clear();
    // Layout is not run again after the flag changes, so the shrinking has to be decided at
    // drawing time. The text is then drawn at its full size although it is wider than the
    // rectangle.
    f.ui.Draw(draw);
    EXPECT_NEAR(draw.calls[0].size, 40.0f, 1e-3f);
}
