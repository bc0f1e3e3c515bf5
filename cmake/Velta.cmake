# Helpers shared by every folder of the project.

# Warnings for our own code; they are errors so that nothing slips in.
function(velta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
endfunction()

# velta_library(NAME [SHARED] SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A library of the project; its folder's parent is on the include path so that
# headers are included as "core/variant.h", "db/query.h", "routines/Rotinas.h".
function(velta_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;DEPS;PRIVATE_DEPS;INCLUDE" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  if(ARG_INCLUDE)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  velta_warnings(${name})
endfunction()

# velta_test(NAME SOURCES ... [DEPS ...] [ENV ...])
# One GoogleTest executable registered with CTest, case by case.
function(velta_test name)
  if(NOT VELTA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  velta_warnings(${name})
  set(props "")
  if(ARG_ENV)
    set(props PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} ${props})
endfunction()
