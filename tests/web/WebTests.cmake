# Browser tests of the WebAssembly build in headless chromium, under the label "web". The default
# test presets leave them out; after ./scripts/web (and `npm ci` in tests/web) run them with
# `ctest --preset web`. TT_WEB_DIR names the build they load.
find_program(TT_NODE node)
set(TT_WEB_DIR "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "The browser build the web tests load")
if(TT_NODE)
  foreach(kind page game match)
    add_test(NAME web.${kind}
             COMMAND ${TT_NODE} --test --test-concurrency=1 ${CMAKE_CURRENT_LIST_DIR}/${kind}.test.mjs
             WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    set_tests_properties(web.${kind} PROPERTIES LABELS web RUN_SERIAL TRUE
                         ENVIRONMENT "TT_WEB_DIR=${TT_WEB_DIR};TT_NATIVE_PROGRAM=$<TARGET_FILE:towertint>")
  endforeach()
endif()
