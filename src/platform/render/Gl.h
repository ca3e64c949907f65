#pragma once
// OpenGL ES 3.0, the one graphics API the renderer draws with. On the desktop libepoxy resolves
// the entry points from whatever driver the context comes from; in the browser the same calls
// map to WebGL 2 through Emscripten's GLES 3 headers. Shaders are "#version 300 es" on both.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace Platform {
// True where the host shows one frame per display refresh by itself (the browser's animation
// frame), so the renderer never has to hold a frame back; WebGL refuses waits on a fence anyway.
#if defined(__EMSCRIPTEN__)
inline constexpr bool kGlHostPacesFrames = true;
#else
inline constexpr bool kGlHostPacesFrames = false;
#endif
} // namespace Platform
