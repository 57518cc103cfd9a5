# Helpers that keep every deliverable in one runnable application directory
# (build/app) laid out like the installed program, and tests out of it.

set(LUMO_APP_DIR ${CMAKE_BINARY_DIR}/app)
set(LUMO_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
# languages/ holds the translations beside the program, as the installed tree does.
file(MAKE_DIRECTORY ${LUMO_APP_DIR} ${LUMO_APP_DIR}/languages)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${LUMO_APP_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${LUMO_APP_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# Programs and libraries sit side by side and find each other through $ORIGIN,
# in the build tree and after installation alike.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN")

set(LUMO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(LUMO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# lumo_add_library(NAME [SHARED|STATIC] SOURCES ... [LIBS ...])
# A SHARED library is a deliverable: it lands in app/ with hidden symbols, so
# only what is marked LUMO_EXPORT is visible.
function(lumo_add_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LUMO_WARNINGS})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  if(ARG_INCLUDES)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  endif()
  if(kind STREQUAL "SHARED")
    set_target_properties(${name} PROPERTIES
      C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
endfunction()

# lumo_add_program(NAME SOURCES ... [LIBS ...]): a program of the application directory.
function(lumo_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LUMO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# A test or benchmark whose source file is not there (yet) still gets its target, built from
# a stand-in that fails, so later target_* calls and everyone's configure keep working.
function(lumo_existing_sources out kind)
  set(missing "")
  foreach(src ${ARGN})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      list(APPEND missing ${src})
    endif()
  endforeach()
  if(missing)
    message(WARNING "Missing sources, standing in with a failing ${kind}: ${missing}")
    set(stub ${CMAKE_BINARY_DIR}/missing-source-${kind}.cpp)
    if(kind STREQUAL "test")
      file(WRITE ${stub} "#include <gtest/gtest.h>\nTEST(MissingSource, Exists) { FAIL() << \"source file missing\"; }\n")
    else()
      file(WRITE ${stub} "#include <benchmark/benchmark.h>\nstatic void missingSource(benchmark::State& s) { s.SkipWithError(\"source file missing\"); for (auto _ : s) {} }\nBENCHMARK(missingSource);\n")
    endif()
    set(${out} ${stub} PARENT_SCOPE)
  else()
    set(${out} ${ARGN} PARENT_SCOPE)
  endif()
endfunction()

# lumo_add_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [ENV ...] [TIMEOUT s])
# GoogleTest binary in build/tests, run by ctest. Label "gui" marks tests that need
# a display or widgets; "models" marks tests that need the converted networks.
function(lumo_add_test name)
  if(NOT LUMO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  lumo_existing_sources(ARG_SOURCES test ${ARG_SOURCES})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LUMO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${LUMO_TEST_DIR}
    BUILD_WITH_INSTALL_RPATH OFF
    BUILD_RPATH "${LUMO_APP_DIR}")
  target_compile_definitions(${name} PRIVATE
    LUMO_APP_DIR="${LUMO_APP_DIR}"
    LUMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LUMO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()

# lumo_add_benchmark(NAME SOURCES ... [LIBS ...]): Google Benchmark binary in build/bench.
function(lumo_add_benchmark name)
  if(NOT LUMO_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  lumo_existing_sources(ARG_SOURCES benchmark ${ARG_SOURCES})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
    BUILD_WITH_INSTALL_RPATH OFF
    BUILD_RPATH "${LUMO_APP_DIR}")
  target_compile_definitions(${name} PRIVATE
    LUMO_APP_DIR="${LUMO_APP_DIR}" LUMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()
