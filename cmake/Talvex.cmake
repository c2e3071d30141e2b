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

# The checkout's and the build tree's folders, for tests, benchmarks and build
# tools. They are compiled into one small library per tree rather than passed
# to each program's sources, so those objects are the same in every clone and
# a new clone's build is served from the compiler cache.
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_paths/talvex_build_paths.cpp.in
               ${CMAKE_BINARY_DIR}/generated/build_paths/talvex_build_paths.cpp @ONLY)
add_library(talvex_build_paths STATIC ${CMAKE_BINARY_DIR}/generated/build_paths/talvex_build_paths.cpp)
target_include_directories(talvex_build_paths PUBLIC ${CMAKE_CURRENT_LIST_DIR}/build_paths)

# talvex_use_build_paths(<target> [TEST_FOLDER <folder>])
# Gives the target's sources TALVEX_SOURCE_DIR and TALVEX_BINARY_DIR (and, with
# TEST_FOLDER, TALVEX_TEST_SOURCE_DIR for that folder of the checkout).
function(talvex_use_build_paths target)
  cmake_parse_arguments(P "" "TEST_FOLDER" "" ${ARGN})
  target_link_libraries(${target} PRIVATE talvex_build_paths)
  # Found through the include path, so the command line holds no absolute path.
  target_compile_options(${target} PRIVATE "SHELL:-include talvex_build_paths.h")
  if(P_TEST_FOLDER)
    file(RELATIVE_PATH subdir ${CMAKE_SOURCE_DIR} ${P_TEST_FOLDER})
    target_compile_definitions(${target} PRIVATE TALVEX_TEST_SOURCE_SUBDIR="${subdir}")
  endif()
endfunction()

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
    talvex_use_build_paths(${target} TEST_FOLDER ${folder})
    if(NOT TALVEX_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
      # The code under test is in the libraries, optimised; the test program
      # itself needs no more than -Og, which compiles in two thirds the time.
      target_compile_options(${target} PRIVATE -Og)
    endif()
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
    talvex_use_build_paths(bench_${short})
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

# talvex_unity_build(<target> [BATCH <n>] [EXCLUDE <sources...>])
# Compiles the target's C++ sources in batches of <n> (default 8), each batch
# as one unit that includes them, so the heavy headers they share (Boost.Regex,
# Eigen, libtorch, the standard library) are parsed and their templates
# compiled once per batch instead of once per file. The batch files sit in
# the build tree and include the sources by relative path, so their text is
# the same in every clone and the compiler cache serves them across clones.
# Sources named in EXCLUDE (those whose file-local names collide with
# another's) and those another target of the folder compiles too are
# compiled on their own. TALVEX_UNITY=OFF turns it off.
option(TALVEX_UNITY "Compile the larger libraries in batches of sources" ON)
function(talvex_unity_build target)
  cmake_parse_arguments(U "" "BATCH" "EXCLUDE" ${ARGN})
  if(NOT TALVEX_UNITY)
    return()
  endif()
  if(NOT U_BATCH)
    set(U_BATCH 8)
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(excluded)
  foreach(src IN LISTS U_EXCLUDE)
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${source_dir})
    list(APPEND excluded ${abs})
  endforeach()
  # A source that another target of the folder also compiles stays on its
  # own (the batch would hide it from that target).
  get_directory_property(neighbours DIRECTORY ${source_dir} BUILDSYSTEM_TARGETS)
  foreach(other IN LISTS neighbours)
    if(other STREQUAL target)
      continue()
    endif()
    get_target_property(other_sources ${other} SOURCES)
    if(NOT other_sources)
      continue()
    endif()
    foreach(src IN LISTS other_sources)
      if(NOT src MATCHES "\\$<")
        get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${source_dir})
        list(APPEND excluded ${abs})
      endif()
    endforeach()
  endforeach()
  set(unity_dir ${binary_dir}/${target}.unity)
  set(members)
  foreach(src IN LISTS sources)
    if(src MATCHES "\\$<" OR NOT src MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${source_dir})
    if(NOT abs IN_LIST excluded)
      list(APPEND members ${abs})
    endif()
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()
  set(index 0)
  set(in_batch 0)
  set(content "")
  set(batch_files)
  foreach(abs IN LISTS members)
    file(RELATIVE_PATH rel ${unity_dir} ${abs})
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL U_BATCH)
      file(GENERATE OUTPUT ${unity_dir}/batch_${index}.cpp CONTENT "${content}")
      list(APPEND batch_files ${unity_dir}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(in_batch 0)
      set(content "")
    endif()
  endforeach()
  if(in_batch GREATER 0)
    file(GENERATE OUTPUT ${unity_dir}/batch_${index}.cpp CONTENT "${content}")
    list(APPEND batch_files ${unity_dir}/batch_${index}.cpp)
  endif()
  set_source_files_properties(${members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batch_files})
endfunction()
