# The fallback fonts of the browser build: the page has no system fonts, so the desktop's
# fallback fonts (Font::FallbackPaths, same order) are cut down at build time to the characters
# the game's data files use (cmake/web/subset-fonts.py, Debian's python3-fonttools) and preloaded
# at the paths the desktop finds them. The CJK collection's first face becomes a plain font file at
# the collection's path; the glyph source takes either.
find_program(TT_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TT_PYTHON3)
  message(FATAL_ERROR "python3 not found (apt-get install python3-fonttools)")
endif()
set(tt_web_fallback_fonts
    /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf
    /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc
    /usr/share/fonts/truetype/noto/NotoSansThai-Bold.ttf
    /usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf
    /usr/share/fonts/truetype/noto/NotoSansHebrew-Bold.ttf
    /usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf
    /usr/share/fonts/truetype/noto/NotoSansArmenian-Bold.ttf
    /usr/share/fonts/truetype/noto/NotoSansGeorgian-Bold.ttf)
set(tt_web_font_dir ${CMAKE_CURRENT_BINARY_DIR}/web-fonts)
set(tt_web_font_outputs)
set(tt_web_font_preloads)
foreach(font ${tt_web_fallback_fonts})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} not found (apt-get install fonts-noto-core fonts-noto-cjk)")
  endif()
  get_filename_component(name ${font} NAME)
  list(APPEND tt_web_font_outputs ${tt_web_font_dir}/${name})
  list(APPEND tt_web_font_preloads "SHELL:--preload-file ${tt_web_font_dir}/${name}@${font}")
endforeach()
file(GLOB_RECURSE tt_web_font_texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*.json)
add_custom_command(
  OUTPUT ${tt_web_font_outputs}
  COMMAND ${TT_PYTHON3} ${PROJECT_SOURCE_DIR}/cmake/web/subset-fonts.py ${PROJECT_SOURCE_DIR}/assets
          ${TT_WEB_FONT} ${tt_web_font_dir} ${tt_web_fallback_fonts}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/web/subset-fonts.py ${tt_web_font_texts} ${TT_WEB_FONT}
          ${tt_web_fallback_fonts}
  COMMENT "Cutting the fallback fonts down to the game's characters"
  VERBATIM)
add_custom_target(tt_web_fonts DEPENDS ${tt_web_font_outputs})
add_dependencies(towertint tt_web_fonts)
target_link_options(towertint PRIVATE ${tt_web_font_preloads})
set_property(TARGET towertint APPEND PROPERTY LINK_DEPENDS ${tt_web_font_outputs})
