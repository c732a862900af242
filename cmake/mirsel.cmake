# mirsel_module(<name> [DISPLAY] [DEPS <module> ...] [TEST_DEPS <module> ...]
#               [OPTIMISED_TESTS <file of tests/<name>> ...])
# Builds src/<name>/*.cpp into the static library mirsel_<name>, linking exactly the modules named
# in DEPS, and, when tests/<name>/ exists, the test executable mirsel_<name>_tests from its *.cpp.
# DISPLAY: the tests run against this build tree's own Xvfb server (DISPLAY is set for them, and
# CTest starts the server before the first of them and stops it after the last).
# OPTIMISED_TESTS: see mirsel_optimised_test_sources.
# Scratch folder for tests (MIRSEL_TEST_TMP); each test names its files by process id.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testtmp)

# Mesa's software rasterizer shares each frame out to one thread per core. The tests' frames are
# small and CTest already runs tests side by side, so those threads' hand-offs cost more processor
# time than they save (a sixth of a GL test's); one thread draws the same pixels.
set(MIRSEL_TEST_GL_ENV "LP_NUM_THREADS=1")

# One X display number per build tree, so that several trees can run their GUI tests at once.
string(MD5 _mirsel_tree_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING ${_mirsel_tree_hash} 0 4 _mirsel_tree_hash)
math(EXPR MIRSEL_TEST_DISPLAY "0x${_mirsel_tree_hash} % 800 + 100")

# The CTest fixture "xvfb" that DISPLAY modules require; call once, after enable_testing().
# The include check of module lines runs as a test of its own, in CI like every other test.
function(mirsel_layering_test)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_test(NAME layering COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layering.py)
  # The check itself, on small trees with planted includes.
  add_test(NAME layering.check COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layering_test.py)
endfunction()

function(mirsel_display_fixture)
  add_test(NAME xvfb.start COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/xvfb.sh start
    ${MIRSEL_TEST_DISPLAY} ${CMAKE_BINARY_DIR}/testtmp)
  add_test(NAME xvfb.stop COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/xvfb.sh stop
    ${MIRSEL_TEST_DISPLAY} ${CMAKE_BINARY_DIR}/testtmp)
  set_tests_properties(xvfb.start PROPERTIES FIXTURES_SETUP xvfb)
  set_tests_properties(xvfb.stop PROPERTIES FIXTURES_CLEANUP xvfb)
endfunction()

