# Compiler settings shared by every target, and the helpers the module folders use.

# The compiler cache serves every clone of the tree alike: paths under it are hashed relative to
# it, and the build folder is left out of the hash.
find_program(MG_CCACHE ccache)
if(MG_CCACHE)
  # The tests' precompiled header is hashed by its contents, which the cache itself keeps the
  # same from one clone to the next.
  set(MG_CCACHE_LAUNCHER env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros ${MG_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${MG_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${MG_CCACHE_LAUNCHER})
endif()

# Debug information: "full" for the debugger; "lines" keeps only what reports need (functions,
# files and line numbers, as the sanitizers and fuzzers print them), at a third of the size and
# less compile time, for builds that only run tests.
set(MG_DEBUG_INFO full CACHE STRING "Debug information: full or lines")
set_property(CACHE MG_DEBUG_INFO PROPERTY STRINGS full lines)
if(MG_DEBUG_INFO STREQUAL "lines")
  set(MG_DEBUG_FLAG -g1)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
           "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
elseif(MG_DEBUG_INFO STREQUAL "full")
  set(MG_DEBUG_FLAG -g)
else()
  message(FATAL_ERROR "MG_DEBUG_INFO must be full or lines, not ${MG_DEBUG_INFO}")
endif()

# Later modules depend on exact single-precision results: no contraction, never fast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math -fno-strict-aliasing)

if(MG_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MG_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Coverage hooks everywhere; only the fuzz targets link libFuzzer's main (fuzz/CMakeLists.txt).
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_compile_definitions(MG_FUZZ=1)
  set(MG_SANITIZE ON)
endif()

if(MG_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(MG_SANITIZE=1)
endif()

# mg_area_library(NAME): the static library of one top-level area (Base, Engine, Net, Client).
# Module folders add their sources to it with target_sources.
function(mg_area_library name)
  add_library(${name} STATIC)
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# Test sources are optimised for the debugger rather than for speed: their compile time, not
# their run time, is what the test command spends. The code under test keeps the build's flags.
set(MG_TEST_COMPILE_OPTIONS -Og ${MG_DEBUG_FLAG})

# mg_test_pch(): the one precompiled header every test program includes first: GoogleTest and
# the standard headers most tests use. Called once, after GoogleTest is found.
function(mg_test_pch)
  add_library(MgTestPch OBJECT ${CMAKE_SOURCE_DIR}/Tests/Support/TestPch.cpp)
  target_link_libraries(MgTestPch PRIVATE GTest::gtest)
  target_compile_options(MgTestPch PRIVATE ${MG_TEST_COMPILE_OPTIONS})
  # SDL's flags define it for the tests that link SDL; the header is valid only where every
  # macro it saw defined is defined alike, so every test defines it (it changes nothing here).
  target_compile_definitions(MgTestPch PRIVATE _REENTRANT)
  target_precompile_headers(MgTestPch PRIVATE <gtest/gtest.h> <algorithm> <atomic> <chrono>
                            <filesystem> <fstream> <functional> <map> <memory> <random> <set>
                            <string> <thread> <vector>)
endfunction()

# mg_test_options(TARGET): the test sources' compile options and precompiled header, for a
# program or library of test code.
function(mg_test_options target)
  target_compile_options(${target} PRIVATE ${MG_TEST_COMPILE_OPTIONS})
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  target_precompile_headers(${target} REUSE_FROM MgTestPch)
endfunction()

# mg_add_tests(TARGET LIBS... SOURCES...): one GoogleTest executable per module folder,
# each test case registered with CTest.
function(mg_add_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT MG_TESTS)
    return()
  endif()
  add_executable(${target} ${ARG_SOURCES})
  mg_test_options(${target})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} MgTestSupport GTest::gtest)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
