#pragma once
// Input state of the current frame, filled by the window loop from SDL events (step 1 of the
// frame) and read by the UI, the on-screen joystick and game code. Tests set it directly.
// Pointer positions are in pixels from the lower-left corner of the drawable.
#include "platform/core/Vec2.h"

#include <array>
#include <string>

namespace Platform {

enum class Key : int {
    W,
    A,
    S,
    D,
    Up,
    Down,
    Left,
    Right,
    Escape,
    Enter,
    Backspace,
    Space,
    F3,
    F5,
    F11,
    // Game controller buttons (SDL's names: A is the lower face button, B the right one).
    GamepadA,
    GamepadB,
    GamepadStart,
    GamepadBack,
    Count
};

class Input {
public:
    // Pointer: a touch or the left mouse button (one pointer is enough for this game).
    static bool PointerHeld() { return pointerHeld_; }
    static bool PointerPressedThisFrame() { return pointerPressed_; }
    static bool PointerReleasedThisFrame() { return pointerReleased_; }
    static Vec2 PointerPosition() { return pointerPosition_; }

    static bool KeyHeld(Key k) { return keys_[static_cast<int>(k)]; }
    static bool KeyPressedThisFrame(Key k) { return keysPressed_[static_cast<int>(k)]; }
    // The "press the main button" control: Enter, Space, gamepad A or Start.
    static bool SubmitPressedThisFrame() {
        return KeyPressedThisFrame(Key::Enter) || KeyPressedThisFrame(Key::Space) ||
               KeyPressedThisFrame(Key::GamepadA) || KeyPressedThisFrame(Key::GamepadStart);
    }
    // The "back / pause" control: Esc, gamepad Back or B.
    static bool BackPressedThisFrame() {
        return KeyPressedThisFrame(Key::Escape) || KeyPressedThisFrame(Key::GamepadBack) ||
               KeyPressedThisFrame(Key::GamepadB);
    }
    // UTF-8 text typed this frame (text input fields).
    static const std::string& TextThisFrame() { return text_; }

    // Gamepad left stick, each axis in [-1, 1] (dead zone already applied); y up is positive.
    static Vec2 GamepadStick() { return gamepadStick_; }

    static Vec2 ScreenSize() { return screenSize_; }

    // ---- written by the window loop (or tests) ----
    // Clears the per-frame flags; call before feeding a frame's events.
    static void BeginFrame() {
        pointerPressed_ = pointerReleased_ = false;
        keysPressed_.fill(false);
        text_.clear();
    }
    static void SetPointer(bool held, Vec2 position) {
        if (held && !pointerHeld_)
            pointerPressed_ = true;
        if (!held && pointerHeld_)
            pointerReleased_ = true;
        pointerHeld_ = held;
        pointerPosition_ = position;
    }
    static void SetKey(Key k, bool held) {
        const int i = static_cast<int>(k);
        if (held && !keys_[i])
            keysPressed_[i] = true;
        keys_[i] = held;
    }
    static void AddText(const std::string& utf8) { text_ += utf8; }
    static void SetGamepadStick(Vec2 v) { gamepadStick_ = v; }
    static void SetScreenSize(Vec2 s) { screenSize_ = s; }
    static void Reset() {
        BeginFrame();
        pointerHeld_ = false;
        keys_.fill(false);
        gamepadStick_ = {};
    }

private:
    static inline bool pointerHeld_ = false, pointerPressed_ = false, pointerReleased_ = false;
    static inline Vec2 pointerPosition_{};
    static inline std::array<bool, static_cast<int>(Key::Count)> keys_{}, keysPressed_{};
    static inline std::string text_;
    static inline Vec2 gamepadStick_{};
    static inline Vec2 screenSize_{1280, 720};
};

} // namespace Platform
