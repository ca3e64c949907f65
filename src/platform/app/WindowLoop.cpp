#include "platform/app/WindowLoop.h"

#include "platform/app/AppLoop.h"
#include "platform/app/Window.h"
#include "platform/core/AppEvents.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/LaunchOptions.h"
#include "platform/core/Log.h"
#include "platform/core/RunReport.h"
#include "platform/render/Draw2DRenderer.h"
#include "platform/render/Font.h"
#include "platform/render/RenderModule.h"

#include <SDL.h>

#if defined(__EMSCRIPTEN__)
#include "platform/app/web/BrowserPage.h"
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace Platform {

namespace {
// Longest frame step handed to the engine: a stall never makes the game jump by seconds.
constexpr float kMaxFrameStep = 0.1f;
constexpr float kStickDeadZone = 0.2f;

bool MapKey(SDL_Keycode k, Key& out) {
    switch (k) {
    case SDLK_w:
        out = Key::W;
        return true;
    case SDLK_a:
        out = Key::A;
        return true;
    case SDLK_s:
        out = Key::S;
        return true;
    case SDLK_d:
        out = Key::D;
        return true;
    case SDLK_UP:
        out = Key::Up;
        return true;
    case SDLK_DOWN:
        out = Key::Down;
        return true;
    case SDLK_LEFT:
        out = Key::Left;
        return true;
    case SDLK_RIGHT:
        out = Key::Right;
        return true;
    case SDLK_ESCAPE:
        out = Key::Escape;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        out = Key::Enter;
        return true;
    case SDLK_BACKSPACE:
        out = Key::Backspace;
        return true;
    case SDLK_SPACE:
        out = Key::Space;
        return true;
    case SDLK_F3:
        out = Key::F3;
        return true;
    case SDLK_F5:
        out = Key::F5;
        return true;
    case SDLK_F11:
        out = Key::F11;
        return true;
    default:
        return false;
    }
}

bool MapButton(Uint8 button, Key& out) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        out = Key::GamepadA;
        return true;
    case SDL_CONTROLLER_BUTTON_B:
        out = Key::GamepadB;
        return true;
    case SDL_CONTROLLER_BUTTON_START:
        out = Key::GamepadStart;
        return true;
    case SDL_CONTROLLER_BUTTON_BACK:
        out = Key::GamepadBack;
        return true;
    default:
        return false;
    }
}

#if !defined(__EMSCRIPTEN__)
// How long a minimised window sleeps waiting for an event before looking again, in milliseconds.
constexpr int kMinimisedWaitMs = 250;
#endif

