# cmake -DNAME=... -DREPO=... -DREF=... -DDEST=... -P FetchDep.cmake
# Fetches one pinned dependency of the browser build from its upstream repository when the
# pinned source archive is not on this machine. REF is a release tag or a full commit id; after
# the checkout the commit is compared with EXPECT_COMMIT (when given) so a moved tag is refused.
cmake_minimum_required(VERSION 3.25)
include(FetchContent)
foreach(var NAME REPO REF DEST)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "FetchDep.cmake: ${var} is not set")
  endif()
endforeach()
FetchContent_Populate(${NAME}
  GIT_REPOSITORY ${REPO}
  GIT_TAG ${REF}
  GIT_SHALLOW FALSE
  GIT_PROGRESS FALSE
  SOURCE_DIR ${DEST}
  SUBBUILD_DIR ${DEST}-subbuild
  BINARY_DIR ${DEST}-unused)
if(DEFINED EXPECT_COMMIT AND NOT EXPECT_COMMIT STREQUAL "")
  execute_process(COMMAND git -C ${DEST} rev-parse HEAD OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT head STREQUAL EXPECT_COMMIT)
    file(REMOVE_RECURSE ${DEST})
    message(FATAL_ERROR "${NAME}: ${REF} is ${head}, expected ${EXPECT_COMMIT}")
  endif()
endif()
