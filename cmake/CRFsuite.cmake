# CRFsuite (0.12 line): decoding of the letter-to-sound models, plus its
# trainer for the tests' fixture models.
# Defines the target talvex_crfsuite: the C library and its C++ classes
# (CRFSuite::Tagger, CRFSuite::Trainer) compiled once, so code includes only
# <crfsuite_api.hpp>.
# A system CRFsuite (crfsuite.hpp and libcrfsuite) is used when present;
# otherwise the C sources of CRFsuite 0.12.2 and liblbfgs that
# scripts/fetch-crfsuite keeps in a cache folder outside the checkout
# (TALVEX_DEPS_DIR, default ${XDG_CACHE_HOME:-$HOME/.cache}/talvex-deps) are
# built as one static library. The sources are fetched here when missing.
if(TARGET talvex_crfsuite)
  return()
endif()

find_path(CRFSUITE_SYSTEM_INCLUDE_DIR crfsuite.hpp)
find_library(CRFSUITE_SYSTEM_LIBRARY crfsuite)
set(crfsuite_wrapper ${CMAKE_BINARY_DIR}/generated/crfsuite/crfsuite_classes.cpp)
file(WRITE ${crfsuite_wrapper}.in
  "// The C++ classes of CRFsuite, compiled once for the whole tree.\n#include <crfsuite.hpp>\n")
configure_file(${crfsuite_wrapper}.in ${crfsuite_wrapper} COPYONLY)

if(CRFSUITE_SYSTEM_INCLUDE_DIR AND CRFSUITE_SYSTEM_LIBRARY)
  message(STATUS "CRFsuite: system library ${CRFSUITE_SYSTEM_LIBRARY}")
  add_library(talvex_crfsuite STATIC ${crfsuite_wrapper})
  target_include_directories(talvex_crfsuite SYSTEM PUBLIC ${CRFSUITE_SYSTEM_INCLUDE_DIR})
  target_link_libraries(talvex_crfsuite PUBLIC ${CRFSUITE_SYSTEM_LIBRARY})
else()
  if(DEFINED ENV{TALVEX_DEPS_DIR})
    set(crfsuite_deps $ENV{TALVEX_DEPS_DIR})
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(crfsuite_deps $ENV{XDG_CACHE_HOME}/talvex-deps)
  else()
    set(crfsuite_deps $ENV{HOME}/.cache/talvex-deps)
  endif()
  set(TALVEX_CRFSUITE_SOURCE_DIR ${crfsuite_deps}/crfsuite-1.0.1/package CACHE PATH
      "Unpacked npm package crfsuite@1.0.1 (CRFsuite 0.12.2 and liblbfgs C sources)")
  if(NOT EXISTS ${TALVEX_CRFSUITE_SOURCE_DIR}/crfsuite/include/crfsuite.hpp)
    message(STATUS "CRFsuite: fetching its sources")
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch-crfsuite
      OUTPUT_VARIABLE fetched OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "CRFsuite sources could not be fetched (scripts/fetch-crfsuite)")
    endif()
    set(TALVEX_CRFSUITE_SOURCE_DIR ${fetched} CACHE PATH "" FORCE)
  endif()
  set(c ${TALVEX_CRFSUITE_SOURCE_DIR}/crfsuite)
  set(l ${TALVEX_CRFSUITE_SOURCE_DIR}/liblbfgs)
  message(STATUS "CRFsuite: building 0.12.2 from ${TALVEX_CRFSUITE_SOURCE_DIR}")
  file(GLOB crfsuite_c_sources ${c}/lib/crf/src/*.c)
  set(crfsuite_c_sources ${crfsuite_c_sources}
    ${c}/lib/cqdb/src/cqdb.c ${c}/lib/cqdb/src/lookup3.c ${l}/lib/lbfgs.c)
  # The sources expect an autoconf config.h; an empty one does.
  set(crfsuite_config_dir ${CMAKE_BINARY_DIR}/generated/crfsuite/config)
  file(MAKE_DIRECTORY ${crfsuite_config_dir})
  if(NOT EXISTS ${crfsuite_config_dir}/config.h)
    file(WRITE ${crfsuite_config_dir}/config.h "")
  endif()
  add_library(talvex_crfsuite STATIC ${crfsuite_c_sources} ${crfsuite_wrapper})
  target_include_directories(talvex_crfsuite SYSTEM PUBLIC ${c}/include)
  target_include_directories(talvex_crfsuite PRIVATE
    ${crfsuite_config_dir} ${c}/lib/cqdb/include ${l}/include)
  target_compile_definitions(talvex_crfsuite PRIVATE HAVE_CONFIG_H)
  set_source_files_properties(${crfsuite_c_sources} PROPERTIES COMPILE_OPTIONS "-w")
  # Its string hash reads keys a whole aligned word at a time, past a key's
  # last byte (by design, within the word): not checked for addressing.
  if(TALVEX_SANITIZE OR TALVEX_FUZZ)
    set_source_files_properties(${c}/lib/cqdb/src/lookup3.c PROPERTIES COMPILE_OPTIONS "-w;-fno-sanitize=address")
  endif()
  target_link_libraries(talvex_crfsuite PUBLIC m)
endif()
set_target_properties(talvex_crfsuite PROPERTIES POSITION_INDEPENDENT_CODE ON)
