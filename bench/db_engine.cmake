# The Oracle-dialect session against the raw SQLite API on the same statement.
find_package(SQLite3 REQUIRED)
velta_bench(db_engine_bench
  SOURCES db_engine_bench.cpp
  DEPS velta_db_sqlite SQLite::SQLite3)
