#pragma once
// The 2D drawing the user interface uses during the render step: filled (rounded) rectangles,
// icons and text, in pixels from the lower-left corner of the drawable. The renderer provides
// the one instance while a window exists; headless runs have none (Current() is null).
// Calls are batched and drawn over the 3D scene in call order.
#include "platform/core/RgbaF.h"
#include "platform/core/Vec2.h"

#include <string_view>

namespace Platform {

struct Rect2D {
    float x = 0, y = 0, w = 0, h = 0; // lower-left corner and size, pixels
};

enum class TextAlign { Left, Center, Right };

class Draw2D {
public:
    virtual ~Draw2D() = default;
    static Draw2D* Current() { return current_; }
    static void SetCurrent(Draw2D* d) { current_ = d; }

    virtual Vec2 ScreenSize() const = 0;
    // Limits later draws to `clip` until PopClip (nested clips intersect).
    virtual void PushClip(const Rect2D& clip) = 0;
    virtual void PopClip() = 0;
    virtual void FillRect(const Rect2D& r, RgbaF color, float cornerRadius = 0.0f) = 0;
    // Named procedural icons: "crown", "circle", "ring", "joystick-base", "joystick-knob".
    virtual void DrawIcon(std::string_view name, const Rect2D& r, RgbaF color) = 0;
    // UTF-8 text on one line (invalid bytes show a replacement glyph), vertically centred in
    // `box`, aligned horizontally within it. pixelSize is the font's em height in pixels.
    virtual void DrawText(std::string_view utf8, const Rect2D& box, float pixelSize, RgbaF color,
                          TextAlign align) = 0;
    virtual Vec2 MeasureText(std::string_view utf8, float pixelSize) = 0;

private:
    static inline Draw2D* current_ = nullptr;
};

} // namespace Platform
