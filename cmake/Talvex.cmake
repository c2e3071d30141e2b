# Build conventions shared by every folder.

# Every test runs with a private home and data folders below the build tree,
# so nothing ever touches the real home folder.
set(TALVEX_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${TALVEX_TEST_HOME})
set(TALVEX_TEST_ENVIRONMENT
  "HOME=${TALVEX_TEST_HOME}"
  "XDG_CONFIG_HOME=${TALVEX_TEST_HOME}/config"
  "XDG_DATA_HOME=${TALVEX_TEST_HOME}/data"
  "XDG_CACHE_HOME=${TALVEX_TEST_HOME}/cache"
  "XDG_RUNTIME_DIR=${TALVEX_TEST_HOME}/run"
  "TALVEX_ROAMING_DIR=${TALVEX_TEST_HOME}/roaming"
  "TALVEX_COMMON_DIR=${TALVEX_TEST_HOME}/common"
  "TALVEX_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
  # liblexon's engines read the fixture folder lexon-make-fixture writes.
  "TALVEX_LEXON_FIXTURE_DIR=${CMAKE_BINARY_DIR}/bin/resources.dat"
  # OpenMP threads sleep while they wait: spinning ones starve each other when
  # CTest runs many programs at once on a small machine.
  "OMP_WAIT_POLICY=passive")

set(TALVEX_DEFAULT_TEST_TIMEOUT 120)
# Under the sanitizers programs run several times slower; any report ends the
# program with a failure. Leaks inside outside libraries are not ours to mend.
set(TALVEX_TEST_TIMEOUT_FACTOR 1)
if(TALVEX_SANITIZE OR TALVEX_FUZZ)
  set(TALVEX_TEST_TIMEOUT_FACTOR 3)
  list(APPEND TALVEX_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=0:allocator_may_return_null=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/sanitizer-leaks.supp:print_suppressions=0")
endif()
math(EXPR TALVEX_DEFAULT_TEST_TIMEOUT "${TALVEX_DEFAULT_TEST_TIMEOUT} * ${TALVEX_TEST_TIMEOUT_FACTOR}")

# talvex_add_tests(DIR <tests folder> LIBS <libraries...> [TIMEOUT <s>])
# Each <DIR>/<label>/<name>_test.cpp becomes one test program and one CTest
# test named <label>.<name>, labelled <label> (ctest -L <label>).
function(talvex_add_tests)
  cmake_parse_arguments(T "" "DIR;TIMEOUT" "LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${TALVEX_DEFAULT_TEST_TIMEOUT})
  else()
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${TALVEX_TEST_TIMEOUT_FACTOR}")
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${T_DIR}/*/*_test.cpp)
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(folder ${src} DIRECTORY)
    get_filename_component(label ${folder} NAME)
    string(REGEX REPLACE "_test$" "" short ${name})
    set(target test_${label}_${short})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_definitions(${target} PRIVATE
      TALVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      TALVEX_BINARY_DIR="${CMAKE_BINARY_DIR}"
      TALVEX_TEST_SOURCE_DIR="${folder}")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${label}.${short} COMMAND ${target})
    set_tests_properties(${label}.${short} PROPERTIES
      LABELS ${label} TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "${TALVEX_TEST_ENVIRONMENT}")
  endforeach()
endfunction()

# talvex_add_benches(DIR <bench folder> LIBS <libraries...>)
# Each <DIR>/<name>_bench.cpp becomes a program bench_<name> (built, not run by CI;
# left out of the default target when TALVEX_BENCHMARKS is off).
function(talvex_add_benches)
  cmake_parse_arguments(B "" "DIR" "LIBS" ${ARGN})
  file(GLOB bench_sources CONFIGURE_DEPENDS ${B_DIR}/*_bench.cpp)
  foreach(src IN LISTS bench_sources)
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "_bench$" "" short ${name})
    add_executable(bench_${short} ${src})
    target_link_libraries(bench_${short} PRIVATE ${B_LIBS} Threads::Threads)
    set_target_properties(bench_${short} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    if(NOT TALVEX_BENCHMARKS)
      set_target_properties(bench_${short} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endfunction()

# talvex_export_only(<target> <symbol patterns...>)
# A shared library exports only its C API: the named patterns stay global,
# everything else (inline and template code of the C++ library included) is
# local to the library.
function(talvex_export_only target)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map)
  list(JOIN ARGN "; " patterns)
  file(WRITE ${script} "{\n  global: ${patterns};\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${script})
  # With clang's sanitizers the runtime lives in the program, not in the
  # library, so the library keeps those references open.
  if(NOT (TALVEX_FUZZ OR (TALVEX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
