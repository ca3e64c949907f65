#pragma once
// Happenings of the application as a whole, raised on the main thread between frames by the
// window loop: the game's view hidden (minimised, focus lost) or shown again, and a request to
// quit. Outside services (the social-network client) subscribe.
#include "platform/core/Callback.h"

namespace Platform {

class AppEvents {
public:
    // Argument: true when the game is shown, false when it is hidden.
    static Callback<bool>& VisibilityChanged() {
        static Callback<bool> cb;
        return cb;
    }
    static Callback<>& QuitRequested() {
        static Callback<> cb;
        return cb;
    }
};

} // namespace Platform
