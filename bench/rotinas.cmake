# Check digits and digests of the unit Rotinas.
if(TARGET module_routines)
  velta_bench(rotinas_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/rotinas_bench.cpp DEPS module_routines)
endif()
