# The demo generator's incoming invoices against raw prepared inserts of the same rows.
velta_bench(suitedb_demo_bench
  SOURCES suitedb_demo_bench.cpp
  DEPS velta_suitedb_demo)
