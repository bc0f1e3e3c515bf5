# The incoming-invoice list opened through the screen against its query run raw
# on SQLite, on a demo database (VELTA_BENCH_DB, else a medium one built once).
if(TARGET module_incoming_telas AND TARGET velta_suitedb_demo)
  find_package(SQLite3 REQUIRED)
  velta_bench(notasentrada_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/notasentrada_bench.cpp
    DEPS module_incoming_telas velta_suitedb velta_suitedb_demo SQLite::SQLite3)
endif()
