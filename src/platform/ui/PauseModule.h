#pragma once
// The player's pause, for every scene and however the program was started (order 115, after the
// interface's input step): the back control (Esc, gamepad Back or B) pauses and, pressed again,
// resumes; the game's view hidden (minimised, focus lost) pauses. While paused game time stands
// still (Time::paused) and a scene's PauseMenu shows its card; resuming is the player's choice,
// so showing the view again leaves the game paused.
//
// The pause lives here, not in a scene object, so a run started in any scene pauses alike. Other
// main loops (a browser's) raise AppEvents::VisibilityChanged the same way and get the same pause.
#include "platform/core/Callback.h"
#include "platform/core/EngineModule.h"

namespace Platform {

class PauseModule : public EngineModule {
public:
    PauseModule();
    ~PauseModule() override;
    PauseModule(const PauseModule&) = delete;
    PauseModule& operator=(const PauseModule&) = delete;

    const char* ModuleName() const override { return "Pause"; }
    void OnInput() override;
    // A freshly loaded scene starts unpaused (restart from the pause card, a scene change).
    void OnSceneLoaded() override;

    // The pause as a whole; usable with or without a module.
    static void Pause();
    static void Resume();
    static void Toggle();
    static bool Paused();

private:
    void OnVisibilityChanged(bool shown);

    Callback<bool>::Id subscription_ = 0;
};

} // namespace Platform