float StickAxis(Sint16 raw) {
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

// Radial dead zone, rescaled so the stick still reaches 1 at the rim.
Vec2 ApplyDeadZone(Vec2 v) {
    const float m = v.Magnitude();
    if (m < kStickDeadZone)
        return {};
    const float scaled = std::min(1.0f, (m - kStickDeadZone) / (1 - kStickDeadZone));
    return v * (scaled / m);
}

class Loop {
public:
    Loop(Engine& engine, Window& window, const CommandLine& options)
        : engine_(engine), window_(window), options_(options) {}

    int Run() {
        Begin();
        while (Frame()) {
        }
        return End();
    }

    // Shows the window and starts input; once, before the first frame.
    void Begin() {
#if !defined(__EMSCRIPTEN__)
        // In the browser the page's layout sizes the canvas and the animation frame paces the loop.
        if (options_.windowWidth > 0 && options_.windowHeight > 0)
            window_.SetSize(options_.windowWidth, options_.windowHeight);
        window_.SetVsync(options_.screenshotFile.empty());
#endif
        if (options_.fullscreen)
            window_.SetFullscreen(true);
        window_.Show();
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            OpenController(i);
        SDL_StartTextInput();
        AppLoop::Reset();
        last_ = SDL_GetPerformanceCounter();
    }

    // One shown frame: its events, the engine's step (or --frame-steps of them), drawing and
    // presenting. False when the loop is over (before or after this frame).
    bool Frame() {
        const long long frames = options_.frames.value_or(-1);
        if (quit_ || (frames >= 0 && frame_ >= frames))
            return false;
        // Runs of a fixed number of frames (screenshots, soak runs) step a fixed dt so their
        // pictures are reproducible, and so do runs of several steps a frame; free runs follow
        // the clock.
        const bool fixedStep = options_.frames.has_value() || options_.frameSteps.has_value();
        const int steps = options_.frameSteps.value_or(1);
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
#if defined(__EMSCRIPTEN__)
        const bool recordFrames = true; // the page may read the report at any moment
#else
        const bool recordFrames = !options_.reportFile.empty();
#endif
        {
            const Uint64 now = SDL_GetPerformanceCounter();
            const float elapsed = static_cast<float>(static_cast<double>(now - last_) / freq);
            last_ = now;
            Input::BeginFrame();
            PumpEvents();
            if (quit_)
                return false;
            if (!AppLoop::ShouldRunFrame()) {
                // Minimised: nothing to draw. The desktop sleeps until something happens (the
                // game is paused); the browser gets no animation frames while hidden anyway.
#if !defined(__EMSCRIPTEN__)
                SDL_WaitEventTimeout(nullptr, kMinimisedWaitMs);
#endif
                last_ = SDL_GetPerformanceCounter();
                return true;
            }
            int dw = 0, dh = 0;
            window_.DrawableSize(dw, dh);
            Input::SetScreenSize({static_cast<float>(dw), static_cast<float>(dh)});
            RenderModule* render = RenderModule::Active();
            if (render)
                render->SetFrameTime(elapsed * 1000.0f);
            const float dt = fixedStep ? options_.dt : std::min(elapsed, kMaxFrameStep);
            const auto tickStart = std::chrono::steady_clock::now();
            bool exitRequested = false;
            bool drawn = false;
            // The steps before the drawing one run back to back from tickStart and are timed as
            // one batch (one clock reading each end), which a coarse browser clock can still time.
            // A frame of one step has no such batch: its simulation is timed apart from its
            // drawing instead, as a batch of one.
            auto batchEnd = tickStart;
            int batchSteps = 0;
            // The ticks leave the drawing out (the engine's own drawing step stays off in this
            // loop); the last one's drawing runs after it, timed apart.
            for (int step = 0; step < steps && !exitRequested; ++step) {
                // Only the last step of a shown frame draws; a press counts in the first one only.
                if (step > 0)
                    Input::BeginFrame();
                drawn = step == steps - 1;
                const auto stepStart = std::chrono::steady_clock::now();
                engine_.Tick(dt);
                const auto simulated = std::chrono::steady_clock::now();
                if (drawn)
                    engine_.Render();
                const auto stepEnd = drawn ? std::chrono::steady_clock::now() : simulated;
                if (recordFrames) {
                    RunReport::RecordFrame(
                        std::chrono::duration<double, std::milli>(stepEnd - stepStart).count());
                    if (drawn && steps == 1)
                        RunReport::RecordSimulationSteps(
                            std::chrono::duration<double, std::milli>(simulated - stepStart).count(), 1);
                }
                if (!drawn) {
                    batchEnd = stepEnd;
                    ++batchSteps;
                }
                exitRequested = LaunchOptions::ExitRequested();
            }
            if (recordFrames)
                RunReport::RecordSimulationSteps(
                    std::chrono::duration<double, std::milli>(batchEnd - tickStart).count(), batchSteps);
            // A run that ended between shown frames keeps the last frame it showed.
            if (!drawn)
                return false;
            if (render)
                render->EndFrame();
            const auto drawnAt = std::chrono::steady_clock::now();
            ++frame_;
            // A driver that has played its run to the end stops the loop after this frame.
            const bool lastFrame = (frames >= 0 && frame_ == frames) || exitRequested;
            if (lastFrame && !options_.screenshotFile.empty()) {
                if (!render || !render->SaveScreenshot(options_.screenshotFile, dw, dh)) {
                    Log::Error("could not write screenshot %s", options_.screenshotFile.c_str());
                    status_ = 1;
                }
            }
            // A whole frame: its step, the UI and the swap (where a driver may do the deferred
            // rasterising), leaving out the screenshot's read-back.
            const auto presentStart = std::chrono::steady_clock::now();
            window_.Present();
            if (recordFrames) {
                const auto presentEnd = std::chrono::steady_clock::now();
                RunReport::RecordPresentedFrame(std::chrono::duration<double, std::milli>(
                                                    (drawnAt - tickStart) + (presentEnd - presentStart))
                                                    .count());
            }
            RunReport::MarkFirstFrame();
            if (exitRequested)
                return false;
        }
        return true;
    }

    // Stops input; returns the loop's exit status.
    int End() {
        for (auto& [id, c] : controllers_)
            SDL_GameControllerClose(c);
        controllers_.clear();
        return status_;
    }

private:
    void OpenController(int index) {
        if (!SDL_IsGameController(index))
            return;
        if (SDL_GameController* c = SDL_GameControllerOpen(index)) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            controllers_.push_back({id, c});
        }
    }

    Vec2 MouseToPixels(int x, int y) const {
        int ww = 1, wh = 1, dw = 1, dh = 1;
        window_.WindowSize(ww, wh);
        window_.DrawableSize(dw, dh);
        const float sx = static_cast<float>(dw) / static_cast<float>(std::max(1, ww));
        const float sy = static_cast<float>(dh) / static_cast<float>(std::max(1, wh));
        return {static_cast<float>(x) * sx, static_cast<float>(dh) - static_cast<float>(y) * sy};
    }

    Vec2 TouchToPixels(float nx, float ny) const {
        int dw = 1, dh = 1;
        window_.DrawableSize(dw, dh);
        return {nx * static_cast<float>(dw), (1 - ny) * static_cast<float>(dh)};
    }

    void PumpEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT:
                AppEvents::QuitRequested().Call();
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    AppEvents::QuitRequested().Call();
                    quit_ = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    AppLoop::SetMinimised(true);
                    AppLoop::SetViewShown(false);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    AppLoop::SetViewShown(false);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    AppLoop::SetMinimised(false);
                    AppLoop::SetViewShown(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    AppLoop::SetViewShown(true);
                    break;
                default:
                    break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                if (down && e.key.repeat)
                    break;
                Key k;
                if (MapKey(e.key.keysym.sym, k)) {
                    Input::SetKey(k, down);
                    if (down && k == Key::F11)
                        window_.ToggleFullscreen();
                }
                break;
            }
            case SDL_TEXTINPUT:
                Input::AddText(e.text.text);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                Input::SetPointer(e.type == SDL_MOUSEBUTTONDOWN, MouseToPixels(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID)
                    break;
                Input::SetPointer(Input::PointerHeld(), MouseToPixels(e.motion.x, e.motion.y));
                break;
            case SDL_FINGERDOWN:
                if (finger_ < 0) {
                    finger_ = static_cast<long long>(e.tfinger.fingerId);
                    Input::SetPointer(true, TouchToPixels(e.tfinger.x, e.tfinger.y));
                }
                break;
            case SDL_FINGERMOTION:
                if (finger_ == static_cast<long long>(e.tfinger.fingerId))
                    Input::SetPointer(true, TouchToPixels(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                if (finger_ == static_cast<long long>(e.tfinger.fingerId)) {
                    finger_ = -1;
                    Input::SetPointer(false, TouchToPixels(e.tfinger.x, e.tfinger.y));
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                Key k;
                if (MapButton(e.cbutton.button, k))
                    Input::SetKey(k, e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                OpenController(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                for (auto it = controllers_.begin(); it != controllers_.end(); ++it)
                    if (it->first == e.cdevice.which) {
                        SDL_GameControllerClose(it->second);
                        controllers_.erase(it);
                        break;
                    }
                break;
            default:
                break;
            }
        }
        Vec2 stick{};
        for (auto& [id, c] : controllers_) {
            const Vec2 v{StickAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX)),
                         -StickAxis(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY))};
            const Vec2 d = ApplyDeadZone(v);
            if (d.SqrMagnitude() > stick.SqrMagnitude())
                stick = d;
        }
        Input::SetGamepadStick(stick);
    }

    Engine& engine_;
    Window& window_;
    const CommandLine& options_;
    std::vector<std::pair<SDL_JoystickID, SDL_GameController*>> controllers_;
    long long finger_ = -1;
    bool quit_ = false;
    Uint64 last_ = 0;
    long long frame_ = 0;
    int status_ = 0;
};
} // namespace

