#pragma once
// The program's one SDL window with its OpenGL ES 3.0 context. Made hidden by the first call
// to Open (WindowLoop::Available probes with it), shown by the loop; also used by render tests
// with SDL's offscreen driver.
#include <memory>
#include <string>

namespace Platform {

class Window {
public:
    // The shared window, made on first use at width x height (its drawable keeps that size
    // under SDL's offscreen driver, so the first caller picks it); a size of 0 picks the default
    // portrait size fitted to the display (AppLoop::DefaultWindowSize). Null when SDL video or a
    // GL ES 3 context is not available (the reason is in LastError()).
    static Window* Open(int width = 1280, int height = 720);
    // Starts SDL video and checks that there is a display to show a window on, without making
    // the window (quick: no GL driver is loaded yet). False with the reason in LastError(). Open
    // calls it first; a start calls it early to know whether it will have a window at all.
    static bool VideoReady();
    static const std::string& LastError();
    // Closes the shared window (and SDL video).
    static void Close();

    ~Window();
    void Show();
    void SetSize(int width, int height);
    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
    void SetVsync(bool on);
    // Drawable size in pixels (larger than the window's size on HiDPI screens).
    void DrawableSize(int& w, int& h) const;
    void WindowSize(int& w, int& h) const;
    void Present();
    void* sdlWindow() const { return window_; }

private:
    Window() = default;
    void* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
};

} // namespace Platform
