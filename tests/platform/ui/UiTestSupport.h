#pragma once
// Helpers for the user-interface tests: an engine with the UI module, a canvas whose units are
// pixels, objects with rectangles built in code, pointer presses and a drawing surface that
// records what is drawn.
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/render/Draw2D.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiModule.h"

#include <string>
#include <vector>

namespace UiTest {

struct UiFixture {
    Platform::Engine engine;
    Platform::UiModule ui;
    Platform::Canvas* canvas = nullptr;

    // A screen of w x h pixels and a canvas with the same reference size (one unit = one pixel).
    explicit UiFixture(float w = 1000, float h = 2000) {
        Platform::Input::Reset();
        Platform::Input::SetScreenSize({w, h});
        engine.AddModule(ui);
        Platform::GameObject* root = engine.scene().CreateObject("Canvas");
        canvas = root->AddComponent<Platform::Canvas>();
        canvas->referenceResolution = {w, h};
    }
    ~UiFixture() {
        Platform::Input::Reset();
        Platform::Input::SetScreenSize({1280, 720});
    }

    // An object with a rectangle under `parent` (none: the canvas).
    Platform::GameObject* Rect(const std::string& name, Platform::Vec2 anchorMin, Platform::Vec2 anchorMax,
                               Platform::Vec2 offsetMin, Platform::Vec2 offsetMax,
                               Platform::GameObject* parent = nullptr) {
        Platform::Transform* p = parent ? &parent->transform() : &canvas->transform();
        Platform::GameObject* o = engine.scene().CreateObject(name, p);
        auto* r = o->AddComponent<Platform::UiRect>();
        r->anchorMin = anchorMin;
        r->anchorMax = anchorMax;
        r->offsetMin = offsetMin;
        r->offsetMax = offsetMax;
        return o;
    }

    void Tick() { engine.Tick(0.02f); }

    // One frame with the pointer going down at p (and held).
    void PressAt(Platform::Vec2 p) {
        Platform::Input::BeginFrame();
        Platform::Input::SetPointer(true, p);
        Tick();
    }
    void MoveTo(Platform::Vec2 p) {
        Platform::Input::BeginFrame();
        Platform::Input::SetPointer(true, p);
        Tick();
    }
    void ReleaseAt(Platform::Vec2 p) {
        Platform::Input::BeginFrame();
        Platform::Input::SetPointer(false, p);
        Tick();
    }
    void TapAt(Platform::Vec2 p) {
        PressAt(p);
        ReleaseAt(p);
    }
    void TypeFrame(const std::string& text, bool backspace = false, bool enter = false) {
        Platform::Input::BeginFrame();
        Platform::Input::AddText(text);
        Platform::Input::SetKey(Platform::Key::Backspace, backspace);
        Platform::Input::SetKey(Platform::Key::Enter, enter);
        Tick();
        Platform::Input::SetKey(Platform::Key::Backspace, false);
        Platform::Input::SetKey(Platform::Key::Enter, false);
        Platform::Input::BeginFrame(); // as the window loop does before the next frame's events
    }
};

// Records draw calls as "fill <r,g,b>", "text <string>", "icon <name>".
class RecordingDraw : public Platform::Draw2D {
public:
    struct Call {
        std::string what;
        Platform::Rect2D rect;
        Platform::RgbaF color;
        float size = 0;
    };
    std::vector<Call> calls;
    Platform::Vec2 screen{1000, 2000};

    Platform::Vec2 ScreenSize() const override { return screen; }
    void PushClip(const Platform::Rect2D&) override {}
    void PopClip() override {}
    void FillRect(const Platform::Rect2D& r, Platform::RgbaF c, float radius) override {
        calls.push_back({"fill", r, c, radius});
    }
    void DrawIcon(std::string_view name, const Platform::Rect2D& r, Platform::RgbaF c) override {
        calls.push_back({"icon " + std::string(name), r, c, 0});
    }
    void DrawText(std::string_view utf8, const Platform::Rect2D& box, float px, Platform::RgbaF c,
                  Platform::TextAlign) override {
        calls.push_back({"text " + std::string(utf8), box, c, px});
    }
    // Every character is half an em wide.
    Platform::Vec2 MeasureText(std::string_view utf8, float px) override {
        return {static_cast<float>(utf8.size()) * px * 0.5f, px};
    }
};

} // namespace UiTest
