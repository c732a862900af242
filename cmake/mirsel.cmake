# mirsel_module(<name> [DEPS <module> ...] [SYSTEM_INCLUDES ...])
# Builds src/<name>/*.cpp into the static library mirsel_<name>, linking exactly the modules named
# in DEPS, and, when tests/<name>/ exists, the test executable mirsel_<name>_tests from its *.cpp.
# Scratch folder for tests (MIRSEL_TEST_TMP); each test names its files by process id.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testtmp)

function(mirsel_module name)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  set(deps "")
  foreach(d ${M_DEPS})
    list(APPEND deps mirsel_${d})
  endforeach()
  if(srcs)
    add_library(mirsel_${name} STATIC ${srcs})
    target_include_directories(mirsel_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(mirsel_${name} PUBLIC ${deps})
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
      target_link_libraries(mirsel_${name}_tests PRIVATE mirsel_${name} ${tdeps} GTest::gtest GTest::gmock GTest::gtest_main)
      # The test framework's headers are the bulk of every test file's compile time.
      target_precompile_headers(mirsel_${name}_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
      target_compile_definitions(mirsel_${name}_tests PRIVATE
        MIRSEL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/${name}/data"
        MIRSEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      gtest_discover_tests(mirsel_${name}_tests
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/${name}
        PROPERTIES ENVIRONMENT "MIRSEL_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp")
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
