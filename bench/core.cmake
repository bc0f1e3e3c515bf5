# Core values: rounding, number formatting and parsing.
velta_bench(core_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_bench.cpp
  DEPS velta_core)
