// Opening the incoming-invoice list: the screen's query through the dataset
// layer (TF_NotasEntrada's Q_Nota_Entrada with its open and scroll steps, the
// way "Executar" reruns it) against the same translated statement stepped raw
// on SQLite over the same connection, and the whole screen opening (rights,
// companies, status boxes, query) for scale.
//
//   VELTA_BENCH_DB=FILE   a demo database (velta-demo --size large); without it
//                         a medium one is built once in the temporary folder.
// Every company, the whole period, the three status boxes marked.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "core/datetime.h"
#include "db/database.h"
#include "incoming/header/U_NotasEntrada.h"
#include "suitedb/demo/generator.h"
#include "suitedb/suitedb.h"
#include "ui/application.h"
#include "ui/data/dbgrid.h"

namespace {

namespace fs = std::filesystem;

std::string arquivoBanco() {
    if (const char* e = std::getenv("VELTA_BENCH_DB"); e && *e) return e;
    const fs::path p = fs::temp_directory_path() / "velta_notasentrada_bench_medium.db";
    if (!fs::exists(p)) {
        suitedb::demo::Opcoes o;
        o.tamanho = suitedb::demo::tamanhoPorNome("medium");
        o.senhaUsuarios = "bench";
        o.iteracoesSenha = 1000;
        suitedb::demo::criarDemo(p.string(), o);
    }
    return p.string();
}

// Screens shown without a window: the measure is the screen's own work.
class SemJanela : public ui::NullBackend {
public:
    void showForm(ui::Form&) override {}
};

// "Data_Base" on the demo file as the schema owner, with the packages.
struct Banco {
    Banco() : database("Data_Base") {
        database.setParams({"SERVER NAME=" + arquivoBanco(), "USER NAME=VELTA"});
        database.afterConnect = [](db::Database& d) { suitedb::attach(d.session(), suitedb::Settings{}); };
        database.open();
    }
    db::Database database;
};

Banco& banco() {
    static SemJanela* semJanela = [] {
        auto* b = new SemJanela();
        ui::application().setBackend(b);
        return b;
    }();
    (void)semJanela;
    static Banco* b = new Banco();
    return *b;
}

// The list with every company and the whole period.
TF_NotasEntrada& lista() {
    static TF_NotasEntrada* l = [] {
        banco();
        ui::application().createForm(F_NotasEntrada);
        F_NotasEntrada->show();
        F_NotasEntrada->Combo_Empresa->selectKey(core::Variant(0));
        F_NotasEntrada->EditDataInicial->setDate(1);
        F_NotasEntrada->EditDataFinal->setDate(core::Clock::today() + 3650);
        return F_NotasEntrada;
    }();
    return *l;
}

// A line of /proc/self/status in MB ("VmHWM:", "VmRSS:").
double statusMB(const char* chave) {
    std::ifstream f("/proc/self/status");
    std::string linha;
    while (std::getline(f, linha))
        if (linha.rfind(chave, 0) == 0) return std::stod(linha.substr(std::strlen(chave))) / 1024.0;
    return 0;
}
// Peak resident memory of the process since the last reset, and the reset,
// which returns the resident memory the peak starts from. The heap a case
// before this one freed may still be resident (the allocator keeps it), so
// peak_MB depends on what ran before; peak_rise_MB, the peak over the start,
// leaves that out (and the part of it this case reuses). A case's own peak is
// read with it run alone (--benchmark_filter).
double zeraPicoDeMemoria() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusMB("VmRSS:");
}
double picoDeMemoriaMB() { return statusMB("VmHWM:"); }
// The bytes the allocator has handed out and not taken back (its heap and its
// own mappings).
std::size_t bytesAlocados() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// "Executar" and every row read (what End or Ctrl+End costs), with the peak
// memory of holding them.
void BM_ListaExecuta(benchmark::State& state) {
    TF_NotasEntrada& l = lista();
    int linhas = 0;
    // What the rows held take: the resident memory the first reading of
    // every row in the process adds, by row (beside the values' bytes of
    // BM_ConsultaCrua); later readings reuse that memory.
    // The resident memory misses what the rows take from heap memory the
    // process had freed before (resident already), so the bytes the
    // allocator hands out for them are given too.
    static double alocadosPorLinha = 0;
    static const double porLinha = [&] {
        l.Q_Nota_Entrada->close();
        const double antesMB = statusMB("VmRSS:");
        const std::size_t antes = bytesAlocados();
        l.b_executa->click();
        const int lidas = l.Q_Nota_Entrada->recordCount();
        if (lidas) alocadosPorLinha = (static_cast<double>(bytesAlocados()) - static_cast<double>(antes)) / lidas;
        return lidas ? (statusMB("VmRSS:") - antesMB) * 1024 * 1024 / lidas : 0.0;
    }();
    state.counters["held_bytes_per_row"] = porLinha;
    state.counters["allocated_bytes_per_row"] = alocadosPorLinha;
    const double inicioMB = zeraPicoDeMemoria();
    for (auto _ : state) {
        l.b_executa->click();
        linhas = l.Q_Nota_Entrada->recordCount();
        benchmark::DoNotOptimize(linhas);
    }
    state.counters["peak_MB"] = picoDeMemoriaMB();
    state.counters["peak_rise_MB"] = picoDeMemoriaMB() - inicioMB;
    state.counters["rows"] = linhas;
    state.SetItemsProcessed(state.iterations() * linhas);
}

