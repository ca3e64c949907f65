/*
 * Owns the one SDL window and its GL ES context for the whole program. Open starts video through
 * VideoReady, sets the GL attributes, creates the hidden window and its context, and then tells
 * RenderModule that a context is ready. A failure is remembered with its message, so later calls
 * return at once until Close resets the state. Showing, sizing and presenting pass straight to SDL
 * and need an open window.
 */
#include "platform/app/Window.h"

#include "platform/app/AppLoop.h"
#include "platform/render/RenderModule.h"

#include <SDL.h>

namespace Platform {

namespace {
std::unique_ptr<Window>& Shared() {
    static std::unique_ptr<Window> w;
    return w;
}
std::string& Error() {
    static std::string e;
    return e;
}
// Set by the first Open, so a failed attempt is not repeated until Close clears it.
bool g_tried = false;
// SDL video for the window: started (and the display checked) once, before the window is made.
enum class Video { Untried, Ready, Failed };
Video g_video = Video::Untried;

// Leaves Failed rather than Untried, so VideoReady does not start video again after a failed
// window or context.
void QuitVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_video = Video::Failed;
}
} // namespace

const std::string& Window::LastError() {
    return Error();
}

bool Window::VideoReady() {
    if (g_video != Video::Untried)
        return g_video == Video::Ready;
    // Failed until the checks have passed, so the early return below needs no state change of its
    // own.
    g_video = Video::Failed;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Error() = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // With no display SDL falls back to a driver that draws nowhere. That is what screenshots and
    // tests ask for by name (SDL_VIDEODRIVER=offscreen); unasked, it would run an invisible game.
    if (const char* driver = SDL_GetCurrentVideoDriver();
        !SDL_getenv("SDL_VIDEODRIVER") && driver &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        Error() = "no X11 or Wayland display found";
        QuitVideo();
        return false;
    }
    g_video = Video::Ready;
    return true;
}

Window* Window::Open(int width, int height) {
    if (Shared())
        return Shared().get();
    if (g_tried)
        return nullptr;
    g_tried = true;
    if (!VideoReady())
        return nullptr;
    if (width <= 0 || height <= 0) {
        // No size asked for: portrait, fitted to the display's usable area.
        SDL_Rect usable{};
        const AppLoop::Size size = SDL_GetDisplayUsableBounds(0, &usable) == 0
                                       ? AppLoop::DefaultWindowSize(usable.w, usable.h)
                                       : AppLoop::DefaultWindowSize(0, 0);
        width = size.width;
        height = size.height;
    }
    // SDL reads these attributes when it creates the window and the context, so they are set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_Window* sw = SDL_CreateWindow(
        "Towertint", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!sw) {
        Error() = std::string("SDL window: ") + SDL_GetError();
        QuitVideo();
        return nullptr;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(sw);
    if (!ctx) {
        // The SDL error is copied before the clean-up calls, which could replace it.
        Error() = std::string("GL ES 3.0 context: ") + SDL_GetError();
        SDL_DestroyWindow(sw);
        QuitVideo();
        return nullptr;
    }
    SDL_GL_MakeCurrent(sw, ctx);
    // make_unique cannot reach the private constructor.
    auto w = std::unique_ptr<Window>(new Window());
    w->window_ = sw;
    w->context_ = ctx;
    Shared() = std::move(w);
    RenderModule::SetContextReady(true);
    return Shared().get();
}

// Video started by VideoReady alone has no Window to stop it, hence the second branch; after a
// failure it has already been stopped.
void Window::Close() {
    if (Shared())
        Shared().reset(); // quits SDL video
    else if (g_video == Video::Ready)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_video = Video::Untried;
    g_tried = false;
}

// RenderModule is told first, while the context still exists; then the context goes before its
// window, and video last.
Window::~Window() {
    RenderModule::SetContextReady(false);
    if (context_)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_)
        SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::Show() {
    SDL_ShowWindow(static_cast<SDL_Window*>(window_));
}

void Window::SetSize(int width, int height) {
    SDL_SetWindowSize(static_cast<SDL_Window*>(window_), width, height);
    SDL_SetWindowPosition(static_cast<SDL_Window*>(window_), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// fullscreen_ changes only when SDL reports success, so ToggleFullscreen flips the last mode that
// took effect.
void Window::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) ==
        0)
        fullscreen_ = on;
}

// The swap interval applies to the current GL context, which Open has made current.
void Window::SetVsync(bool on) {
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void Window::DrawableSize(int& w, int& h) const {
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
}

void Window::WindowSize(int& w, int& h) const {
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &w, &h);
}

void Window::Present() {
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

} // namespace Platform
