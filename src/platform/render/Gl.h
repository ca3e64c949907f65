#pragma once
// OpenGL ES 3.0, the one graphics API the renderer draws with. On the desktop libepoxy resolves
// the entry points from whatever driver the context comes from; in the browser the same calls
// map to WebGL 2 through Emscripten's GLES 3 headers. Shaders are "#version 300 es" on both.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
