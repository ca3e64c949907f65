# A scene with a wrong type: the program exits non-zero and names the file and JSON pointer.
execute_process(COMMAND ${PROGRAM} --headless --frames 1 --scene BadTypeForTest --assets ${ASSETS}
                RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "expected a non-zero exit, got 0")
endif()
set(expected "assets/scenes/BadTypeForTest.json /objects/0/position: expected an array of 3 numbers")
string(FIND "${err}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "expected the message '${expected}', got: ${err}")
endif()
