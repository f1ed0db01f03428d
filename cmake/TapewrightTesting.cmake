# GoogleTest for both flavours: the system package natively, the Debian source tree
# when cross-building (its tests then run under the cross-compiling emulator, Wine).
# Without it (or with -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON) the program, the tool and
# the page's core still build, and TAPEWRIGHT_TESTS is OFF: the tests are left out.
set(TAPEWRIGHT_TESTS ON)
if(CMAKE_CROSSCOMPILING)
  set(TAPEWRIGHT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  if(CMAKE_DISABLE_FIND_PACKAGE_GTest OR NOT EXISTS ${TAPEWRIGHT_GTEST_SOURCE}/CMakeLists.txt)
    set(TAPEWRIGHT_TESTS OFF)
  else()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${TAPEWRIGHT_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest)  # GoogleTest 1.12 makes these aliases itself
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
  endif()
else()
  find_package(GTest)
  if(NOT GTest_FOUND)
    set(TAPEWRIGHT_TESTS OFF)
  endif()
endif()
if(NOT TAPEWRIGHT_TESTS)
  message(NOTICE "tapewright: no GoogleTest (Debian package googletest), so the tests are left out")
endif()

# tapewright_add_test(NAME SOURCES... [LIBRARIES ...] [TIMEOUT seconds] [NEEDS_DISPLAY]):
# one test program, one CTest test. Every test gets TAPEWRIGHT_SOURCE_DIR (fixtures
# live in the source tree) and a deadline, so a hang fails instead of stalling the run.
# NEEDS_DISPLAY marks a test that opens windows on the X display (Xvfb under the test
# command): it runs alone, so no other window takes its input or its CPU.
function(tapewright_add_test name)
  cmake_parse_arguments(ARG "NEEDS_DISPLAY" "TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
                       ENVIRONMENT "TAPEWRIGHT_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                       TIMEOUT ${ARG_TIMEOUT})
  if(ARG_NEEDS_DISPLAY)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE LABELS display)
  endif()
endfunction()
