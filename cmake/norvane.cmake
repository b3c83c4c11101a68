# Shared build settings for every target of our own.

# Warnings are errors in our code (not in the system headers we include) when
# NORVANE_WERROR is on, as the presets and CI set it. A plain build leaves it off, so
# a packager's compiler with new warnings still builds.
option(NORVANE_WERROR "Treat warnings in our code as errors" OFF)

# Compiles through ccache when the machine has it: rebuilds of unchanged files are free.
find_program(NORVANE_CCACHE ccache)
if(NORVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${NORVANE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${NORVANE_CCACHE})
endif()

# Links with mold when the machine has it (much faster than ld.bfd on our test programs). Under
# the sanitizers lld links instead: a 300 MB sanitizer test program linked by mold (Debian 12's)
# fails to load with "cannot apply additional memory protection after relocation".
option(NORVANE_FAST_LINKER "Link with mold (lld under the sanitizers) when it is installed" ON)
find_program(NORVANE_MOLD mold)
find_program(NORVANE_LLD ld.lld)
if(NORVANE_FAST_LINKER AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    if(NORVANE_LLD)
      add_link_options(-fuse-ld=lld)
    endif()
  elseif(NORVANE_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

function(norvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(NORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12 reports maybe-uninitialized inside std::variant and std::optional at -O2
  # where nothing is uninitialised (its own false positives in the library headers);
  # the real cases are caught by -Wuninitialized and the sanitizer build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# Adds every immediate sub-folder that has a CMakeLists.txt, in name order.
function(norvane_add_subdirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# A GoogleTest executable from the given sources, registered with CTest.
# Usage: norvane_gtest(NAME name SOURCES ... LIBS ... [LABELS unit|integration|...])
function(norvane_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  norvane_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}"
                       WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endfunction()

# Debian's cpp-httplib is a compiled library built with feature macros (OpenSSL, zlib, brotli)
# that change the layout of its types: every target that includes <httplib.h> links this
# target, which carries those macros, never the bare library name.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(NORVANE_HTTPLIB QUIET IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
