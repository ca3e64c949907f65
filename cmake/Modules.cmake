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