# The test-support library (tests/support/): scratch files, fixture paths and reference tools for
# every module's tests, which include it as "support/testsupport.h".
function(mirsel_test_support)
  if(TARGET mirsel_testsupport)
    return()
  endif()
  file(GLOB ssrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  # The driver's leak suppressions go only into the programs that draw (see mirsel_module).
  list(FILTER ssrcs EXCLUDE REGEX "driverleaks\\.cpp$")
  add_library(mirsel_testsupport STATIC ${ssrcs})
  target_include_directories(mirsel_testsupport PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(mirsel_testsupport PUBLIC GTest::gtest GTest::gmock)
  # The test framework's headers are the bulk of every test file's compile time; one precompiled
  # copy serves every test program (they share the compile flags, and their own -D values do not
  # reach these headers).
  target_precompile_headers(mirsel_testsupport PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  # Test code is compiled without optimisation in the sanitizer build (the code under test keeps
  # its -O1): it halves the test programs' compile time and costs the run little. The shared
  # precompiled header needs the same level as its users.
  target_compile_options(mirsel_testsupport PRIVATE $<$<CONFIG:Debug>:-O0>)
  mirsel_strict_warnings(mirsel_testsupport)
endfunction()

# The leak suppressions for the system's drivers (tests/support/driverleaks.cpp), compiled once for
# every program that draws: the DISPLAY modules' tests and the sanitized program.
function(mirsel_driver_leaks target)
  if(NOT TARGET mirsel_driverleaks)
    add_library(mirsel_driverleaks OBJECT ${CMAKE_SOURCE_DIR}/tests/support/driverleaks.cpp)
    mirsel_strict_warnings(mirsel_driverleaks)
  endif()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:mirsel_driverleaks>)
  # The program's own dlclose (see driverleaks.cpp) reaches the next one through dlsym.
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()

# Grbl 1.1h's simulator, built from a patched copy of the firmware sources beside the checkout into
# this build tree by the CTest fixture "grbl", once for every module whose tests drive it
# (MIRSEL_GRBL_SIM). Call after enable_testing(); the program itself never builds or runs it.
function(mirsel_grbl_fixture)
  find_path(MIRSEL_GRBL_DIR build.sh PATHS ${CMAKE_SOURCE_DIR}/../shared/grbl ${CMAKE_SOURCE_DIR}/../../shared/grbl
            NO_DEFAULT_PATH)
  add_test(NAME grbl.build COMMAND bash ${CMAKE_SOURCE_DIR}/tests/machine/grbl/build-locked.sh ${MIRSEL_GRBL_DIR}
                                      ${MIRSEL_GRBL_OUT})
  set_tests_properties(grbl.build PROPERTIES FIXTURES_SETUP grbl)
endfunction()
set(MIRSEL_GRBL_OUT ${CMAKE_BINARY_DIR}/grbl-locked)
# The simulator runs the firmware's main loop and its interrupts as two threads. The firmware guards
# the bytes it shares with an interrupt by disabling interrupts, which the simulator did not honour:
# on two cores the threads lost each other's writes and a run stalled mid-move for good. The tests'
# copy is built with tests/machine/grbl/realtime-lock.patch, which puts those bytes under one lock.
set(MIRSEL_GRBL_SIM ${MIRSEL_GRBL_OUT}/grbl-sim)

# The machine link's test support (tests/machine/link/link_support.cpp: the controller double and
# Grbl's simulator behind socat), compiled once for every test program that starts them.
function(mirsel_link_support target)
  if(NOT TARGET mirsel_linksupport)
    add_library(mirsel_linksupport OBJECT ${CMAKE_SOURCE_DIR}/tests/machine/link/link_support.cpp)
    target_link_libraries(mirsel_linksupport PRIVATE mirsel_machine mirsel_testsupport GTest::gtest)
    target_precompile_headers(mirsel_linksupport REUSE_FROM mirsel_testsupport)
    target_compile_options(mirsel_linksupport PRIVATE $<$<CONFIG:Debug>:-O0>)
    target_compile_definitions(mirsel_linksupport PRIVATE
      MIRSEL_GRBL_DOUBLE="$<TARGET_FILE:mirsel_grbl_double>" MIRSEL_GRBL_SIM="${MIRSEL_GRBL_SIM}")
    mirsel_strict_warnings(mirsel_linksupport)
  endif()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:mirsel_linksupport>)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/machine/link)
  add_dependencies(${target} mirsel_grbl_double)
endfunction()

# A sanitized program carries tens of megabytes of checker tables full of addresses; as a
# position-independent executable it relocates all of them at every start (about a tenth of a CPU
# second per test process). Test programs and the sanitized program are never installed, so they
# are linked at a fixed address.
function(mirsel_fast_start target)
  if(MIRSEL_SANITIZE)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()

