/*
 * Picks a starting window size that fits the display, and passes view changes on as an event only
 * when the state really flips.
 */
#include "platform/app/AppLoop.h"

#include "platform/core/AppEvents.h"

#include <algorithm>
#include <cmath>

namespace Platform {

AppLoop::Size AppLoop::DefaultWindowSize(int displayWidth, int displayHeight) {
    constexpr int kWidth = 720, kHeight = 1280;
    if (displayWidth <= 0 || displayHeight <= 0)
        return {kWidth, kHeight};
    // On 1920 x 1080 the height decides: 0.9 * 1080 / 1280 is 0.759, giving 547 x 972.
    const double fit = std::min({1.0, 0.9 * displayHeight / kHeight, 0.9 * displayWidth / kWidth});
    return {static_cast<int>(std::lround(kWidth * fit)), static_cast<int>(std::lround(kHeight * fit))};
}

void AppLoop::SetViewShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    AppEvents::VisibilityChanged().Call(shown);
}

} // namespace Platform
