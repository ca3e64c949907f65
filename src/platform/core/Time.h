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
    // Physics steps run so far (each step of the frame loop counts once).
    static std::uint64_t fixedStepCount() { return fixedStepCount_; }
    // Game time gathered towards the next physics step, as a fraction of the step (0 up to 1),
    // after this frame's steps: how far the drawn frame lies between the last step and the next.
    // Drawing alone reads it; the simulation never does.
    static float fixedStepFraction() { return fixedStepFraction_; }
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
    static inline std::uint64_t fixedStepCount_ = 0;
    static inline float fixedStepFraction_ = 0;
};

} // namespace Platform
