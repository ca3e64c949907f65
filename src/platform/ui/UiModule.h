#pragma once
// The user-interface module (order 110): lays out every canvas, hands the pointer and the
// keyboard to controls, updates the on-screen joysticks, and draws the canvases over the 3D
// scene. Layout and input work headless; drawing needs Draw2D::Current().
//
// Frame steps:
//   input (step 1): on a press or a release, layout; a press goes to the topmost shown control
//     under the pointer (in drawing order, the last drawn first): buttons, text inputs and
//     images or texts marked as raycast targets; a release over the button the press began on
//     clicks it; the focused text input takes the typed text, Backspace and Enter; with no text
//     input focused, Enter, Space and gamepad A / Start click the topmost shown main (submit)
//     button; every enabled text input shows its text (or its placeholder); then the joysticks
//     read the pointer (only a press the interface did not take), the keyboard and the gamepad.
//   render (step 8): layout (game code may have moved things), then draw.
// So a windowed frame lays out once (twice when the pointer goes down or up), and a headless
// run, which draws nothing, lays out only for pointer input and when a tool calls Layout().
// The run report's "controls" section lists the buttons shown when it is written:
//   [ { "label": "START", "rect": [x, y, w, h], "interactable": true }, ... ]
// in drawing order, the rectangle in drawing-surface pixels from the top-left corner (divide by
// the device pixel ratio for a page's CSS pixels), the label the first text on or under it.
#include "platform/core/EngineModule.h"
#include "platform/core/Ref.h"
#include "platform/render/Draw2D.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace Platform {

class Button;
class Canvas;
class GameObject;
class InputField;
class UiRect;

class UiModule : public EngineModule {
public:
    UiModule();
    ~UiModule() override;
    UiModule(const UiModule&) = delete;
    UiModule& operator=(const UiModule&) = delete;

    // The module of the running program (the last one made); null when there is none.
    static UiModule* Current();

    const char* ModuleName() const override { return "Ui"; }
    void OnInput() override;
    void OnRender() override;

    // Computes every shown canvas's rectangles now.
    void Layout();
    // Lays out, then draws every shown canvas and joystick through `draw`.
    void Draw(Draw2D& draw);

    // Whether the press being held (or made this frame) began on the interface.
    bool PointerTakenByUi() const { return pointerTaken_; }
    InputField* FocusedField() const { return focused_.Get(); }
    // Focuses a text input (none: no focus); the one losing focus ends its edit.
    void Focus(InputField* field);
    // Whether a text input wants the keyboard (the window shows an on-screen keyboard on phones and
    // joysticks ignore the keys).
    bool TextInputWanted() const { return focused_.Get() != nullptr; }
    Button* PressedButton() const { return pressed_.Get(); }
    // The main button that Enter would press now: the last drawn shown, interactable submit
    // button of the last layout (none: null).
    Button* TopmostSubmitButton() const;
    // The screen size the layout uses: the drawing surface's when there is one, else Input's.
    static Vec2 ScreenSize();

    // One laid-out object, in drawing order, from the last layout. The pointers are valid only until
    // objects are destroyed (the end of the frame); the module lays out again before each use.
    struct Node {
        GameObject* object = nullptr;
        UiRect* rect = nullptr; // may be null (covers its parent)
        Rect2D px{};
        Vec2 unitsToPixels{1, 1};
        std::size_t subtreeEnd = 0; // index one past the last node below it
    };
    const std::vector<Node>& nodes() const { return nodes_; }

private:
    void LayoutObject(GameObject& object, const Rect2D& parentPx, Vec2 parentK, Vec2 parentUnits);
    void HandlePointer();
    void HandleKeyboard();
    int HitTest(Vec2 p) const;
    nlohmann::json ShownButtons();

    std::vector<Node> nodes_;
    Ref<Button> pressed_;
    Ref<InputField> focused_;
    bool pointerTaken_ = false;
    float caretClock_ = 0.0f;
    UiModule* previous_ = nullptr;
    int controlsSection_ = 0;
};

} // namespace Platform
