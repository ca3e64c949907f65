#pragma once
// Screen-space user interface: a canvas is the root of a tree of objects with rectangles.
//
// Canvas        the root: covers the whole screen and turns user-interface units into pixels with
//               a scale factor chosen from a reference resolution, so type stays large and readable
//               on any window size or pixel density. Canvases draw in ascending sortOrder.
// UiRect        an object's rectangle: anchors (fractions of the parent's rectangle) plus the offsets
//               of its lower-left (offsetMin) and upper-right (offsetMax) corners from them, in units;
//               the pivot is the point the object's position and scale refer to. The object's
//               Transform position is kept at the pivot, in screen pixels (x, y from the lower-left
//               corner, z left alone); moving the Transform moves the rectangle. The Transform's
//               local scale (x, y) scales the rectangle and its children about the pivot.
//               An object below a canvas without a UiRect covers its parent's rectangle.
// Image         a filled, optionally rounded rectangle, or a named icon, in a colour.
// Text          one line of UTF-8 text (any bytes; invalid ones show a replacement glyph).
// Button        calls its onClick operations when a press that began on it is released on it; a
//               card's main button (submit) is also pressed by Enter, Space and gamepad A / Start.
// InputField    single-line text entry with a placeholder label shown while the text is empty.
// VerticalLayout  stacks its shown children from the top in sibling order.
//
// Sibling order (Transform::GetSiblingIndex) is drawing order: later siblings draw on top of
// earlier ones and get the pointer first. Hidden objects neither draw nor take input; a disabled
// component plays no part. The UI module (UiModule.h) lays out, handles input and draws.
#include "platform/core/Callback.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/core/RgbaF.h"
#include "platform/core/Vec2.h"
#include "platform/render/Draw2D.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Text alignment in scene data: "left", "center" or "right" (any letter case).
template <> struct FieldCodec<TextAlign> {
    static std::string TypeName() { return "text alignment (\"left\", \"center\" or \"right\")"; }
    static bool Read(const nlohmann::json& j, ReadContext& ctx, TextAlign* out, const NumericRange&);
    static void Copy(const TextAlign& s, TextAlign& d, const CopyContext&) { d = s; }
    static nlohmann::json Write(const TextAlign& v);
};

class Canvas final : public Component {
public:
    // The screen size the layout is designed for, in units.
    Vec2 referenceResolution{1080, 1920};
    // 0: scale by the width ratio, 1: by the height ratio, between: a geometric blend of both.
    float matchWidthOrHeight = 0.5f;
    // Used instead of matchWidthOrHeight on a screen wider than tall, when 0 or more: a layout
    // made for portrait then keeps to the height it has, so its cards leave the top and the
    // corners free; below 0: matchWidthOrHeight everywhere.
    float landscapeMatch = -1.0f;
    // Canvases draw in ascending order (ties: the one created first draws first).
    int sortOrder = 0;

    // Pixels per unit, from the last layout.
    float ScaleFactor() const { return scaleFactor_; }
    // The scale for a screen of `screen` pixels.
    static float ComputeScaleFactor(Vec2 screen, Vec2 reference, float match);
    // The match this canvas uses on a screen of `screen` pixels.
    float MatchFor(Vec2 screen) const {
        return screen.x > screen.y && landscapeMatch >= 0.0f ? landscapeMatch : matchWidthOrHeight;
    }
    // Shown and enabled canvases in drawing order. The list is the same one each call, refilled:
    // it holds until the next call, and no canvas may be shown or hidden while it is walked.
    static const std::vector<Canvas*>& EnabledInDrawOrder();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiModule;
    float scaleFactor_ = 1.0f;
    std::uint64_t sequence_ = 0;
};

class UiRect final : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 offsetMin{-50, -50};
    Vec2 offsetMax{50, 50};
    Vec2 pivot{0.5f, 0.5f};

    // The rectangle on screen in pixels, from the last layout (UiModule::Layout runs in the input
    // and render steps of every frame).
    Rect2D ScreenRect() const { return screenRect_; }
    // Width and height in units (before the object's own scale), from the last layout.
    Vec2 Size() const { return sizeUnits_; }
    bool ContainsScreenPoint(Vec2 p) const;
    // Pixels per unit inside it (after its own scale), from the last layout.
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    // Whether a layout has placed it yet.
    bool placed() const { return placed_; }

    // The pivot's offset from the anchors' reference point, and the size beyond the anchors' span.
    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);
    Vec2 SizeDelta() const { return offsetMax - offsetMin; }
    void SetSizeDelta(Vec2 size);

