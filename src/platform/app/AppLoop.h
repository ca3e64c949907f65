#pragma once
// Steps of the main loop that do not depend on how frames are driven, so the desktop loop and
// other loops (a browser's) share them: the window size to start with, the view's visibility
// (which pauses the game, see PauseModule) and idling while minimised.
namespace Platform {

class AppLoop {
public:
    struct Size {
        int width = 0;
        int height = 0;
    };
    // The game is laid out for portrait: a 9:16 window of 720 x 1280, scaled down to 90 % of the
    // display's height (and to its width) when the display is smaller. Display sizes of 0 or
    // less give 720 x 1280.
    static Size DefaultWindowSize(int displayWidth, int displayHeight);

    // The view was hidden (minimised, focus lost) or shown again; raises
    // AppEvents::VisibilityChanged once per change.
    static void SetViewShown(bool shown);
    static bool ViewShown() { return shown_; }
    // Minimised: the loop stops stepping and drawing and waits for events instead.
    static void SetMinimised(bool minimised) { minimised_ = minimised; }
    static bool ShouldRunFrame() { return !minimised_; }
    // Back to a shown, not minimised view (a new loop).
    static void Reset() {
        shown_ = true;
        minimised_ = false;
    }

private:
    static inline bool shown_ = true;
    static inline bool minimised_ = false;
};

} // namespace Platform
