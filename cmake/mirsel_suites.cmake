# Run by CTest (script mode) before the tests of one test executable: lists the executable's
# GoogleTest suites and declares one CTest test per test file, "<prefix><file>" (the file's name
# without "_test.cpp"), which runs every suite of the file in one process
# (--gtest_filter=<Suite>.*:<Suite>.*...). A suite the files do not show (a new one, before CMake
# reads the files again) gets a test of its own, "<prefix><Suite>".
#
# One process per case, as gtest_discover_tests declares them, pays the start of a sanitized
# program for every case: more than most cases cost themselves. The start and the end of such a
# program (registering, then scanning for leaks, tens of megabytes of sanitizer tables; loading the
# OpenGL driver where a test draws) cost a third to half a CPU second, so a process per suite still
# paid it some seven hundred times. A file holds the suites of one behaviour and their shared
# helpers, and a failure report names the suite and case that failed.
#
# Variables: EXE, WORKDIR, PREFIX, TEST_ENV (list of NAME=VALUE), FIXTURES (list: the CTest fixtures
# every test requires, e.g. xvfb), OUT (the
# file of add_test calls to write), LAUNCH (list: the command that runs EXE for the listing, e.g.
# env with the display), TEST_LAUNCHER (list: a command put before every test's own, which gets the test's name first; or
# empty),
# SOURCES (list: the executable's test files).

execute_process(COMMAND ${LAUNCH} "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  # A test that fails with the listing's output, rather than a silently empty module.
  file(WRITE "${OUT}" "add_test([==[${PREFIX}LISTING_FAILED]==] \"${CMAKE_COMMAND}\" -E false)\n")
  message(WARNING "listing the tests of ${EXE} failed (${status}): ${errors}")
  return()
endif()

# Which file holds each suite, by the suite's declarations: TEST(Suite, ...), TEST_F, TEST_P and
# TYPED_TEST. The first file that declares a suite gets all of it.
foreach(src IN LISTS SOURCES)
  get_filename_component(stem "${src}" NAME_WE)
  string(REGEX REPLACE "_test$" "" stem "${stem}")
  # Only the declarations' heads are taken: whole lines may hold brackets, which group CMake lists.
  file(READ "${src}" code)
  # Files that put data on the test X server's clipboard (or read it back) take turns: two at once
  # would each read the other's offer.
  if(code MATCHES "xclip|wl-copy|clipboardText\\(|readClipboard|writeClipboard|setClipboard")
    set("lock_of_${stem}" "system-clipboard")
  endif()
  # Files that drive Grbl's own simulator run alone: it keeps to real time only with the processor
  # time it asks for, and its tests time moves and holds against the clock.
  if(code MATCHES "grblSimOnPty|MIRSEL_GRBL_SIM")
    set("serial_of_${stem}" TRUE)
  endif()
  string(REGEX MATCHALL "\n(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\( *[A-Za-z0-9_]+" decls "${code}")
  foreach(decl IN LISTS decls)
    string(REGEX REPLACE ".*\\( *" "" suite "${decl}")
    if(NOT DEFINED "file_of_${suite}")
      set("file_of_${suite}" "${stem}")
    endif()
  endforeach()
endforeach()

# Brackets (in printed parameter values) would group list items in CMake: not needed, dropped.
string(REGEX REPLACE "[][]" "_" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(groups "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column: "Suite." or "Prefix/Suite/0.  # TypeParam = int".
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    # Suites named ...Child hold the side of a test that its parent runs in a child process.
    if(suite MATCHES "Child$")
      continue()
    endif()
    # "Prefix/Suite" (a parameterised suite) and "Suite/0" (a typed one) are declared as "Suite".
    set(group "${suite}")
    string(REPLACE "/" ";" parts "${suite}")
    foreach(part IN LISTS parts)
      if(DEFINED "file_of_${part}")
        set(group "${file_of_${part}}")
        break()
      endif()
    endforeach()
    if(NOT DEFINED "filter_of_${group}")
      list(APPEND groups "${group}")
      set("filter_of_${group}" "${suite}.*")
    else()
      string(APPEND "filter_of_${group}" ":${suite}.*")
    endif()
  endif()
endforeach()

set(text "")
foreach(group IN LISTS groups)
  set(name "${PREFIX}${group}")
  set(launcher "")
  if(TEST_LAUNCHER)
    foreach(word IN LISTS TEST_LAUNCHER)
      string(APPEND launcher "[==[${word}]==] ")
    endforeach()
    string(APPEND launcher "[==[${name}]==] ")
  endif()
  string(APPEND text
    "add_test([==[${name}]==] ${launcher}\"${EXE}\" [==[--gtest_filter=${filter_of_${group}}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
    "ENVIRONMENT [==[${TEST_ENV}]==]")
  set(fixtures_of_group "${FIXTURES}")
  # A file that drives Grbl's simulator needs it built, in whichever module's tests it stands.
  if(DEFINED "serial_of_${group}")
    list(FIND fixtures_of_group grbl has_grbl)
    if(has_grbl EQUAL -1)
      list(APPEND fixtures_of_group grbl)
    endif()
  endif()
  if(fixtures_of_group)
    string(APPEND text " FIXTURES_REQUIRED [==[${fixtures_of_group}]==]")
  endif()
  if(DEFINED "lock_of_${group}")
    string(APPEND text " RESOURCE_LOCK [==[${lock_of_${group}}]==]")
  endif()
  if(DEFINED "serial_of_${group}")
    string(APPEND text " RUN_SERIAL TRUE")
  endif()
  string(APPEND text ")\n")
endforeach()
file(WRITE "${OUT}" "${text}")
