# SPDX-License-Identifier: MIT
# One way to register a test binary.
#
#   vessa_add_test(NAME SOURCES file... LIBRARIES target...
#                  [DEFINITIONS name=value...] [PREFIX text]
#                  [QT] [KEEPS_TABLES] [NO_PRETTY_VALUES] [OWN_MAIN])
#
# A GoogleTest binary has each of its tests registered with ctest; QT marks a
# QtTest binary, registered whole and run on the offscreen platform, which
# the windows' tests drive. KEEPS_TABLES: the binary keeps the tables its
# tests write for the outside validator's cross-check (the fixture
# `written_tables`, see builder/tables/testing/). NO_PRETTY_VALUES names
# parameterised cases by their index, for parameters that hold bytes.
# OWN_MAIN: the sources bring their own main() instead of GoogleTest's.
include(GoogleTest)

function(vessa_add_test name)
  cmake_parse_arguments(ARG "QT;KEEPS_TABLES;NO_PRETTY_VALUES;OWN_MAIN" "PREFIX"
                        "SOURCES;LIBRARIES;DEFINITIONS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    add_test(NAME ${ARG_PREFIX}${name} COMMAND ${name})
    set_tests_properties(${ARG_PREFIX}${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(ARG_KEEPS_TABLES)
      set_tests_properties(${ARG_PREFIX}${name} PROPERTIES FIXTURES_REQUIRED written_tables)
    endif()
    return()
  endif()
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  endif()
  set(options DISCOVERY_TIMEOUT 60)
  if(ARG_PREFIX)
    list(APPEND options TEST_PREFIX ${ARG_PREFIX})
  endif()
  if(ARG_NO_PRETTY_VALUES)
    list(APPEND options NO_PRETTY_VALUES)
  endif()
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_KEEPS_TABLES)
    list(APPEND properties FIXTURES_REQUIRED written_tables)
  endif()
  gtest_discover_tests(${name} ${options} PROPERTIES ${properties})
endfunction()
