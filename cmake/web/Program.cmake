# The browser build of the program: towertint.js + towertint.wasm + towertint.data (classic
# output that reads the page's global `Module`). The assets and the interface font are preloaded
# into the virtual file system: the game reads /assets as it reads assets/ on the desktop, and
# the font at the path the desktop finds it.
set(TT_WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" CACHE FILEPATH
    "The interface font bundled with the page (fonts-dejavu-core)")
if(NOT EXISTS ${TT_WEB_FONT})
  message(FATAL_ERROR "TT_WEB_FONT: ${TT_WEB_FONT} not found (apt-get install fonts-dejavu-core)")
endif()
target_compile_definitions(tt_platform_core PRIVATE TT_ASSET_DIR="/assets")

# SDL's browser audio and gamepad code call these JavaScript helpers of Emscripten's (named in a
# file: a "$" does not pass through the build tool's command line intact).
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/library-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(towertint PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  "-sEXPORTED_FUNCTIONS=_main,_malloc,_free,_tt_report_json"
  "-sEXPORTED_RUNTIME_METHODS=cwrap,ccall"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_BINARY_DIR}/library-functions.json"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${TT_WEB_FONT}@${TT_WEB_FONT}")
# A change of an asset must relink (re-pack the data file).
file(GLOB_RECURSE tt_web_assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set_property(TARGET towertint APPEND PROPERTY LINK_DEPENDS ${tt_web_assets} ${TT_WEB_FONT})
include(${CMAKE_CURRENT_LIST_DIR}/Fonts.cmake)
