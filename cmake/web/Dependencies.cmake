# Third-party libraries of the browser build (Emscripten). SDL2, Bullet and Recast/Detour are the
# WebAssembly builds that scripts/web makes from the pinned sources (TT_WEB_SDL2, TT_WEB_BULLET,
# TT_WEB_RECAST: their install prefixes). The header-only libraries come from the host's Debian
# packages, copied into a folder of the build: the host's /usr/include must never be on the wasm
# include path (it would bring the host's C library).
foreach(var TT_WEB_SDL2 TT_WEB_BULLET TT_WEB_RECAST)
  if(NOT EXISTS "${${var}}/include")
    message(FATAL_ERROR "${var} must name an installed WebAssembly build (see scripts/web); got '${${var}}'")
  endif()
endforeach()
set(TT_WEB_HEADERS_FROM "/usr/include" CACHE PATH "Where nlohmann/json.hpp and stb/ are copied from")

set(web_include ${CMAKE_BINARY_DIR}/web-include)
file(COPY ${TT_WEB_HEADERS_FROM}/nlohmann DESTINATION ${web_include})
file(COPY ${TT_WEB_HEADERS_FROM}/stb DESTINATION ${web_include})

add_library(tt_web_json INTERFACE)
target_include_directories(tt_web_json SYSTEM INTERFACE ${web_include})
add_library(nlohmann_json::nlohmann_json ALIAS tt_web_json)

add_library(tt_stb INTERFACE)
target_include_directories(tt_stb SYSTEM INTERFACE ${web_include}/stb)

# Ordinary -I (not -isystem): Emscripten puts its own SDL 1 headers on the system path, and
# SDL2's must be found first.
add_library(tt_web_sdl2 INTERFACE)
target_include_directories(tt_web_sdl2 INTERFACE ${TT_WEB_SDL2}/include/SDL2)
target_link_libraries(tt_web_sdl2 INTERFACE ${TT_WEB_SDL2}/lib/libSDL2.a)
add_library(SDL2::SDL2 ALIAS tt_web_sdl2)

add_library(tt_web_bullet INTERFACE)
target_include_directories(tt_web_bullet SYSTEM INTERFACE ${TT_WEB_BULLET}/include/bullet)
target_link_libraries(tt_web_bullet INTERFACE ${TT_WEB_BULLET}/lib/libBulletDynamics.a
                      ${TT_WEB_BULLET}/lib/libBulletCollision.a ${TT_WEB_BULLET}/lib/libLinearMath.a)
add_library(PkgConfig::BULLET ALIAS tt_web_bullet)

add_library(tt_recast INTERFACE)
target_include_directories(tt_recast SYSTEM INTERFACE ${TT_WEB_RECAST}/include/recastnavigation)
target_link_libraries(tt_recast INTERFACE ${TT_WEB_RECAST}/lib/libDetour.a ${TT_WEB_RECAST}/lib/libRecast.a)

# WebGL 2 stands in for libepoxy: the GLES 3 entry points are Emscripten's own.
add_library(tt_web_gl INTERFACE)
target_link_options(tt_web_gl INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(PkgConfig::EPOXY ALIAS tt_web_gl)
