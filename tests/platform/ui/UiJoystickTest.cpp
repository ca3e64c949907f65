// The on-screen joystick's axes from a simulated touch, the keyboard and a gamepad stick.
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Platform;
using UiTest::UiFixture;

namespace {

// A radius of 100 at one pixel a unit makes each pixel of drag worth 0.01 on an axis, which the
// expected values below are built on.
struct StickFixture {
    UiFixture f; // 1000 x 2000 pixels, one unit a pixel
    Joystick* stick = nullptr;
    StickFixture() {
        GameObject* o = f.engine.scene().CreateObject("Joystick", &f.canvas->transform());
        stick = o->AddComponent<Joystick>();
        stick->radius = 100;
        // A drag of 5 pixels is 0.05 and reads as 0. One of 50 pixels reads as exactly 0.5, so
        // values beyond the dead zone are not rescaled.
        stick->deadZone = 0.08f;
    }
};

} // namespace

// Touch, keys and gamepad are added up and the sum is then clamped. Half a radius to the right
// with A held is 0.5 - 1 = -0.5, and D with the gamepad at 0.8 is 1.8, cut to 1. The diagonal drag
// is shortened to length 1, which leaves 0.7071 on each axis. Up is positive.
TEST(UiJoystick, AxesFromTouchKeysAndGamepad) {
    const struct {
        const char* name;
        // Without a value the pointer is never pressed, and drag is not used.
        std::optional<Vec2> press; // where the press begins
        Vec2 drag;                 // where the pointer is held now
        std::vector<Key> keys;
        Vec2 gamepad;
        float h, v;
    } cases[] = {
        {"untouched", std::nullopt, {}, {}, {}, 0, 0},
        {"dragged right a full radius", Vec2{500, 500}, {600, 500}, {}, {}, 1, 0},
        {"dragged right half a radius", Vec2{500, 500}, {550, 500}, {}, {}, 0.5f, 0},
        {"dragged down", Vec2{500, 500}, {500, 400}, {}, {}, 0, -1},
        {"dragged far beyond the radius", Vec2{500, 500}, {900, 500}, {}, {}, 1, 0},
        {"diagonal is clamped to the circle", Vec2{500, 500}, {600, 600}, {}, {}, 0.70710677f, 0.70710677f},
        {"inside the dead zone", Vec2{500, 500}, {505, 500}, {}, {}, 0, 0},
        {"press in the upper part of the screen", Vec2{500, 1500}, {600, 1500}, {}, {}, 0, 0},
        {"press just inside the lower part", Vec2{500, 1200}, {500, 1300}, {}, {}, 0, 1},
        {"W", std::nullopt, {}, {Key::W}, {}, 0, 1},
        {"A and S", std::nullopt, {}, {Key::A, Key::S}, {}, -1, -1},
        {"Up and Right arrows", std::nullopt, {}, {Key::Up, Key::Right}, {}, 1, 1},
        {"D and Left cancel", std::nullopt, {}, {Key::D, Key::Left}, {}, 0, 0},
        {"D and Right do not add up beyond 1", std::nullopt, {}, {Key::D, Key::Right}, {}, 1, 0},
        {"gamepad stick", std::nullopt, {}, {}, {0.3f, -0.4f}, 0.3f, -0.4f},
        {"gamepad and key are clamped", std::nullopt, {}, {Key::D}, {0.8f, 0}, 1, 0},
        {"touch and opposite key", Vec2{500, 500}, {550, 500}, {Key::A}, {}, -0.5f, 0},
    };
    for (const auto& c : cases) {
        StickFixture s;
        // Keys live in static Input state and nothing in this loop releases them, so the cases
        // depend on every new fixture starting with no key down.
        for (Key k : c.keys)
            Input::SetKey(k, true);
        Input::SetGamepadStick(c.gamepad);
        if (c.press) {
            s.f.PressAt(*c.press);
            s.f.MoveTo(c.drag);
        } else {
            // Keys and gamepad still need a frame to run when there is no pointer action.
            s.f.Tick();
        }
        EXPECT_NEAR(s.stick->Horizontal(), c.h, 1e-5f) << c.name;
        EXPECT_NEAR(s.stick->Vertical(), c.v, 1e-5f) << c.name;
    }
}

