#pragma once
// Game time of the running engine. `time` and `deltaTime` are scaled by `timeScale`; a time
// scale of 0 stops game time, physics steps and every timed wait while frames go on.
// Inside FixedUpdate, deltaTime reads the physics step.
#include <cstdint>

namespace Platform {

class Time {
public:
    static double timeAsDouble() { return time_; }
    static float time() { return static_cast<float>(time_); }
    static float deltaTime() { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    static float fixedDeltaTime() { return fixedDeltaTime_; }
    static float timeScale() { return timeScale_; }
    static std::uint64_t frameCount() { return frameCount_; }
    // Negative or non-finite scales are refused (kept as they were).
    static void SetTimeScale(float scale);
    // The player's pause (the pause card, focus lost): game time stands still as with a time scale
    // of 0, whatever timeScale holds, so an outside service that shows the game again cannot undo
    // it. Cleared when an engine starts.
    static bool paused() { return paused_; }
    static void SetPaused(bool on) { paused_ = on; }
    // The scale frames run at: timeScale, or 0 while paused.
    static float effectiveTimeScale() { return paused_ ? 0.0f : timeScale_; }
    static void SetFixedDeltaTime(float seconds);

private:
    friend class Engine;
    static void Reset();

    static inline double time_ = 0;
    static inline float deltaTime_ = 0;
    static inline float unscaledDeltaTime_ = 0;
    static inline float fixedDeltaTime_ = 0.02f;
    static inline float timeScale_ = 1;
    static inline std::uint64_t frameCount_ = 0;
    static inline bool inFixedStep_ = false;
    static inline bool paused_ = false;
};

} // namespace Platform
