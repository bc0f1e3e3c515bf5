# The batch NF-e send of the screen against the stand-in gateway, beside the
# same requests written raw to that gateway.
if(TARGET module_edoc_envio AND TARGET module_edoc_testing AND TARGET velta_suitedb_testing)
  velta_bench(edoc_envio_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/edoc_envio_bench.cpp
    DEPS module_edoc_envio module_edoc_testing velta_suitedb velta_suitedb_testing)
endif()
