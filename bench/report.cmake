# Report engine: a 1,000-row listing to PDF against Qt painting the same text.
if(TARGET velta_report)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  velta_bench(report_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/report_bench.cpp DEPS velta_report Qt6::Gui)
  target_include_directories(report_bench PRIVATE ${CMAKE_SOURCE_DIR}/platform/report)
endif()
