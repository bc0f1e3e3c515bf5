# The NF-e text of a 990-item note against its item tag query stepped raw.
if(TARGET module_edoc_nfe AND TARGET velta_suitedb_testing)
  find_package(SQLite3 REQUIRED)
  velta_bench(edoc_nfe_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/edoc_nfe_bench.cpp
    DEPS module_edoc_nfe velta_suitedb velta_suitedb_testing SQLite::SQLite3)
endif()
