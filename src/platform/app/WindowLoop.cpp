#include "platform/app/WindowLoop.h"

namespace Platform {

// Windowing lands with the rendering layer; until then the app runs headless.
bool WindowLoop::Available() {
    return false;
}
int WindowLoop::Run(Engine&, const CommandLine&) {
    return 1;
}

} // namespace Platform
