# Helpers shared by every folder of the project.

# Warnings for our own code; they are errors so that nothing slips in.
function(velta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
endfunction()

# The platform's headers as the layers above see them. Libraries name
# platform/ as their include root, but what they publish is a staged copy of it
# (links in the build tree) without the database driver: "db/sqlite/x.h"
# resolves only for velta_db_sqlite, velta_db's own sources and whatever links
# the driver itself (the server stand-in, tests, benchmarks). The spelling of
# every include stays "core/x.h", "db/x.h", "db/sqlite/x.h".
set(VELTA_PLATFORM_ROOT ${CMAKE_SOURCE_DIR}/platform)
set(VELTA_PLATFORM_PUBLIC ${CMAKE_BINARY_DIR}/include/platform)
set(VELTA_PLATFORM_DRIVER ${CMAKE_BINARY_DIR}/include/driver)
function(velta_stage_platform_headers)
  file(REMOVE_RECURSE ${VELTA_PLATFORM_PUBLIC} ${VELTA_PLATFORM_DRIVER})
  file(MAKE_DIRECTORY ${VELTA_PLATFORM_PUBLIC}/db ${VELTA_PLATFORM_DRIVER}/db)
  # A folder or file added to platform/ or platform/db/ stages it again.
  file(GLOB top LIST_DIRECTORIES true CONFIGURE_DEPENDS ${VELTA_PLATFORM_ROOT}/*)
  foreach(entry IN LISTS top)
    get_filename_component(leaf ${entry} NAME)
    if(NOT leaf STREQUAL "db")
      file(CREATE_LINK ${entry} ${VELTA_PLATFORM_PUBLIC}/${leaf} SYMBOLIC)
    endif()
  endforeach()
  file(GLOB db_entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${VELTA_PLATFORM_ROOT}/db/*)
  foreach(entry IN LISTS db_entries)
    get_filename_component(leaf ${entry} NAME)
    if(NOT leaf STREQUAL "sqlite")
      file(CREATE_LINK ${entry} ${VELTA_PLATFORM_PUBLIC}/db/${leaf} SYMBOLIC)
    endif()
  endforeach()
  file(CREATE_LINK ${VELTA_PLATFORM_ROOT}/db/sqlite ${VELTA_PLATFORM_DRIVER}/db/sqlite SYMBOLIC)
endfunction()
velta_stage_platform_headers()

# velta_library(NAME [SHARED] SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A library of the project; its folder's parent is on the include path so that
# headers are included as "core/variant.h", "db/query.h", "routines/Rotinas.h".
# platform/ as the root stands for its staged copy (see above); the driver
# library adds the driver's root.
function(velta_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;DEPS;PRIVATE_DEPS;INCLUDE" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  set(roots "")
  foreach(dir IN LISTS ARG_INCLUDE)
    get_filename_component(dir ${dir} ABSOLUTE)
    if(dir STREQUAL VELTA_PLATFORM_ROOT)
      list(APPEND roots ${VELTA_PLATFORM_PUBLIC})
    else()
      list(APPEND roots ${dir})
    endif()
  endforeach()
  if(name STREQUAL "velta_db_sqlite")
    list(APPEND roots ${VELTA_PLATFORM_DRIVER})
  endif()
  if(roots)
    target_include_directories(${name} PUBLIC ${roots})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  velta_warnings(${name})
endfunction()

# The empty suite database the tests copy their new databases from (built by
# suitedb/, handed to every test in VELTA_SUITEDB_MODELO; without it a test
# process builds the schema once in memory).
set(VELTA_SUITEDB_MODELO ${CMAKE_BINARY_DIR}/suitedb/modelo-vazio.db)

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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  # The test runs with the empty suite database of the build at hand.
  add_dependencies(${name} velta_suitedb_modelo)
  list(APPEND ARG_ENV "VELTA_SUITEDB_MODELO=${VELTA_SUITEDB_MODELO}")
  # The environment goes on every discovered case as one list. Handed through
  # gtest_discover_tests' PROPERTIES the list is split on the way, and every
  # entry after the first is lost, so a script that CTest reads after the
  # discovered cases sets it on them.
  set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${env_file}"
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${ARG_ENV}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
endfunction()

# velta_screen(LIBRARY SOURCES ... [DEPS ...]
#              [TEST NAME TEST_SOURCES ... [TEST_DEPS ...] [QT]])
# A module screen: its library (the module's root, the framework and the
# screen's folder on the include path) and, when TEST is given, its test
# program with the shared test support (the test database of
# module/framework/testing, the scripted and the screen-check UI test
# libraries, the suite stand-in), run off screen with the gallery folder
# build/screenshots for the pictures of its forms. QT links the Qt renderer
# for the tests that show the forms as the user sees them.
function(velta_screen library)
  cmake_parse_arguments(ARG "QT" "TEST" "SOURCES;DEPS;TEST_SOURCES;TEST_DEPS" ${ARGN})
  velta_library(${library}
    SOURCES ${ARG_SOURCES}
    DEPS ${ARG_DEPS}
    INCLUDE ${CMAKE_SOURCE_DIR}/module ${CMAKE_SOURCE_DIR}/module/framework ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT ARG_TEST OR NOT VELTA_BUILD_TESTS)
    return()
  endif()
  set(deps ${library} ${ARG_TEST_DEPS} velta_ui_testing velta_ui_screen_testing velta_suitedb velta_suitedb_testing)
  if(ARG_QT)
    list(APPEND deps velta_ui_qt)
  endif()
  velta_test(${ARG_TEST}
    SOURCES ${ARG_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/module/framework/testing/BancoTeste.cpp
    DEPS ${deps}
    ENV "QT_QPA_PLATFORM=offscreen;VELTA_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
endfunction()
