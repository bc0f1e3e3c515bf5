# The slips of a run (rendered one file a slip and merged) against Qt's PDF
# writer and zint writing the same pages as one file.
if(TARGET module_boleto_componente AND TARGET module_routines)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  find_library(ZINT_LIBRARY NAMES zint REQUIRED)
  find_path(ZINT_INCLUDE_DIR NAMES zint.h REQUIRED)
  velta_bench(boleto_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/boleto_bench.cpp
    DEPS module_boleto_componente module_routines velta_report velta_io Qt6::Gui ${ZINT_LIBRARY})
  target_include_directories(boleto_bench PRIVATE ${ZINT_INCLUDE_DIR} ${CMAKE_SOURCE_DIR}/module/boleto
                             ${CMAKE_SOURCE_DIR}/module)
endif()
