# Build rules shared by every folder.

# Release keeps debug information so crashes and profiles read well.
set(CMAKE_C_FLAGS_RELEASE "-O2 -g -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g -DNDEBUG")

# The sanitizer build that CI runs the suite under a second time. Under
# GH_FUZZ (clang) every file also carries the fuzzer's coverage hooks, so the
# same objects make the replay programs, the tests and the libFuzzer programs.
if(GH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_BUILD_TYPE STREQUAL "asan")
    message(FATAL_ERROR "GH_FUZZ needs clang and the asan build: "
      "-DCMAKE_BUILD_TYPE=asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(GH_SANITIZERS "address,undefined,fuzzer-no-link")
else()
  set(GH_SANITIZERS "address,undefined")
endif()
set(GH_SAN_FLAGS "-O1 -g -fsanitize=${GH_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_ASAN "${GH_SAN_FLAGS}")
set(CMAKE_CXX_FLAGS_ASAN "${GH_SAN_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_ASAN "-fsanitize=address,undefined")
set(CMAKE_SHARED_LINKER_FLAGS_ASAN "-fsanitize=address,undefined")

# Pixel kernels truncate: one fused multiply-add changes a byte.
add_compile_options(-ffp-contract=off)
# Source positions in debug messages name our files relative to the tree,
# also where a compiler wrapper (ccache with a base folder) hands the
# compiler paths relative to the build folder.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
file(RELATIVE_PATH GH_SOURCE_FROM_BUILD "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
string(REGEX REPLACE "/+$" "" GH_SOURCE_FROM_BUILD "${GH_SOURCE_FROM_BUILD}")
if(GH_SOURCE_FROM_BUILD AND NOT IS_ABSOLUTE "${GH_SOURCE_FROM_BUILD}")
  add_compile_options(-fmacro-prefix-map=${GH_SOURCE_FROM_BUILD}/=)
endif()

# Warnings are errors in our own code (not in the headers of packages).
function(gh_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# gh_library(NAME SOURCES... [DEPS targets...]): one static library per folder,
# its folder on the include path of everything that links it.
function(gh_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  gh_warnings(${name})
endfunction()

# A clean build without a compiler cache (CI's) parses GoogleTest once per test
# program instead of once per test file; a compiler cache keeps no objects made
# over a precompiled header, so builds through one parse it each time.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(gh_pch_default OFF)
else()
  set(gh_pch_default ON)
endif()
option(GH_PCH "Precompile the GoogleTest headers for the test programs" ${gh_pch_default})

# gh_test_suite(NAME SOURCES... DEPS targets...): one GoogleTest executable per
# source folder; each test case becomes its own CTest test.
function(gh_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    GH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    GH_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gh_warnings(${name})
  if(GH_PCH)
    target_precompile_headers(${name} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>" "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h>>")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# gh_slow_tests(NAME...): gives these GoogleTest cases of the folder's suite
# the label "slow" (they take more than a few seconds): `ctest -LE slow`
# leaves them out, and CI runs them once, in the sanitizer suite. The cases
# are only known when ctest reads the folder, so the labels are set then.
function(gh_slow_tests)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/gh_slow_tests.cmake)
  set(text "")
  foreach(test ${ARGN})
    string(APPEND text "set_tests_properties(\"${test}\" PROPERTIES LABELS slow)\n")
  endforeach()
  file(WRITE ${file} "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# gh_fuzz_target(fuzz_NAME SOURCE DEPS targets...): one reader of outside data
# and its seed corpus in fuzz/corpus/NAME/. Every build links the source with
# FuzzReplay.cpp into the replay program fuzz_NAME, and the CTest test
# fuzz.replay.NAME runs it over every file of the corpus (so the suite and the
# sanitizer suite replay each corpus). Under GH_FUZZ the same object is also
# linked with libFuzzer into fuzz/libfuzzer/fuzz_NAME (target fuzz_NAME_libfuzzer).
function(gh_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  string(REGEX REPLACE "^fuzz_" "" corpus ${name})
  # The replay entry point is compiled once for all targets.
  if(NOT TARGET gh_fuzz_replay)
    add_library(gh_fuzz_replay OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/FuzzReplay.cpp)
    gh_warnings(gh_fuzz_replay)
  endif()
  add_library(${name}_input OBJECT ${source})
  target_link_libraries(${name}_input PUBLIC ${ARG_DEPS})
  gh_warnings(${name}_input)
  add_executable(${name} $<TARGET_OBJECTS:gh_fuzz_replay> $<TARGET_OBJECTS:${name}_input>)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_test(NAME fuzz.replay.${corpus} COMMAND ${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${corpus})
  set_tests_properties(fuzz.replay.${corpus} PROPERTIES TIMEOUT 120 LABELS fuzz)
  if(GH_FUZZ)
    add_executable(${name}_libfuzzer $<TARGET_OBJECTS:${name}_input>)
    target_link_libraries(${name}_libfuzzer PRIVATE ${ARG_DEPS})
    target_link_options(${name}_libfuzzer PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name}_libfuzzer PROPERTIES OUTPUT_NAME ${name}
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/libfuzzer)
  endif()
endfunction()

# The sources of a folder: every .cpp in it, so that adding a file needs no
# edit of a shared list.
function(gh_folder_sources out)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# What the skins are drawn from besides their art files: the table of the
# faces' pictures, and the installed icon theme the pictures come from
# (breeze-icon-theme, rendered by librsvg2-bin's rsvg-convert), so that the
# skins are drawn again when the theme is updated.
set(GH_SKIN_ICONS ${PROJECT_SOURCE_DIR}/resources/skins/icons.txt)
if(EXISTS /usr/share/icons/breeze/index.theme)
  list(APPEND GH_SKIN_ICONS /usr/share/icons/breeze/index.theme)
endif()
