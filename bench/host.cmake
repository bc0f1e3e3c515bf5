# velta-host --screenshot as a child process (login, the module loaded, the
# list shown and grabbed) beside a bare Qt window of the list's kinds of
# controls, run as a child process of this benchmark, grabbed the same way.
if(TARGET velta-host)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  find_package(SQLite3 REQUIRED)
  velta_bench(host_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_bench.cpp DEPS Qt6::Widgets SQLite::SQLite3)
  target_compile_definitions(host_bench PRIVATE VELTA_HOST_PROGRAMA="$<TARGET_FILE:velta-host>")
  add_dependencies(host_bench velta-host)
endif()
