# Run by CTest (script mode) before the tests of one test executable: lists the executable's
# GoogleTest suites and declares one CTest test per suite, "<prefix><Suite>", which runs every case
# of the suite in one process (--gtest_filter=<Suite>.*).
#
# One process per case, as gtest_discover_tests declares them, pays the start of a sanitized
# program (relocating and scanning tens of megabytes of sanitizer tables, about half a CPU second)
# for every case: more than most cases cost themselves. A suite is the unit its fixture sets up
# and the unit a failure report names; the cases inside it are the same ones.
#
# Variables: EXE, WORKDIR, PREFIX, TEST_ENV (list of NAME=VALUE), DISPLAY_FIXTURE (ON/OFF), OUT (the
# file of add_test calls to write), LAUNCH (list: the command that runs EXE for the listing, e.g.
# env with the display).

execute_process(COMMAND ${LAUNCH} "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  # A test that fails with the listing's output, rather than a silently empty module.
  file(WRITE "${OUT}" "add_test([==[${PREFIX}LISTING_FAILED]==] \"${CMAKE_COMMAND}\" -E false)\n")
  message(WARNING "listing the tests of ${EXE} failed (${status}): ${errors}")
  return()
endif()

set(text "")
set(names "")
# Brackets (in printed parameter values) would group list items in CMake: not needed, dropped.
string(REGEX REPLACE "[][]" "_" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column: "Suite." or "Prefix/Suite/0.  # TypeParam = int".
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    # Suites named ...Child hold the side of a test that its parent runs in a child process.
    if(suite MATCHES "Child$")
      continue()
    endif()
    set(name "${PREFIX}${suite}")
    list(APPEND names "${name}")
    string(APPEND text
      "add_test([==[${name}]==] \"${EXE}\" [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
      "ENVIRONMENT [==[${TEST_ENV}]==]")
    if(DISPLAY_FIXTURE)
      string(APPEND text " FIXTURES_REQUIRED xvfb")
    endif()
    string(APPEND text ")\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${text}")
