// The screen tests' fixture framework::testing::BancoTeste (a suite database
// on a temporary file, "Data_Base" opened on it with the packages, a first
// statement on a module table) against its limit: the empty model database
// the build makes copied raw to a new file, opened with SQLite and the same
// statement run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "framework/testing/BancoTeste.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kContagem = "SELECT COUNT(*) FROM VELTA_MAT.NOTA_ENTRADA";

// The model file, as every test finds it.
const char* modelo() {
    static const char* m = [] {
        const char* e = std::getenv("VELTA_SUITEDB_MODELO");
        if (!e || !*e) ::setenv("VELTA_SUITEDB_MODELO", VELTA_SUITEDB_MODELO_ARQUIVO, 1);
        return std::getenv("VELTA_SUITEDB_MODELO");
    }();
    return m;
}

void BM_BancoTeste(benchmark::State& state) {
    modelo();
    long long notas = 0;
    for (auto _ : state) {
        framework::testing::BancoTeste banco;
        notas += banco.conta(kContagem);
    }
    benchmark::DoNotOptimize(notas);
}

void BM_ModeloCopiadoCru(benchmark::State& state) {
    const fs::path origem = modelo();
    const fs::path pasta = fs::temp_directory_path() / ("modelo-cru-" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    const fs::path destino = pasta / "suite.db";
    long long notas = 0;
    for (auto _ : state) {
        fs::copy_file(origem, destino, fs::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(destino.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        sqlite3_stmt* st = nullptr;
        // The table as the suite names it in SQLite: the schema in its name.
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM \"VELTA_MAT.NOTA_ENTRADA\"", -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_close(db);
            break;
        }
        if (sqlite3_step(st) == SQLITE_ROW) notas += sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        fs::remove(destino);
    }
    fs::remove_all(pasta);
    benchmark::DoNotOptimize(notas);
}

} // namespace

BENCHMARK(BM_BancoTeste)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModeloCopiadoCru)->Unit(benchmark::kMillisecond);
