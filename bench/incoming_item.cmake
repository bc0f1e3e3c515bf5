# The item screen recomputing the taxes of every item of a 990-item invoice with
# its controls showing each row, beside the same loop with them disabled.
if(TARGET module_incoming_item AND TARGET velta_suitedb_testing)
  find_package(GTest REQUIRED)
  find_package(SQLite3 REQUIRED)
  velta_bench(incoming_item_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/incoming_item_bench.cpp ${CMAKE_SOURCE_DIR}/module/framework/testing/BancoTeste.cpp
    DEPS module_incoming_item module_incoming_telas velta_ui_testing velta_suitedb velta_suitedb_testing
         SQLite::SQLite3 GTest::gtest)
  target_include_directories(incoming_item_bench PRIVATE ${CMAKE_SOURCE_DIR}/module/incoming ${CMAKE_SOURCE_DIR}/module
                             ${CMAKE_SOURCE_DIR}/module/framework)
endif()
