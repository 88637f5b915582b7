# Build rules shared by every folder.

# Release keeps debug information so crashes and profiles read well.
set(CMAKE_C_FLAGS_RELEASE "-O2 -g -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g -DNDEBUG")

# The sanitizer build that CI runs the suite under a second time.
set(GH_SAN_FLAGS "-O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer")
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

if(GH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "GH_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# gh_fuzz_target(fuzz_NAME SOURCE DEPS targets...): one reader of outside data
# and its seed corpus in fuzz/corpus/NAME/. Under GH_FUZZ the target is a
# libFuzzer program; in the ordinary build the same source is linked with
# FuzzReplay.cpp instead, and the CTest test fuzz.replay.NAME runs it over every
# file of the corpus (so the suite and the sanitizer suite replay each corpus).
function(gh_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  string(REGEX REPLACE "^fuzz_" "" corpus ${name})
  if(GH_FUZZ)
    add_executable(${name} ${source})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${source} ${CMAKE_CURRENT_SOURCE_DIR}/FuzzReplay.cpp)
    add_test(NAME fuzz.replay.${corpus} COMMAND ${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${corpus})
    set_tests_properties(fuzz.replay.${corpus} PROPERTIES TIMEOUT 120 LABELS fuzz)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  gh_warnings(${name})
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
