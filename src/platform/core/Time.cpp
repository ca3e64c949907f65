#include "platform/core/Time.h"

#include <cmath>

namespace Platform {

void Time::SetTimeScale(float scale) {
    if (std::isfinite(scale) && scale >= 0.0f)
        timeScale_ = scale;
}

void Time::SetFixedDeltaTime(float seconds) {
    if (std::isfinite(seconds) && seconds > 0.0f)
        fixedDeltaTime_ = seconds;
}

void Time::Reset() {
    time_ = 0;
    deltaTime_ = 0;
    unscaledDeltaTime_ = 0;
    fixedDeltaTime_ = 0.02f;
    timeScale_ = 1;
    frameCount_ = 0;
    inFixedStep_ = false;
    paused_ = false;
    // The step count keeps rising across engines, so a record of an old step never looks new.
    fixedStepFraction_ = 0;
}

} // namespace Platform
