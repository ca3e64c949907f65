#pragma once
// The page the browser build runs in. Its animation frames drive the window loop, its canvas's
// CSS size (times the device pixel ratio) is the drawing size, its visibility is the game's
// hide/show, and the page's hooks on `Module` hear of the first frame and of the end of a run:
//   Module.onFirstFrame()          after the first frame has been presented
//   Module.onRunEnded(reportJson)  once the loop has stopped (a driven run played to its end)
// The page can read the run report at any moment through the exported tt_report_json().
namespace Platform {

class Window;

class BrowserPage {
public:
    using FrameFunction = bool (*)();
    using EndFunction = int (*)();

    // Calls `frame` once per animation frame, after matching the window to the canvas's CSS
    // size, until it returns false; then calls `end`, stops the loop and tells the page. Installs
    // the browser's haptics. Does not return: the browser owns the loop from here on.
    static void RunFrames(Window& window, FrameFunction frame, EndFunction end);
    // `changed(false)` as soon as the page is hidden (tab switched, phone locked), `changed(true)`
    // when it shows again.
    static void WatchVisibility(void (*changed)(bool shown));
    // Gives the window the canvas's CSS size when the page's layout changed it without a resize
    // event; SDL then sizes the drawing buffer at the device pixel ratio.
    static void FollowCanvas(Window& window);
    // The run report as JSON text, as --report would write it now.
    static const char* ReportJson();
};

} // namespace Platform
