# tt_module(NAME DIR [DEPS ...]): an object library from every .cpp under src/DIR. Sources in a
# folder named "web" are the browser build's own (Emscripten) and are left out of other builds.
# Component types register themselves from static initialisers, so every executable links
# the modules' object files directly (tt_link_modules): nothing is dropped by the linker.
set(TT_MODULES "" CACHE INTERNAL "")

function(tt_module name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
  if(NOT EMSCRIPTEN)
    list(FILTER sources EXCLUDE REGEX "/web/[^/]*$")
  endif()
  if(NOT sources)
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
  set(TT_MODULES ${TT_MODULES} ${name} CACHE INTERNAL "")
endfunction()

function(tt_link_modules target)
  target_link_libraries(${target} PRIVATE ${TT_MODULES})
endfunction()

# The engine modules beyond the core and the app, and the game (one folder a subsystem): the
# program and the fuzzer of the game's scenes build the same set.
macro(tt_engine_and_game_modules)
  tt_module(tt_platform_physics platform/physics tt_platform_core PkgConfig::BULLET)
  tt_module(tt_platform_navigation platform/navigation tt_platform_core tt_recast)
  tt_module(tt_platform_render platform/render tt_platform_core tt_platform_physics PkgConfig::EPOXY tt_stb)
  if(NOT EMSCRIPTEN)
    # The font's common glyphs are rasterised ahead on a thread of their own.
    target_link_libraries(tt_platform_render PUBLIC Threads::Threads)
  endif()
  if(TT_HAVE_FREETYPE)
    target_link_libraries(tt_platform_render PUBLIC PkgConfig::FREETYPE PkgConfig::FONTCONFIG)
    target_compile_definitions(tt_platform_render PUBLIC TT_HAVE_FREETYPE=1)
  endif()
  tt_module(tt_platform_animation platform/animation tt_platform_core)
  tt_module(tt_platform_ui platform/ui tt_platform_core tt_stb)
  tt_module(tt_platform_services platform/services tt_platform_core SDL2::SDL2)
  tt_module(tt_platform_audio platform/audio tt_platform_core SDL2::SDL2)
  if(NOT EMSCRIPTEN)
    # The sounds are made on a background thread (the browser build makes them on its one thread).
    target_link_libraries(tt_platform_audio PUBLIC Threads::Threads)
  endif()
  foreach(dir libraries map contestants ammo ragdolls control presentation feedback match autopilot)
    tt_module(tt_game_${dir} ${dir} tt_platform_core)
  endforeach()
endmacro()
