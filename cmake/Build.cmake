# Compiler settings shared by every target, and the helpers the module folders use.

find_program(MG_CCACHE ccache)
if(MG_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${MG_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${MG_CCACHE})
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

# mg_add_tests(TARGET LIBS... SOURCES...): one GoogleTest executable per module folder,
# each test case registered with CTest.
function(mg_add_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT MG_TESTS)
    return()
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} MgTestSupport GTest::gtest)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