bool WindowLoop::Available(const CommandLine& options) {
    return Window::Open(options.windowWidth, options.windowHeight) != nullptr;
}

int WindowLoop::Run(Engine& engine, const CommandLine& options) {
    Window* window = Window::Open(options.windowWidth, options.windowHeight);
    if (!window) {
        Log::Error("no window: %s", Window::LastError().c_str());
        return 1;
    }
    // Every card and label is text: a game without a font is no game to show.
    if (RenderModule* render = RenderModule::Active(); render && !render->draw2D().EnsureFont()) {
        std::string tried;
        for (const std::string& p : Font::DefaultPaths())
            tried += (tried.empty() ? "" : ", ") + p;
        Log::Error("no font could be loaded (tried %s); install fonts-dejavu-core (scripts/bootstrap)",
                   tried.c_str());
        return 1;
    }
#if defined(__EMSCRIPTEN__)
    // The browser calls one frame per animation frame and this call never returns: it unwinds the
    // program's stack, so what the frames use (the engine, the settings, the options) lives outside
    // it (App's session) and the loop on the heap.
    static Loop* loop = nullptr;
    loop = new Loop(engine, *window, options);
    loop->Begin();
    BrowserPage::WatchVisibility([](bool shown) { AppLoop::SetViewShown(shown); });
    BrowserPage::RunFrames(
        *window, [] { return loop->Frame(); }, [] { return loop->End(); });
    return 0;
#else
    const int status = Loop(engine, *window, options).Run();
    return status;
#endif
}

} // namespace Platform
