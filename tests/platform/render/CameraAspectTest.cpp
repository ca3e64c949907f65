// The camera's field of view on screens wider than it was designed for, and the canvas match
// that keeps a portrait layout to the height of a landscape screen.
#include "platform/render/Camera.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <cmath>

using Platform::Camera;

TEST(CameraAspect, AWiderScreenNarrowsTheVerticalFieldAndNothingElseDoes) {
    const float design = 9.0f / 16.0f;
    // Off, at the design aspect and narrower: the scene's field of view as it is.
    EXPECT_EQ(Camera::EffectiveFieldOfView(50, 0, 16.0f / 9.0f), 50);
    EXPECT_EQ(Camera::EffectiveFieldOfView(50, design, design), 50);
    EXPECT_EQ(Camera::EffectiveFieldOfView(50, design, 0.45f), 50);
    // Wider: narrower, step by step, and the horizontal field still grows.
    float previousV = 50, previousH = 0;
    for (float aspect : {0.75f, 1.0f, 16.0f / 9.0f, 21.0f / 9.0f}) {
        const float v = Camera::EffectiveFieldOfView(50, design, aspect);
        const float h = 2 * std::atan(std::tan(v * 3.14159265f / 360) * aspect);
        EXPECT_LT(v, previousV) << aspect;
        EXPECT_GT(h, previousH) << aspect;
        previousV = v;
        previousH = h;
    }
    // 16:9 against 9:16: about three quarters of the height (in half-angle tangents).
    const float v169 = Camera::EffectiveFieldOfView(50, design, 16.0f / 9.0f);
    EXPECT_NEAR(std::tan(v169 * 3.14159265f / 360) / std::tan(50 * 3.14159265f / 360), 0.75f, 0.01f);
}

TEST(CameraAspect, ACanvasUsesItsLandscapeMatchOnlyOnWideScreens) {
    Platform::Canvas c;
    c.matchWidthOrHeight = 0.5f;
    EXPECT_EQ(c.MatchFor({1280, 720}), 0.5f) << "no landscape match set";
    c.landscapeMatch = 0.8f;
    EXPECT_EQ(c.MatchFor({1280, 720}), 0.8f);
    EXPECT_EQ(c.MatchFor({720, 1280}), 0.5f);
    EXPECT_EQ(c.MatchFor({800, 800}), 0.5f) << "square counts as portrait";
}
