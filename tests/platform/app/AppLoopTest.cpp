// The loop steps shared by every main loop: the portrait window fitted to the display, and the
// view's visibility raised once per change.
#include "platform/app/AppLoop.h"
#include "platform/core/AppEvents.h"

#include <gtest/gtest.h>

#include <vector>

using Platform::AppLoop;

TEST(AppLoop, TheDefaultWindowIsPortraitAndFitsTheDisplay) {
    struct Case {
        int displayW, displayH, w, h;
    };
    const Case cases[] = {
        {3840, 2160, 720, 1280},                        // room enough: the design size
        {1920, 1080, 547, 972},                         // 90 % of the height
        {1366, 768, 389, 691},   {600, 2000, 540, 960}, // a narrow display: 90 % of the width
        {0, 0, 720, 1280},                              // unknown display
    };
    for (const Case& c : cases) {
        const AppLoop::Size s = AppLoop::DefaultWindowSize(c.displayW, c.displayH);
        EXPECT_EQ(s.width, c.w) << c.displayW << "x" << c.displayH;
        EXPECT_EQ(s.height, c.h) << c.displayW << "x" << c.displayH;
        EXPECT_LT(s.width, s.height);
    }
}

TEST(AppLoop, TheViewsVisibilityIsRaisedOncePerChangeAndMinimisedStopsFrames) {
    AppLoop::Reset();
    std::vector<bool> seen;
    const auto id =
        Platform::AppEvents::VisibilityChanged().Subscribe([&](bool shown) { seen.push_back(shown); });
    AppLoop::SetViewShown(false); // focus lost
    AppLoop::SetMinimised(true);
    AppLoop::SetViewShown(false); // then minimised: hidden already
    EXPECT_FALSE(AppLoop::ShouldRunFrame());
    AppLoop::SetMinimised(false);
    AppLoop::SetViewShown(true);
    EXPECT_TRUE(AppLoop::ShouldRunFrame());
    Platform::AppEvents::VisibilityChanged().Unsubscribe(id);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    AppLoop::Reset();
}