# Warnings as errors on our own code (MIRSEL_WERROR); the benchmarks' peer headers are not ours.
function(mirsel_strict_warnings target)
  if(MIRSEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Unity batches (MIRSEL_UNITY): a module's files compiled MIRSEL_UNITY_BATCH at a time (all at once
# with 0). Files of one batch share one translation unit, so names at file scope (anonymous
# namespaces too) must differ across a module's files. A file that pulls a namespace in at file
# scope (`using namespace x11;`) shares its batch only with files that pull in the same one, since
# two such namespaces may name the same things.
function(mirsel_unity target)
  if(NOT MIRSEL_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  set(keys "")
  foreach(src ${srcs})
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    file(READ ${src} text)
    set(key main)
    if(text MATCHES "\nusing namespace ([A-Za-z0-9_:]+);")
      string(REPLACE "::" "_" key "ns_${CMAKE_MATCH_1}")
    endif()
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
      list(APPEND keys ${key})
    endif()
    set(batch 0)
    if(MIRSEL_UNITY_BATCH GREATER 0)
      math(EXPR batch "${count_${key}} / ${MIRSEL_UNITY_BATCH}")
    endif()
    set_property(SOURCE ${src} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${key}_${batch}")
    math(EXPR count_${key} "${count_${key}} + 1")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP JOB_POOL_COMPILE mirsel_unity)
endfunction()

# The by-hand sweep of a module's property tests: the tests whose body calls sweepRounds() run again
# with MIRSEL_SWEEP=1 under the CTest label "sweep" (scripts/test.sh leaves the label out).
function(mirsel_sweep_test name display)
  set(filter "")
  foreach(src ${ARGN})
    file(STRINGS ${src} lines ENCODING UTF-8 REGEX "^TEST(_F|_P)?\\(|sweepRounds\\(")
    set(current "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^TEST(_F|_P)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)")
        set(current "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
      elseif(current STREQUAL "")
        set(filter "*")  # a helper above the first test: sweep the whole program
      else()
        list(APPEND filter "*${current}")
      endif()
    endforeach()
  endforeach()
  if(filter STREQUAL "")
    return()
  endif()
  list(REMOVE_DUPLICATES filter)
  list(JOIN filter ":" filter)
  set(launcher "")
  if(MIRSEL_TEST_LAUNCHER)
    set(launcher ${MIRSEL_TEST_LAUNCHER} ${name}.sweep)
  endif()
  add_test(NAME ${name}.sweep COMMAND ${launcher} $<TARGET_FILE:mirsel_${name}_tests> "--gtest_filter=${filter}"
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/${name})
  set(env "MIRSEL_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp" "MIRSEL_SWEEP=1" "MIRSEL_NO_UPDATE_CHECK=1" ${MIRSEL_TEST_GL_ENV})
  if(display)
    list(APPEND env "DISPLAY=:${MIRSEL_TEST_DISPLAY}" "XDG_SESSION_TYPE=x11" "WAYLAND_DISPLAY=")
    set_tests_properties(${name}.sweep PROPERTIES FIXTURES_REQUIRED xvfb)
  endif()
  set_tests_properties(${name}.sweep PROPERTIES LABELS sweep ENVIRONMENT "${env}")
endfunction()

# One CTest test per test file of mirsel_<name>_tests, "<name>.<file>", running the GoogleTest
# suites the file declares; listed when CTest starts and the executable is newer than the last
# listing (see cmake/mirsel_suites.cmake). With display, the suites run against this tree's Xvfb
# server (DISPLAY set, the xvfb fixture required). The arguments after display are the test files.
function(mirsel_test_suites name display)
  set(fixtures "")
  if(display)
    set(fixtures xvfb)
  endif()
  mirsel_test_files(mirsel_${name}_tests ${CMAKE_SOURCE_DIR}/tests/${name} ${name} "${display}" "${fixtures}" ${ARGN})
endfunction()

# The same for any test executable: one CTest test per test file, "<prefix>.<file>", run in
# workdir, requiring the CTest fixtures listed (a list, or empty).
function(mirsel_test_files target workdir prefix display fixtures)
  set(exe $<TARGET_FILE:${target}>)
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  set(out ${dir}/${target}_suites.cmake)
  # A main loop started by a test never asks the web service for updates unless the test clears this.
  set(env "MIRSEL_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp" "MIRSEL_NO_UPDATE_CHECK=1" ${MIRSEL_TEST_GL_ENV})
  set(launch "")
  if(display)
    list(APPEND env "DISPLAY=:${MIRSEL_TEST_DISPLAY}" "XDG_SESSION_TYPE=x11" "WAYLAND_DISPLAY=")
    set(launch env "DISPLAY=:${MIRSEL_TEST_DISPLAY}" "XDG_SESSION_TYPE=x11" "WAYLAND_DISPLAY=")
  endif()
  set(script ${CMAKE_SOURCE_DIR}/cmake/mirsel_suites.cmake)
  file(GENERATE OUTPUT ${dir}/${target}_suites_include.cmake CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${out}]==] OR NOT [==[${out}]==] IS_NEWER_THAN [==[${exe}]==] OR
     NOT [==[${out}]==] IS_NEWER_THAN [==[${script}]==] OR
     NOT [==[${out}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    set(EXE [==[${exe}]==])
    set(WORKDIR [==[${workdir}]==])
    set(PREFIX [==[${prefix}.]==])
    set(TEST_ENV [==[${env}]==])
    set(LAUNCH [==[${launch}]==])
    set(TEST_LAUNCHER [==[${MIRSEL_TEST_LAUNCHER}]==])
    set(FIXTURES [==[${fixtures}]==])
    set(SOURCES [==[${ARGN}]==])
    set(OUT [==[${out}]==])
    include([==[${script}]==])
  endif()
  include([==[${out}]==])
else()
  add_test([==[${prefix}.NOT_BUILT]==] [==[${prefix}.NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${dir}/${target}_suites_include.cmake)
endfunction()

# Test files whose own code is the bulk of their run (a plain reference implementation working one
# bit at a time) are compiled at the level of the code under test rather than -O0: at -O0 such a
# file's run costs several times its compile. They stand outside the unity batches and the shared
# precompiled header, which is built at -O0.
function(mirsel_optimised_test_sources target)
  foreach(src ${ARGN})
    set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES
      SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON COMPILE_OPTIONS "$<$<CONFIG:Debug>:-O1>")
  endforeach()
endfunction()

function(mirsel_module name)
  cmake_parse_arguments(M "DISPLAY" "" "DEPS;TEST_DEPS;OPTIMISED_TESTS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  set(deps "")
  foreach(d ${M_DEPS})
    list(APPEND deps mirsel_${d})
  endforeach()
  if(srcs)
    add_library(mirsel_${name} STATIC ${srcs})
    target_include_directories(mirsel_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(mirsel_${name} PUBLIC ${deps})
    mirsel_strict_warnings(mirsel_${name})
    mirsel_unity(mirsel_${name})
  else()
    # A module with headers only so far.
    add_library(mirsel_${name} INTERFACE)
    target_include_directories(mirsel_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(mirsel_${name} INTERFACE ${deps})
  endif()

  if(MIRSEL_TESTS AND EXISTS ${CMAKE_SOURCE_DIR}/tests/${name})
    file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp)
    if(tsrcs)
      add_executable(mirsel_${name}_tests ${tsrcs})
      set(tdeps "")
      foreach(d ${M_TEST_DEPS})
        list(APPEND tdeps mirsel_${d})
      endforeach()
      mirsel_test_support()
      target_link_libraries(mirsel_${name}_tests PRIVATE mirsel_${name} ${tdeps} mirsel_testsupport
        GTest::gtest GTest::gmock GTest::gtest_main)
      target_precompile_headers(mirsel_${name}_tests REUSE_FROM mirsel_testsupport)
      target_compile_options(mirsel_${name}_tests PRIVATE $<$<CONFIG:Debug>:-O0>)
      mirsel_fast_start(mirsel_${name}_tests)
      mirsel_strict_warnings(mirsel_${name}_tests)
      list(TRANSFORM M_OPTIMISED_TESTS PREPEND ${CMAKE_SOURCE_DIR}/tests/${name}/)
      mirsel_optimised_test_sources(mirsel_${name}_tests ${M_OPTIMISED_TESTS})
      mirsel_unity(mirsel_${name}_tests)
      target_compile_definitions(mirsel_${name}_tests PRIVATE
        MIRSEL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/${name}/data"
        MIRSEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      # Suites named ...Child hold the side of a test that its parent runs in a child process
      # (under limits, as another user, from another folder); CTest never runs them alone.
      if(M_DISPLAY)
        mirsel_driver_leaks(mirsel_${name}_tests)
      endif()
      mirsel_test_suites(${name} "${M_DISPLAY}" ${tsrcs})
      mirsel_sweep_test(${name} "${M_DISPLAY}" ${tsrcs})
    endif()
  endif()
endfunction()

# mirsel_bench(<name> SOURCES <file> ... DEPS <module> ... [LIBS <peer libs> ...])
# A Google Benchmark executable; only benchmarks may link peer libraries.
function(mirsel_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  set(deps "")
  foreach(d ${B_DEPS})
    list(APPEND deps mirsel_${d})
  endforeach()
  target_link_libraries(${name} PRIVATE ${deps} ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
