#pragma once
// The autopilot's finger: it presses the shown start control (or starts a start panel that has
// none of its own) and the tutorial's continue control, once one has been on screen for a
// moment, as a person would. Restart controls are left alone, so a run ends on its result.
//
// Step() is called once a frame by the driver; the screen is looked at a few times a second.
#include <vector>

namespace Platform {
class Button;
}
namespace UI {
class StartPanel;
}

namespace Autopilot {

class ControlPresser {
public:
    // `pressDelay`: seconds of game time a control is shown before it is pressed;
    // `scanInterval`: seconds of game time between two looks at the screen.
    ControlPresser(float pressDelay, float scanInterval);

    // One frame of `dt` seconds of game time.
    void Step(float dt);
    // A new scene: nothing of the old one has been seen.
    void Reset();

    int StartPresses() const { return startPresses_; }
    int ContinuePresses() const { return continuePresses_; }

private:
    float pressDelay_;
    float scanInterval_;
    int startPresses_ = 0;
    int continuePresses_ = 0;
    float controlShownFor_ = 0;
    bool controlSeen_ = false;
    float sinceScan_ = 1e9f;
    // Reused lists of the last scan.
    std::vector<Platform::Button*> buttons_;
    std::vector<UI::StartPanel*> panels_;
};

} // namespace Autopilot