// The base of the stick goes wherever the press begins. After the second press at (700, 800),
// moving to x = 650 is 50 pixels left of the new base and gives -0.5; measured from the old base
// it would point right.
TEST(UiJoystick, ReleaseCentresTheStickAndANewPressMovesItsBase) {
    StickFixture s;
    s.f.PressAt({300, 300});
    s.f.MoveTo({300, 400});
    EXPECT_TRUE(s.stick->IsHeld());
    EXPECT_FLOAT_EQ(s.stick->Vertical(), 1.0f);
    s.f.ReleaseAt({300, 400});
    EXPECT_FALSE(s.stick->IsHeld());
    EXPECT_FLOAT_EQ(s.stick->Vertical(), 0.0f);
    s.f.PressAt({700, 800});
    EXPECT_EQ(s.stick->Origin(), Vec2(700, 800));
    s.f.MoveTo({650, 800});
    EXPECT_NEAR(s.stick->Horizontal(), -0.5f, 1e-5f);
}

TEST(UiJoystick, APressOnAControlDoesNotPlaceTheStick) {
    StickFixture s;
    GameObject* b = s.f.Rect("Button", {0, 0}, {0, 0}, {0, 0}, {400, 400});
    b->AddComponent<Button>();
    s.f.PressAt({200, 200});
    // A full radius of movement, so the stick would read 1 if it had taken the press.
    s.f.MoveTo({300, 200});
    EXPECT_FALSE(s.stick->IsHeld());
    EXPECT_FLOAT_EQ(s.stick->Horizontal(), 0.0f);
    // A plain image lets the press through unless it is marked as a raycast target.
    GameObject* bubble = s.f.Rect("Bubble", {0, 0}, {0, 0}, {500, 0}, {900, 400});
    Image* img = bubble->AddComponent<Image>();
    s.f.ReleaseAt({300, 200});
    // The same point is pressed before and after raycastTarget is set, so the flag alone decides
    // whether the stick is held.
    s.f.PressAt({700, 200});
    EXPECT_TRUE(s.stick->IsHeld());
    s.f.ReleaseAt({700, 200});
    img->raycastTarget = true;
    s.f.PressAt({700, 200});
    EXPECT_FALSE(s.stick->IsHeld());
}

TEST(UiJoystick, RadiusIsInCanvasUnits) {
    StickFixture s;
    s.f.canvas->referenceResolution = {500, 1000}; // two pixels a unit
    s.f.PressAt({500, 500});
    s.f.MoveTo({600, 500}); // 100 px = 50 units = half the radius
    EXPECT_NEAR(s.stick->Horizontal(), 0.5f, 1e-5f);
}

// Being held is what makes the stick visible; idle, it adds no draw calls at all.
TEST(UiJoystick, HiddenStickReadsOnlyItsOtherInputsAndDrawsOnlyWhileHeld) {
    StickFixture s;
    UiTest::RecordingDraw draw;
    s.f.ui.Draw(draw);
    EXPECT_TRUE(draw.calls.empty());
    s.f.PressAt({500, 500});
    s.f.MoveTo({550, 500});
    s.f.ui.Layout();
    s.f.ui.Draw(draw);
    ASSERT_EQ(draw.calls.size(), 2u);
    // The base comes first so that the knob lies on top of it.
    EXPECT_EQ(draw.calls[0].what, "icon joystick-base");
    EXPECT_EQ(draw.calls[1].what, "icon joystick-knob");
    // The knob is centred on the pointer while the pointer is within the radius.
    EXPECT_NEAR(draw.calls[1].rect.x + draw.calls[1].rect.w * 0.5f, 550, 1e-3f);

    // The stick is hidden in the middle of a drag, and the touch must stop counting at once,
    // without a frame in between.
    s.stick->gameObject().SetActive(false);
    EXPECT_FLOAT_EQ(s.stick->Horizontal(), 0.0f);
    // Driver input still counts on a hidden stick and is clamped like the rest: -2 becomes -1.
    s.stick->SetDriverInput({0.25f, -2});
    EXPECT_FLOAT_EQ(s.stick->Horizontal(), 0.25f);
    EXPECT_FLOAT_EQ(s.stick->Vertical(), -1.0f);
}