private:
    friend class UiModule;
    Rect2D screenRect_{};
    Vec2 sizeUnits_{};
    Vec3 lastLocalPosition_{};
    float pixelsPerUnit_ = 1.0f;
    bool placed_ = false;
};

class Image final : public Component {
public:
    RgbaF color{1, 1, 1, 1};
    // Corner radius in units (0: square corners).
    float cornerRadius = 0.0f;
    // A named icon drawn in the rectangle instead of a plain fill ("crown", "circle", "ring", "person", ...).
    std::string icon;
    // Whether a press on it is taken by the interface (and so never reaches the joystick).
    bool raycastTarget = false;
    // A drop shadow drawn first when its alpha is above 0; offset in units.
    RgbaF shadowColor{0, 0, 0, 0};
    Vec2 shadowOffset{0, -8};
};

class Text final : public Component {
public:
    std::string text;
    RgbaF color{1, 1, 1, 1};
    // Em height in units.
    float fontSize = 40.0f;
    TextAlign alignment = TextAlign::Center;
    // Shrinks the type when the text is wider than its rectangle.
    bool shrinkToFit = true;
    bool raycastTarget = false;
    RgbaF shadowColor{0, 0, 0, 0};
    Vec2 shadowOffset{0, -3};
};

class Button final : public Component {
public:
    // Called in order on a click.
    std::vector<OperationRef> onClick;
    bool interactable = true;
    // Multiplies the colour of the Image on the same object while pressed / while not interactable.
    RgbaF pressedTint{0.8f, 0.8f, 0.8f, 1};
    RgbaF disabledTint{0.65f, 0.65f, 0.65f, 0.6f};
    // The button and its children are drawn this much smaller while pressed.
    float pressedScale = 0.95f;
    // The main button of its card: Enter, Space, gamepad A or Start click the topmost shown one
    // (unless a text input has the keyboard).
    bool submit = false;

    // Raised after the onClick operations, for code that listens.
    Callback<> clicked;
    // Raised by every button's click, before its operations (the interface's tap sound listens).
    static Callback<>& AnyClicked();

    // Clicks it as a player would (nothing happens unless it is shown, enabled and interactable).
    bool Click();
    // The same, for binding in scene data (operation "Click").
    void PerformClick() { Click(); }
    // Whether a press that began on it is held over it.
    bool IsPressed() const;
};

class InputField final : public Component {
public:
    std::string text;
    // Shown while `text` is empty (its component is enabled and disabled).
    Ref<Text> placeholder;
    // Shows `text`; optional.
    Ref<Text> textComponent;
    // The most characters (code points) the text may hold; 0: no limit.
    int characterLimit = 0;
    bool interactable = true;
    // Called when editing ends: Enter, or the field losing focus.
    OperationRef onEndEdit;
    RgbaF caretColor{0.1f, 0.1f, 0.1f, 1};

    // Raised with the text when editing ends, after onEndEdit.
    Callback<const std::string&> endEdit;

    // Sets the text (cut to the character limit) and refreshes the labels.
    void SetText(std::string value);
    // Typed text: control characters are dropped, the limit is kept.
    void Type(std::string_view utf8);
    // Removes the last character.
    void Backspace();
    // Calls onEndEdit and endEdit.
    void EndEdit();
    bool IsFocused() const;
    // Shows the text in textComponent and the placeholder exactly when the text is empty.
    void RefreshLabels();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The text inputs that are enabled on active objects (the UI module refreshes their labels
    // every input step).
    static const std::vector<InputField*>& Enabled();
};

class VerticalLayout final : public Component {
public:
    float spacing = 16.0f;
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0;
    // Height given to every child; 0: each child keeps its own height.
    float childHeight = 0.0f;
    // Stretches the children across the width (less the side padding); otherwise their
    // horizontal anchors and offsets are left as they are.
    bool controlChildWidth = false;

    // Places the shown children with a UiRect (the UI module calls it during layout).
    void Arrange(float parentHeightUnits);
};

} // namespace Platform
