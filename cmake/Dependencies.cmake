# Third-party libraries, all from Debian packages (see scripts/bootstrap).
# Only platform folders link against them; game code never sees their headers.
if(EMSCRIPTEN)
  # The browser build has its own set (WebAssembly builds of the same versions).
  include(${CMAKE_CURRENT_LIST_DIR}/web/Dependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(SDL2 REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)

find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
add_library(tt_recast INTERFACE)
target_include_directories(tt_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(tt_recast INTERFACE ${DETOUR_LIBRARY} ${RECAST_LIBRARY})

# Glyphs: FreeType with fontconfig (fallback fonts for every script) where they are found, else
# stb_truetype with named font files (a build without them, such as the browser's).
set(TT_GLYPHS "auto" CACHE STRING "Glyph rasteriser: auto, freetype or stb")
set_property(CACHE TT_GLYPHS PROPERTY STRINGS auto freetype stb)
set(TT_HAVE_FREETYPE OFF)
if(NOT TT_GLYPHS STREQUAL "stb")
  if(TT_GLYPHS STREQUAL "freetype")
    set(tt_glyphs_required REQUIRED)
  endif()
  pkg_check_modules(FREETYPE ${tt_glyphs_required} IMPORTED_TARGET freetype2)
  pkg_check_modules(FONTCONFIG ${tt_glyphs_required} IMPORTED_TARGET fontconfig)
  if(FREETYPE_FOUND AND FONTCONFIG_FOUND)
    set(TT_HAVE_FREETYPE ON)
  endif()
endif()

find_path(STB_INCLUDE_DIR stb_truetype.h PATH_SUFFIXES stb REQUIRED)
add_library(tt_stb INTERFACE)
target_include_directories(tt_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

if(TT_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TT_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
