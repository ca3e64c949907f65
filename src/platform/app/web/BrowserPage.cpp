#include "platform/app/web/BrowserPage.h"

#include "platform/app/Window.h"
#include "platform/app/web/VibrationHaptics.h"
#include "platform/core/Engine.h"
#include "platform/core/RunReport.h"
#include "platform/core/Time.h"
#include "platform/services/Haptics.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <exception>
#include <string>

namespace Platform {

namespace {
struct Running {
    Window* window = nullptr;
    BrowserPage::FrameFunction frame = nullptr;
    BrowserPage::EndFunction end = nullptr;
    bool firstFrameShown = false;
    void (*visibilityChanged)(bool) = nullptr;
};
Running running;

void AnimationFrame() {
    BrowserPage::FollowCanvas(*running.window);
    if (!running.frame()) {
        emscripten_cancel_main_loop();
        running.end();
        const char* report = BrowserPage::ReportJson();
        EM_ASM(
            {
                if (typeof Module.onRunEnded == "function") {
                    try {
                        Module.onRunEnded(UTF8ToString($0));
                    } catch (e) {
                        console.error("Module.onRunEnded failed: " + e);
                    }
                }
            },
            report);
        return;
    }
    if (!running.firstFrameShown) {
        running.firstFrameShown = true;
        EM_ASM({
            if (typeof Module.onFirstFrame == "function") {
                try {
                    Module.onFirstFrame();
                } catch (e) {
                    console.error("Module.onFirstFrame failed: " + e);
                }
            }
        });
    }
}

EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (running.visibilityChanged)
        running.visibilityChanged(!event->hidden);
    return EM_FALSE;
}
} // namespace

void BrowserPage::RunFrames(Window& window, FrameFunction frame, EndFunction end) {
    static VibrationHaptics vibration;
    Haptics::SetBackend(&vibration);
    running.window = &window;
    running.frame = frame;
    running.end = end;
    // 0 frames per second: the browser"s animation frame paces the loop; `true`: this call does
    // not return, so the caller"s stack stays as it is.
    emscripten_set_main_loop(AnimationFrame, 0, true);
}

void BrowserPage::WatchVisibility(void (*changed)(bool shown)) {
    running.visibilityChanged = changed;
    // SDL would report the change as a window event on the next frame, and a hidden page gets no
    // frames: this handler takes its place and tells the game at once.
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibilityChange);
}

void BrowserPage::FollowCanvas(Window& window) {
    double cssWidth = 0, cssHeight = 0;
    if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS)
        return;
    const int w = static_cast<int>(std::lround(cssWidth));
    const int h = static_cast<int>(std::lround(cssHeight));
    int ww = 0, wh = 0;
    window.WindowSize(ww, wh);
    if (w > 0 && h > 0 && (w != ww || h != wh))
        window.SetSize(w, h);
}

const char* BrowserPage::ReportJson() {
    static std::string text;
    try {
        Engine* engine = Engine::TryCurrent();
        const nlohmann::json report =
            engine ? RunReport::Build(engine->sceneName(), static_cast<long long>(Time::frameCount()),
                                      Time::timeAsDouble(), true)
                   : nlohmann::json{{"error", "no engine is running"}};
        text = report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception& e) {
        text = nlohmann::json{{"error", e.what()}}.dump(-1, ' ', false,
                                                        nlohmann::json::error_handler_t::replace);
    }
    return text.c_str();
}

} // namespace Platform

// For the page (Module.cwrap("tt_report_json", "string", [])): the current run report. The text
// stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tt_report_json() {
    return Platform::BrowserPage::ReportJson();
}
