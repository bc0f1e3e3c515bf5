# Data-aware grids: a toolkit view reading its rows, the data grid drawing a
# screenful, and the spreadsheet export, each against its plain counterpart.
if(TARGET velta_ui_data)
  velta_bench(dataware_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dataware_bench.cpp
    DEPS velta_ui_data ${XLSXWRITER_LIBRARY})
endif()
