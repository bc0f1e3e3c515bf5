# The screen tests' database fixture (a suite database made and opened as the
# module's connection) beside the empty model file copied raw and opened.
if(TARGET velta_suitedb AND TARGET velta_ui_testing)
  find_package(GTest REQUIRED)
  find_package(SQLite3 REQUIRED)
  velta_bench(banco_teste_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/banco_teste_bench.cpp ${CMAKE_SOURCE_DIR}/module/framework/testing/BancoTeste.cpp
    DEPS velta_suitedb velta_ui_testing velta_db SQLite::SQLite3 GTest::gtest)
  target_include_directories(banco_teste_bench PRIVATE ${CMAKE_SOURCE_DIR}/module ${CMAKE_SOURCE_DIR}/module/framework)
  target_compile_definitions(banco_teste_bench PRIVATE VELTA_SUITEDB_MODELO_ARQUIVO="${VELTA_SUITEDB_MODELO}")
  add_dependencies(banco_teste_bench velta_suitedb_modelo)
endif()
