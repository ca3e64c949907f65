# `cmake --install` under a fresh prefix: the program, its assets and a desktop entry land there,
# and the installed program runs on the installed assets (found beside itself), not the source's.
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} RESULT_VARIABLE status
                OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()
foreach(f bin/towertint share/towertint/assets/scenes/Main.json share/towertint/assets/templates/Hud.json
          share/applications/towertint.desktop)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(READ ${prefix}/share/applications/towertint.desktop entry)
if(NOT entry MATCHES "Exec=towertint")
  message(FATAL_ERROR "the desktop entry does not start towertint")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TOWERTINT_ASSETS HOME=${WORK}/home
                        ${prefix}/bin/towertint --headless --scene Main --frames 5 --verbose
                        --settings ${WORK}/settings.json
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed program failed (${status}): ${err}")
endif()
string(FIND "${err}" "towertint: debug: assets: ${prefix}/share/towertint/assets" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed program did not use its installed assets: ${err}")
endif()