void BM_ConsultaCrua(benchmark::State& state) {
    TF_NotasEntrada& l = lista();
    db::sqlite::Session& s = banco().database.session();
    // The session's own statement names the parameters in the order of the translation.
    const db::sqlite::Statement preparada = s.prepare(SQL_Nota_Entrada);
    const std::string sql = preparada.translated();
    sqlite3* raw = static_cast<sqlite3*>(s.nativeSqlite());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(raw));
        return;
    }
    // The same values the screen binds.
    db::Query& q = *l.Q_Nota_Entrada;
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        const core::Variant v = q.paramByName(preparada.paramName(i)).value();
        if (v.isNull()) sqlite3_bind_null(st, i);
        else if (v.isText()) sqlite3_bind_text(st, i, v.text().c_str(), -1, SQLITE_TRANSIENT);
        else sqlite3_bind_double(st, i, v.toDouble());
    }
    int linhas = 0;
    std::size_t bytes = 0;   // the values' own: 8 a number, a text's bytes, nothing for a Null
    for (auto _ : state) {
        linhas = 0;
        bytes = 0;
        double soma = 0;
        std::size_t letras = 0;
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++linhas;
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_TEXT: letras += static_cast<std::size_t>(sqlite3_column_bytes(st, i)); break;
                case SQLITE_NULL: break;
                default:
                    soma += sqlite3_column_double(st, i);
                    bytes += 8;
                }
            }
        }
        bytes += letras;
        sqlite3_reset(st);
        benchmark::DoNotOptimize(soma);
        benchmark::DoNotOptimize(letras);
    }
    sqlite3_finalize(st);
    state.counters["rows"] = linhas;
    state.counters["value_bytes_per_row"] = linhas ? static_cast<double>(bytes) / linhas : 0;
    state.SetItemsProcessed(state.iterations() * linhas);
}

constexpr int kPrimeiraTela = 50;

// "Executar", then the grid draws its first screenful: what the user waits for.
void BM_ListaPrimeiraTela(benchmark::State& state) {
    TF_NotasEntrada& l = lista();
    ui::data::DBGrid& g = *l.DBGrid1;
    std::size_t letras = 0;
    l.b_executa->click();   // the caches warm, as for the raw read
    const double inicioMB = zeraPicoDeMemoria();
    for (auto _ : state) {
        l.b_executa->click();
        const int linhas = std::min(kPrimeiraTela, g.rowCount());
        for (int r = 1; r <= linhas; ++r)
            for (int c = 0; c < g.columnCount(); ++c) letras += g.drawCell(r, c).text.size();
    }
    benchmark::DoNotOptimize(letras);
    state.counters["peak_MB"] = picoDeMemoriaMB();
    state.counters["peak_rise_MB"] = picoDeMemoriaMB() - inicioMB;
    state.counters["rows_read"] = g.rowCount();
}

// The limit: the list's statement stepped raw for its first 50 rows.
void BM_ConsultaCruaPrimeiraTela(benchmark::State& state) {
    TF_NotasEntrada& l = lista();
    db::sqlite::Session& s = banco().database.session();
    const db::sqlite::Statement preparada = s.prepare(SQL_Nota_Entrada);
    const std::string sql = preparada.translated();
    sqlite3* raw = static_cast<sqlite3*>(s.nativeSqlite());
    db::Query& q = *l.Q_Nota_Entrada;
    if (!q.active()) l.b_executa->click();
    const double inicioMB = zeraPicoDeMemoria();
    std::size_t letras = 0;
    double soma = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(raw));
            return;
        }
        for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
            const core::Variant v = q.paramByName(preparada.paramName(i)).value();
            if (v.isNull()) sqlite3_bind_null(st, i);
            else if (v.isText()) sqlite3_bind_text(st, i, v.text().c_str(), -1, SQLITE_TRANSIENT);
            else sqlite3_bind_double(st, i, v.toDouble());
        }
        const int n = sqlite3_column_count(st);
        for (int linha = 0; linha < kPrimeiraTela && sqlite3_step(st) == SQLITE_ROW; ++linha) {
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_TEXT: letras += static_cast<std::size_t>(sqlite3_column_bytes(st, i)); break;
                case SQLITE_NULL: break;
                default: soma += sqlite3_column_double(st, i);
                }
            }
        }
        sqlite3_finalize(st);
    }
    benchmark::DoNotOptimize(soma);
    benchmark::DoNotOptimize(letras);
    state.counters["peak_MB"] = picoDeMemoriaMB();
    state.counters["peak_rise_MB"] = picoDeMemoriaMB() - inicioMB;
}

void BM_AberturaDaTela(benchmark::State& state) {
    banco();
    for (auto _ : state) {
        ui::application().createForm(F_NotasEntrada);
        TF_NotasEntrada* l = F_NotasEntrada;
        l->show();
        benchmark::DoNotOptimize(l->Q_Nota_Entrada->recordCount());
        l->free();
    }
}

} // namespace

BENCHMARK(BM_ListaPrimeiraTela)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsultaCruaPrimeiraTela)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListaExecuta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsultaCrua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AberturaDaTela)->Unit(benchmark::kMillisecond);
