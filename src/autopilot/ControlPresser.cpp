/*
 * Finds a control worth pressing at intervals and presses it once it has been seen for long
 * enough. Step adds up time every frame, but looks for controls and presses them only in frames
 * where a scan is due. A bound button takes precedence over a start panel, and a scan that finds
 * neither clears the waiting time.
 */
#include "autopilot/ControlPresser.h"

#include "autopilot/SceneScan.h"
#include "match/StartPanel.h"
#include "platform/ui/Ui.h"

namespace Autopilot {

namespace {

// Operations of the controls the autopilot presses: the start control and the tutorial's
// continue control.
bool IsStartOrContinue(const Platform::Button& button, bool& isContinue) {
    // The first matching operation decides the kind; isContinue is written only when the result is
    // true.
    for (const Platform::OperationRef& op : button.onClick) {
        if (op.operation == "StartGame" || op.operation == "OnContinueButton") {
            isContinue = op.operation == "OnContinueButton";
            return true;
        }
    }
    return false;
}

} // namespace

ControlPresser::ControlPresser(float pressDelay, float scanInterval)
    : pressDelay_(pressDelay), scanInterval_(scanInterval) {}

void ControlPresser::Reset() {
    controlShownFor_ = 0;
    controlSeen_ = false;
    // Far above any sensible interval, so the next Step scans at once instead of waiting.
    sinceScan_ = 1e9f;
}

void ControlPresser::Step(float dt) {
    sinceScan_ += dt;
    if (controlSeen_)
        controlShownFor_ += dt;
    if (sinceScan_ < scanInterval_)
        return;
    sinceScan_ = 0;

    Platform::Button* control = nullptr;
    bool isContinue = false;
    ShownOnScreen(buttons_);
    for (Platform::Button* b : buttons_) {
        bool cont = false;
        if (b->interactable && IsStartOrContinue(*b, cont)) {
            control = b;
            isContinue = cont;
            break;
        }
    }
    UI::StartPanel* panel = nullptr;
    if (!control) {
        // A start panel without a bound control of its own is started directly.
        ShownOnScreen(panels_);
        panel = panels_.empty() ? nullptr : panels_.front();
    }
    if (!control && !panel) {
        controlSeen_ = false;
        controlShownFor_ = 0;
        return;
    }
    controlSeen_ = true;
    // Presses fall on scans: with a delay of 0.8 and an interval of 0.25, a control first seen at
    // 0 is still too young at 0.75 and is pressed at about 1.0.
    if (controlShownFor_ < pressDelay_)
        return;
    // The wait starts over before the press, so the next control, or this one if the click is
    // refused, has to be shown for the full delay again.
    controlSeen_ = false;
    controlShownFor_ = 0;
    if (control) {
        if (control->Click())
            ++(isContinue ? continuePresses_ : startPresses_);
    } else {
        panel->StartGame();
        ++startPresses_;
    }
}

} // namespace Autopilot
